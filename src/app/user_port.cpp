/*
 * Gives the program one current user port, falling back to a built-in silent one, so that callers
 * of Current get a reference and need no null test.
 */
#include "app/user_port.h"

namespace {

// Answers like a user who closes every window: Cancel, nothing chosen.
class TSilentUserPort final : public TUserPort
{
public:
    TMsgDlgBtn ShowMessage(const QString&, TMsgDlgType, TMsgDlgButtons) override { return TMsgDlgBtn::Cancel; }
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, bool) override { return {}; }
    void ShowTextWindow(const TTextWindowContent&) override {}
    void ShowListWindow(const TListWindowContent&) override {}
    void SetBusy(bool) override {}
    void Beep() override {}
    void ProcessEvents() override {}
    bool OpenWithDesktop(const QString&) override { return false; }
    void RequestQuit() override {}
};

TSilentUserPort g_silentPort;
TUserPort* g_currentPort = nullptr;

} // namespace

TUserPort& TUserPort::Current()
{
    return g_currentPort ? *g_currentPort : g_silentPort;
}

// The pointer is kept, not owned: the port must outlive its use here, and nullptr brings the
// silent port back.
void TUserPort::SetCurrent(TUserPort* port)
{
    g_currentPort = port;
}
