#pragma once

#include "foundation/user_port.h"

#include <QList>
#include <QString>
#include <QStringList>

// The user port of tests: records everything the logic shows and answers from a script. A message
// the script does not expect fails the test with its text. Installs itself as the current port
// while it lives.
class TScriptedUserPort final : public TUserPort
{
public:
    struct TMessage
    {
        QString text;
        TMsgDlgType kind;
        TMsgDlgButtons buttons;
        bool atCell = false;  // shown with CellMessage
        QStringList captions; // of CellMessage's first buttons
    };
    struct TExpectation
    {
        QString text; // the exact text expected
        TMsgDlgType kind;
        TMsgDlgButtons buttons;
        TMsgDlgBtn answer;
    };

    TScriptedUserPort();
    ~TScriptedUserPort() override;

    // The next message must be exactly this one (text, kind, buttons); it is answered with answer.
    TScriptedUserPort& Expect(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, TMsgDlgBtn answer);
    // Answers for the file choices, in order; an unscripted choice fails the test.
    TScriptedUserPort& AnswerOpenFile(const QString& path);
    TScriptedUserPort& AnswerSaveFile(const QString& path);

    const QList<TMessage>& Messages() const { return m_messages; }
    const QList<TTextWindowContent>& TextWindows() const { return m_textWindows; }
    const QList<TListWindowContent>& ListWindows() const { return m_listWindows; }
    const QStringList& Opened() const { return m_opened; }
    int Beeps() const { return m_beeps; }
    int BusyDepth() const { return m_busyDepth; }
    bool QuitRequested() const { return m_quitRequested; }
    // Expectations not yet used (checked as empty when the port goes, too).
    int PendingExpectations() const { return static_cast<int>(m_expected.size()); }
    void SetDesktopOpenResult(bool ok) { m_desktopOpenResult = ok; }

    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
    TMsgDlgBtn CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                           const QStringList& captions) override;
    QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter,
                           bool askOverwrite) override;
    void ShowTextWindow(const TTextWindowContent& content) override;
    void ShowListWindow(const TListWindowContent& content) override;
    void SetBusy(bool busy) override;
    void Beep() override;
    void ProcessEvents() override;
    bool OpenWithDesktop(const QString& pathOrUrl) override;
    void RequestQuit() override;

private:
    QList<TExpectation> m_expected;
    QStringList m_openAnswers;
    QStringList m_saveAnswers;
    QList<TMessage> m_messages;
    QList<TTextWindowContent> m_textWindows;
    QList<TListWindowContent> m_listWindows;
    QStringList m_opened;
    int m_beeps = 0;
    int m_busyDepth = 0;
    bool m_quitRequested = false;
    bool m_desktopOpenResult = true;
};

const char* MsgKindName(TMsgDlgType kind);
