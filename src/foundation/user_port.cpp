#include "foundation/user_port.h"

namespace {

// Answers like a user who closes every window: Cancel, nothing chosen.
TQuietUserPort g_silentPort;
TUserPort* g_currentPort = nullptr;

} // namespace

TUserPort& TUserPort::Current()
{
    return g_currentPort ? *g_currentPort : g_silentPort;
}

void TUserPort::SetCurrent(TUserPort* port)
{
    g_currentPort = port;
}
