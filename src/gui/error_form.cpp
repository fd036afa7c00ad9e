/*
 * Shows one of two read-only texts in the same place and saves the one on show. SetContent fills
 * both memos, keeps the suggested file name and chooses the visible memo; after that the memos'
 * own visibility is the only record of the choice, and VisibleLines reads it back for saving. The
 * file name comes from the user port, and TErrorFormLogic builds and writes the bytes.
 */
#include "gui/error_form.h"

#include "foundation/utils.h"
#include "gui/memo_text.h"
#include "widget_logic/error_form_logic.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The lists line up in columns, so they need a fixed-pitch face.
QFont MemoFont()
{
    QFont font(QStringLiteral("Consolas"));
    // Where Consolas is not installed, these two hints steer Qt towards another fixed-pitch face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

} // namespace

TErrorForm::TErrorForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ErrorForm"));
    setWindowTitle(QStringLiteral("Felmeddelande"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setFont(WindowFormFont());

    m_memo = CreateMemo(QStringLiteral("Memo"));
    m_erasedMemo = CreateMemo(QStringLiteral("ErasedMemo"));
    m_erasedMemo->hide();

    m_saveButton = new QPushButton(QStringLiteral("Spara"), this);
    m_saveButton->setObjectName(QStringLiteral("SaveButton"));
    m_closeButton = new QPushButton(QStringLiteral("Stäng"), this);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    for (QPushButton* button : {m_saveButton, m_closeButton})
        button->setMinimumSize(75, 25);
    m_closeButton->setDefault(true);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(8, 8, 8, 8);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_saveButton);
    buttonRow->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The memo that is not shown takes no room, so the shown one fills the space above the buttons.
    layout->addWidget(m_memo, 1);
    layout->addWidget(m_erasedMemo, 1);
    layout->addLayout(buttonRow);

    setTabOrder(m_saveButton, m_closeButton);
    connect(m_saveButton, &QPushButton::clicked, this, &TErrorForm::SaveButtonClick);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

    resize(664, 552);
}

QPlainTextEdit* TErrorForm::CreateMemo(const QString& name)
{
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFont(MemoFont());
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

void TErrorForm::SetContent(const TTextWindowContent& content)
{
    setWindowTitle(content.caption);
    m_saveFileName = content.saveFileName;
    SetMemoLines(m_memo, content.lines);
    SetMemoLines(m_erasedMemo, content.erasedLines);
    if (!content.fontFamily.isEmpty() || content.fontPointSize > 0) {
        // Built afresh rather than taken from the memo, so a size given alone goes with the
        // standard face, whatever font an earlier call set.
        QFont font = MemoFont();
        if (!content.fontFamily.isEmpty()) {
            font.setFamily(content.fontFamily);
            // The hints for a fixed-pitch face must go, or Qt could prefer such a face to the
            // proportional one asked for.
            font.setFixedPitch(false);
            font.setStyleHint(QFont::AnyStyle);
        }
        if (content.fontPointSize > 0)
            font.setPointSize(content.fontPointSize);
        m_memo->setFont(font);
        m_erasedMemo->setFont(font);
    }
    ShowErasedMemo(content.erasedShown);
}

void TErrorForm::ShowErasedMemo(bool shown)
{
    // The two calls always take opposite values, so exactly one memo is chosen; ErasedMemoShown
    // depends on that.
    m_erasedMemo->setVisible(shown);
    m_memo->setVisible(!shown);
}

bool TErrorForm::ErasedMemoShown() const
{
    // isVisible() would be false for both memos until the form is on screen; isHidden() reflects
    // the choice made by ShowErasedMemo even before that.
    return !m_erasedMemo->isHidden();
}

QStringList TErrorForm::VisibleLines() const
{
    return MemoLines(ErasedMemoShown() ? m_erasedMemo : m_memo);
}

bool TErrorForm::SaveButtonClick()
{
    // An empty answer means no file was chosen: nothing is written and no message appears.
    const QString chosen = TUserPort::Current().ChooseSaveFile(QStringLiteral("Spara som"), m_saveFileName,
                                                               TErrorFormLogic::SaveFilter(), true);
    if (chosen.isEmpty())
        return false;
    const QString path = TErrorFormLogic::WithDefaultExtension(chosen);
    // Only the lines of the memo on show are saved, together with the window title. An empty
    // result means the file was written; otherwise it holds the reason for the message.
    const QString error = TErrorFormLogic::WriteFile(path,
                                                     TErrorFormLogic::SavedFileBytes(windowTitle(), VisibleLines()));
    if (!error.isEmpty()) {
        ShowMessageDialog(TErrorFormLogic::WriteErrorMessage(path, error), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    ShowMessageDialog(QStringLiteral("Data är sparat"), TMsgDlgType::Information, TMsgDlgBtn::OK);
    return true;
}

void TErrorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Repeated at each showing, so Enter closes the form; focus left on the save button would make
    // Enter save instead.
    m_closeButton->setFocus(Qt::ActiveWindowFocusReason);
}
