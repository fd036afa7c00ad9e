#pragma once

#include "app/user_port.h"

// The user port of the command-line tool: messages go to stderr as one line each; questions are
// answered with the safe choice (No, or Cancel, or OK when it is the only button); nothing is shown.
class TConsoleUserPort final : public TUserPort
{
public:
    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, bool) override { return {}; }
    void ShowTextWindow(const TTextWindowContent& content) override;
    void ShowListWindow(const TListWindowContent& content) override;
    void SetBusy(bool) override {}
    void Beep() override {}
    void ProcessEvents() override;
    bool OpenWithDesktop(const QString&) override { return false; }
    void RequestQuit() override { m_quitRequested = true; }

    bool QuitRequested() const { return m_quitRequested; }

private:
    bool m_quitRequested = false;
};
