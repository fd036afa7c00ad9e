#pragma once

#include "foundation/user_port.h"

// The user port of the command-line tool: messages go to stderr as one line each; questions are
// answered with the safe choice (No, or Cancel, or OK when it is the only button); nothing is shown.
class TConsoleUserPort final : public TQuietUserPort
{
public:
    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
    void ShowTextWindow(const TTextWindowContent& content) override;
    void ShowListWindow(const TListWindowContent& content) override;
    void ProcessEvents() override;
};
