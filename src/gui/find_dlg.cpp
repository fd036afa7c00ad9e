/*
 * Lets the user pick a search field and type a key, while m_logic keeps the choice, the key and
 * its rules and does the search. User input goes to m_logic at once, and ShowKey brings its key
 * back into the edit. m_rendering marks the dialog's own changes, so that their signals are not
 * taken for input.
 */
#include "gui/find_dlg.h"

#include "gui/dialog_buttons.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

TFindDlg::TFindDlg(TCursor& cursor, TFindSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_logic(cursor, std::move(settings))
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Sökning"));
    setFixedSize(257, 177);

    auto* group = new QGroupBox(QStringLiteral("&Sökbegrepp"), this);
    group->setGeometry(8, 8, 153, 161);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(10, 22, 133, 22);
    Edit1->installEventFilter(this);
    ListBox1 = new QListWidget(group);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(10, 52, 133, 99);
    ListBox1->addItems(m_logic.Settings().choices);

    const TDialogButtons buttons = TDialogButtons::AddTo(this, QStringLiteral("dialog-sok.html"));
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HelpBtn = buttons.help;

    connect(OKBtn, &QPushButton::clicked, this, &TFindDlg::OkClicked);
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_rendering)
            m_logic.SetKey(text);
    });
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFindDlg::ChoiceClicked);
}

void TFindDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    // Only the first showing opens the logic, and Open must run before Choice and Key are read.
    m_opened = true;
    m_logic.Open();
    // setCurrentRow emits currentRowChanged, which would otherwise reach ChoiceClicked as if the
    // user had chosen the row.
    m_rendering = true;
    ListBox1->setCurrentRow(m_logic.Choice());
    m_rendering = false;
    ShowKey();
    Edit1->setFocus();
}

bool TFindDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, are let through; a refused character never
        // reaches the edit.
        if (!text.isEmpty() && !TFindLogic::AcceptChar(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFindDlg::ChoiceClicked(int row)
{
    if (m_rendering)
        return;
    m_logic.SetChoice(row);
    ShowKey();
    Edit1->setFocus();
}

void TFindDlg::OkClicked()
{
    m_logic.SetKey(Edit1->text());
    if (m_logic.Ok()) {
        accept();
        return;
    }
    // The search did not succeed, so the dialog stays open with the key selected, ready to be
    // typed over.
    Edit1->setFocus();
    Edit1->selectAll();
}

void TFindDlg::ShowKey()
{
    m_rendering = true;
    // The limit must be set before the text: with an old limit of 4, a key of 10 characters would
    // be cut to 4. Zero means no limit, and 32767 is the default of QLineEdit.
    Edit1->setMaxLength(m_logic.MaxLength() > 0 ? m_logic.MaxLength() : 32767);
    Edit1->setText(m_logic.Key());
    m_rendering = false;
}

void TFindDlg::done(int result)
{
    // Runs for OK and cancel alike, before the base class hides the dialog.
    m_logic.Close();
    QDialog::done(result);
}
