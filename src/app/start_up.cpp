/*
 * Keeps a process-wide test-mode flag; parsing the arguments does not set it.
 */
#include "app/start_up.h"

namespace {
bool g_testMode = false;
}

bool ParseTestMode(const QStringList& arguments)
{
    return arguments.size() == 2 && arguments.at(1).toUpper() == QLatin1String("/TEST");
}

bool TestModeOn()
{
    return g_testMode;
}
void SetTestModeOn(bool on)
{
    g_testMode = on;
}
