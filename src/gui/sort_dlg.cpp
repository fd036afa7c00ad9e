/*
 * Lets the user pick a sort order from a list and hands each pick straight to the logic object.
 * The first showing opens the logic and selects its current choice in the list. Leaving the dialog
 * goes through done(), which closes the logic.
 */
#include "gui/sort_dlg.h"

#include "gui/dialog_buttons.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include <utility>

TSortDlg::TSortDlg(TCursor& cursor, QStringList choices, QStringList indexNames, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_logic(cursor, std::move(choices), std::move(indexNames))
{
    setObjectName(QStringLiteral("SortDlg"));
    setWindowTitle(QStringLiteral("Sortera"));
    setFixedSize(257, 177);

    auto* group = new QGroupBox(QStringLiteral("&Sorteringsbegrepp"), this);
    group->setGeometry(8, 8, 153, 161);
    ListBox1 = new QListWidget(group);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(10, 22, 133, 129);
    ListBox1->addItems(m_logic.Choices());

    const TDialogButtons buttons = TDialogButtons::AddTo(this, QStringLiteral("dialog-sortera.html"));
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HelpBtn = buttons.help;

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_rendering)
            m_logic.SetChoice(row);
    });
}

void TSortDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_logic.Open();
    // setCurrentRow() emits currentRowChanged; the flag keeps the handler from sending the logic's
    // own choice back to it as a pick.
    m_rendering = true;
    ListBox1->setCurrentRow(m_logic.Choice());
    m_rendering = false;
    ListBox1->update();
}

void TSortDlg::done(int result)
{
    // accept() and reject() both end here, so the logic learns of either outcome, before the
    // dialog is hidden.
    m_logic.Close(result == QDialog::Accepted);
    QDialog::done(result);
}
