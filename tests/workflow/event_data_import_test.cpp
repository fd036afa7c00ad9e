// The event-data fetch's start button without the window: a chosen answer file imported into the
// test milking's tables with its result lines, test mode's table files, the 7-day flag of the
// management system, and the direct mode through the web API.

#include "app/globals.h"
#include "dataset/cursor.h"
#include "platform/ini_file.h"
#include "register/import_tables.h"
#include "register/test_milking.h"
#include "services/api_proxy_service.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "workflow/event_data_import.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class EventDataImport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_globals.Create()); }

    // "DelPro Link SE" with its install folder, reached by a chosen answer file.
    void UseChosenFile(bool sevenDay)
    {
        const QString install = m_env.ProgramFiles() + S("/DelPro Link SE");
        QDir().mkpath(install);
        m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=") + install
                            + S("\n"));
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteInteger(S("Managementsystem"), S("Id"), 1);
        ini.WriteInteger(S("ImportEvents"), S("Method"), 1);
        ini.WriteBool(S("Managementsystem1"), S("Import7DaysAverage"), sevenDay);
    }

    TTestEnvironment m_env;
    TScriptedUserPort m_port;
    TGlobals m_globals;
    TTestMilking m_milking;
};

TEST_F(EventDataImport, ChosenAnswerFile)
{
    for (const bool testMode : {false, true}) {
        SCOPED_TRACE(testMode ? "test mode" : "normal");
        UseChosenFile(testMode);
        TEventDataImport import(m_globals, m_milking, testMode);
        m_port.AnswerOpenFile(S(DRAVIK_TEST_DATA_DIR "/adis/import_store.ads"));
        bool sevenDay = !testMode;
        EXPECT_TRUE(import.Execute(QDate(2024, 3, 15), &sevenDay));
        EXPECT_EQ(sevenDay, testMode) << "the management system's Import7DaysAverage";
        EXPECT_TRUE(import.ResultLines().contains(S("2 utgångar inlästa")))
            << import.ResultLines().join(S(" / ")).toStdString();
        EXPECT_FALSE(m_milking.cdsImpUtg.IsEmpty()) << "the test milking's own table is filled";
        for (const char* name : {"iso_utg.xml", "iso_sinsj.xml", "iso_mjolk.xml"}) {
            const QString path = m_env.DataFolder() + S("/") + S(name);
            EXPECT_EQ(QFileInfo::exists(path), testMode) << name;
            QFile::remove(path);
        }
    }
}

TEST_F(EventDataImport, CancelledOrMissingChoiceImportsNothing)
{
    UseChosenFile(false);
    TEventDataImport import(m_globals, m_milking, false);
    bool sevenDay = false;
    m_port.AnswerOpenFile(QString());
    EXPECT_FALSE(import.Execute(QDate(2024, 3, 15), &sevenDay));
    EXPECT_TRUE(import.ResultLines().isEmpty());

    const QString missing = m_env.Root() + S("/none.dat");
    m_port.AnswerOpenFile(missing);
    m_port.Expect(S("Hittar inte filen:\r") + missing, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(import.Execute(QDate(2024, 3, 15), &sevenDay));
}

// Without a management system the fetch goes to the web API; a server that is down is named in
// the error and nothing is read.
TEST_F(EventDataImport, DirectModeAsksTheWebApi)
{
    m_globals.BaseURI = S("http://127.0.0.1:1/api");
    QString expected;
    try {
        CoApiProxyService().Post(m_globals.BaseURI, S("v1/Authenticate"), nullptr, nullptr, QString());
    } catch (const EApiProxyError& e) {
        expected = e.Message();
    }
    ASSERT_TRUE(expected.startsWith(S("Ingen förbindelse med webb-service 'http://127.0.0.1:1/api/v1/Authenticate'")));
    TEventDataImport import(m_globals, m_milking, false);
    bool sevenDay = true;
    m_port.Expect(expected, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(import.Execute(QDate(2024, 3, 15), &sevenDay));
    EXPECT_FALSE(sevenDay);
    EXPECT_TRUE(import.ResultLines().isEmpty());
    EXPECT_TRUE(m_milking.cdsImpMlk.IsEmpty());
}

} // namespace
