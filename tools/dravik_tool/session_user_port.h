#pragma once

#include "foundation/user_port.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <iosfwd>

// The user port of "dravik-tool session": every message, question and text window is printed in
// the session's formats, questions take the answers the script queued (else their default
// button), file dialogs the paths it queued (else they are cancelled).
class TSessionUserPort final : public TQuietUserPort
{
public:
    explicit TSessionUserPort(std::ostream& out);

    // "yes", "no", "ok", "cancel", "first", "second"; false for any other word.
    bool QueueAnswer(const QString& answer);
    // An empty path cancels the dialog.
    void QueueFile(const QString& path) { m_files.append(path); }
    // A queued answer did not fit its question (the question then got its default button).
    const QString& Fault() const { return m_fault; }
    void ClearFault() { m_fault.clear(); }

    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
    TMsgDlgBtn CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                           const QStringList& captions) override;
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return NextFile(); }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, bool) override { return NextFile(); }
    void ShowTextWindow(const TTextWindowContent& content) override;
    void ShowListWindow(const TListWindowContent& content) override;
    void ProcessEvents() override;

private:
    TMsgDlgBtn Ask(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int captioned);
    QString NextFile();
    void Print(const QString& line);
    void PrintWindow(const QString& title, const QStringList& lines);

    std::ostream& m_out;
    QStringList m_answers;
    QStringList m_files;
    QString m_fault;
};
