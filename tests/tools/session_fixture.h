#pragma once

#include "foundation/globals.h"
#include "platform/ini_file.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A data folder whose active management system is the demo link program (as "DelPro Link SE"),
// the news of this version already seen, and sessions of `dravik-tool session` run in it.
class TSessionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.InstallDemoLink(QStringLiteral(DRAVIK_DEMO_LINK_PATH)));
        TGlobals globals;
        ASSERT_TRUE(globals.Create());
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        Settings().WriteInteger(QStringLiteral("Managementsystem"), QStringLiteral("Id"), 1);
        Settings().WriteInteger(QStringLiteral("Managementsystem"), QStringLiteral("Method"), 0);
    }

    TIniFile Settings() const { return TIniFile(m_env.DataFolder() + QStringLiteral("/Dravik.ini")); }

    // Runs the script's lines as one session.
    TToolResult Session(const QStringList& script)
    {
        const QString path = m_env.Root() + QStringLiteral("/script%1.txt").arg(++m_scripts);
        m_env.WriteFile(path, script.join(QLatin1Char('\n')).toUtf8());
        return RunTool({QStringLiteral("session"), path});
    }

    QString Root() const { return m_env.Root(); }
    QString DataFile(const char* name) const { return m_env.DataFolder() + QLatin1Char('/') + QString::fromUtf8(name); }

    TTestEnvironment m_env;
    int m_scripts = 0;
};
