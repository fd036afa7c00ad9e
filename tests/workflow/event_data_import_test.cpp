// The event-data fetch dialog without the window: a chosen answer file imported into the test
// milking's tables with its result lines and show buttons, test mode's table files, the 7-day flag
// of the management system, the days-back field, the stored method and days back, a start refused
// while one runs, and the direct mode through the web API.

#include "../services/fake_http_server.h"
#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "register/import_tables.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "web_api/api_proxy_service.h"
#include "workflow/event_data_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

namespace {

// Shared ground for the import tests. TEventDataImport gets the globals and the milking from here,
// so its settings come from the file behind m_globals and its imported rows land in m_milking,
// where a test can count them.
class EventDataImport : public ::testing::Test
{
protected:
    // The fatal form matters here: when it fails in SetUp, googletest skips the test body, so no
    // test goes on with globals that were not created.
    void SetUp() override { ASSERT_TRUE(m_globals.Create()); }

    // "DelPro Link SE" with its install folder, reached by a chosen answer file.
    void UseChosenFile(bool sevenDay)
    {
        // Three things have to agree: the folder must exist, the registry text must name that same
        // folder as InstallDir, and the settings must choose the management system and the method.
        const QString install = m_env.ProgramFiles() + S("/DelPro Link SE");
        QDir().mkpath(install);
        m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=") + install
                            + S("\n"));
        TIniFile ini(m_globals.SettingsFileName());
        // The Id is also the tail of the section name: Id 1 goes with "Managementsystem1", where
        // the 7-day flag is written below. Changing one without the other would leave the flag
        // unread.
        ini.WriteInteger(S("Managementsystem"), S("Id"), 1);
        // 1 is the stored form of MethodChoosePath, the method where the user picks the answer
        // file.
        ini.WriteInteger(S("ImportEvents"), S("Method"), 1);
        ini.WriteBool(S("Managementsystem1"), S("Import7DaysAverage"), sevenDay);
    }

    // Members are built from top to bottom and destroyed in reverse, so the environment and the
    // port exist before the globals and the milking, and outlast them.
    TTestEnvironment m_env;
    TScriptedUserPort m_port;
    TGlobals m_globals;
    TTestMilking m_milking;
};

TEST_F(EventDataImport, ChosenAnswerFile)
{
    for (const bool testMode : {false, true}) {
        SCOPED_TRACE(testMode ? "test mode" : "normal");
        // testMode serves as the 7-day setting too, so the two passes cover both values of the
        // flag without a second loop.
        UseChosenFile(testMode);
        TEventDataImport import(m_globals, m_milking, testMode);
        m_port.AnswerOpenFile(S(DRAVIK_TEST_DATA_DIR "/adis/import_store.ads"));
        // Starts as the opposite of what is expected, so Execute must really write it. In the
        // normal pass it starts true, the setting is false, and it has to come back false.
        bool sevenDay = !testMode;
        EXPECT_TRUE(import.Execute(QDate(2024, 3, 15), &sevenDay));
        EXPECT_EQ(sevenDay, testMode) << "the management system's Import7DaysAverage";
        EXPECT_TRUE(import.ResultLines().contains(S("2 utgångar inlästa")))
            << import.ResultLines().join(S(" / ")).toStdString();
        EXPECT_FALSE(m_milking.cdsImpUtg.IsEmpty()) << "the test milking's own table is filled";
        // The normal pass must leave none of these files and the test-mode pass must leave each of
        // them. They are removed after the check so that one pass cannot answer for another.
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
    // An empty path stands for a cancelled file dialog: the fetch fails without a message and
    // without result lines.
    m_port.AnswerOpenFile(QString());
    EXPECT_FALSE(import.Execute(QDate(2024, 3, 15), &sevenDay));
    EXPECT_TRUE(import.ResultLines().isEmpty());

    const QString missing = m_env.Root() + S("/none.dat");
    m_port.AnswerOpenFile(missing);
    // A chosen path that does not exist differs from a cancel: the user gets a message with the
    // path. It is registered before Execute because the box is answered while Execute runs.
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
        // The same login call is made directly first, to get the full error text from the proxy
        // itself. The import must then show exactly that text. If nothing were thrown, expected
        // would stay empty and the assertion below would end the test.
        CoApiProxyService().Post(m_globals.BaseURI, S("v1/Authenticate"), nullptr, nullptr, QString());
    } catch (const EApiProxyError& e) {
        expected = e.Message();
    }
    ASSERT_TRUE(expected.startsWith(S("Ingen förbindelse med webb-service 'http://127.0.0.1:1/api/v1/Authenticate'")));
    TEventDataImport import(m_globals, m_milking, false);
    // Starts true to show that the flag is cleared even when the fetch fails.
    bool sevenDay = true;
    m_port.Expect(expected, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(import.Execute(QDate(2024, 3, 15), &sevenDay));
    EXPECT_FALSE(sevenDay);
    EXPECT_TRUE(import.ResultLines().isEmpty());
    EXPECT_TRUE(m_milking.cdsImpMlk.IsEmpty());
}

// An answer with one departure: the header and the departure of the stored fixture.
QString OneDepartureAnswer(const TTestEnvironment& env)
{
    QFile file(S(DRAVIK_TEST_DATA_DIR "/adis/import_store.ads"));
    // EXPECT and not ASSERT, because the fatal form needs a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // value() gives an empty string for a position outside the list, so a shortened fixture leads
    // to a failing import and not to an access out of range.
    const QStringList store = QString::fromLatin1(file.readAll()).split(S("\r\n"));
    // The DN line is found by its content and may therefore move within the fixture. The VN line
    // written after it carries the same number, 055025, and its columns have to fit that
    // definition line.
    const QStringList lines{store.value(0), store.value(1), store.filter(S("DN055025")).value(0),
                            S("VN055025SE-123456-0789-900001220240310046000000????????"), S("ZN")};
    return env.WriteFile(S("one.ads"), TCodePage::FromUnicode(lines.join(S("\r\n"))));
}

// The window's visit: result lines, show buttons and the list window "Fellista" by answer.
TEST_F(EventDataImport, ChosenAnswersAndTheirShowButtons)
{
    UseChosenFile(false);
    const struct
    {
        // Each case holds the file to choose, the exact result lines in order, what Start and
        // Result return, whether the file button shows, and the number of rejected identities. The
        // last one decides both the list button and the length of the list.
        QString file;
        QStringList lines;
        bool result, adisFile;
        int identityErrors;
    } cases[] = {
        {OneDepartureAnswer(m_env), {S("1 utgång inläst")}, true, false, 0},
        {S(DRAVIK_TEST_DATA_DIR "/adis/import_rejected.ads"),
         {S("Inga poster inlästa"), S("5 felaktiga rader"), S("3 felaktiga identiteter")},
         false,
         true,
         3},
        {S(DRAVIK_TEST_DATA_DIR "/adis/import_not_accepted.ads"), {S("Inga poster inlästa")}, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TEventDataImport import(m_globals, m_milking, false);
        import.FormActivate();
        EXPECT_EQ(import.Caption(), S("Hämta från managementsystem"));
        // The method comes from the settings that UseChosenFile wrote. FormActivate has to run
        // first, as it is what loads them.
        EXPECT_EQ(import.Method(), TEventDataImport::MethodChoosePath);
        m_port.AnswerOpenFile(c.file);
        EXPECT_EQ(import.Start(), c.result);
        EXPECT_EQ(import.Result(), c.result);
        EXPECT_EQ(import.ResultLines(), c.lines);
        EXPECT_EQ(import.AdisFileShown(), c.adisFile);
        EXPECT_EQ(import.ErrorListShown(), c.identityErrors > 0);

        // The port lives through all the cases and keeps the windows of earlier ones, so the
        // growth is compared and not the total. Without identity errors ShowErrorList must open
        // nothing.
        const qsizetype lists = m_port.ListWindows().size();
        import.ShowErrorList();
        // Fatal, because the lines below read the last window and there has to be one.
        ASSERT_EQ(m_port.ListWindows().size(), lists + (c.identityErrors > 0 ? 1 : 0));
        if (c.identityErrors > 0) {
            EXPECT_EQ(m_port.ListWindows().last().caption, S("Fellista"));
            // Only the identities are listed: the rejected file reports 5 faulty lines and 3
            // faulty identities, and its list has 3 lines.
            EXPECT_EQ(m_port.ListWindows().last().lines.size(), c.identityErrors);
        }
        const qsizetype opened = m_port.Opened().size();
        import.ShowAdisFile(); // the error file lies over the request file
        // One file is opened in each case, also where AdisFileShown is false: the call itself does
        // not depend on the button.
        EXPECT_EQ(m_port.Opened().size(), opened + 1);

        // A later start that is cancelled keeps the result and the memo.
        m_port.AnswerOpenFile(QString());
        import.Start();
        EXPECT_EQ(import.Result(), c.result);
        EXPECT_EQ(import.ResultLines(), c.lines);
    }
}

TEST_F(EventDataImport, DaysBackField)
{
    // Letters, the minus sign and the blank are refused, so a negative number cannot be typed. The
    // control characters in the second loop have to pass along with the digits.
    for (const QChar key : {QChar(u'a'), QChar(u'-'), QChar(u' ')})
        EXPECT_FALSE(TEventDataImport::DaysBackKeyAccepted(key)) << int(key.unicode());
    for (const QChar key : {QChar(u'0'), QChar(u'9'), QChar(u'\b'), QChar(u'\x16')})
        EXPECT_TRUE(TEventDataImport::DaysBackKeyAccepted(key)) << int(key.unicode());

    // Leaving the field and storing it are two steps. "0" is emptied on exit and then stored as
    // 80, as is an empty field. "abc" stays visible but is stored as 80 too. "00" is not the text
    // "0", so it stays and is stored as the number 0.
    const struct
    {
        const char* typed;
        const char* afterExit;
        int stored;
    } cases[] = {{"0", "", 80}, {"30", "30", 30}, {"", "", 80}, {"abc", "abc", 80}, {"00", "00", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString text = TEventDataImport::DaysBackOnExit(S(c.typed));
        EXPECT_EQ(text, S(c.afterExit));
        TEventDataImport import(m_globals, m_milking, false);
        import.FormActivate();
        import.SetMethod(TEventDataImport::MethodChoosePath);
        import.SetDaysBackText(text);
        import.FormClose();
        const TIniFile ini(m_globals.SettingsFileName());
        // The default of -1 is no expected value, so a missing entry cannot pass for a stored one.
        EXPECT_EQ(ini.ReadInteger(S("ImportEvents"), S("DaysBack"), -1), c.stored);
        EXPECT_EQ(ini.ReadInteger(S("ImportEvents"), S("Method"), -1), 1);

        // A new object is needed to see the stored value, since an activated one does not read the
        // settings again.
        TEventDataImport next(m_globals, m_milking, false);
        next.FormActivate();
        EXPECT_EQ(next.DaysBackText(), QString::number(c.stored));
    }
}

// "LimitDaysBack" decides whether the days back are shown; a second activation reads nothing.
TEST_F(EventDataImport, ActivationReadsTheSettingsOnce)
{
    UseChosenFile(false);
    for (const bool limit : {false, true}) {
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteBool(S("Managementsystem1"), S("LimitDaysBack"), limit);
        // Written anew in each pass, because the previous pass left 12 in the file.
        ini.WriteString(S("ImportEvents"), S("DaysBack"), S("45"));
        TEventDataImport import(m_globals, m_milking, false);
        import.FormActivate();
        EXPECT_EQ(import.LimitDaysBack(), limit);
        EXPECT_EQ(import.DaysBackText(), S("45"));
        // Changes the file behind the open dialog. The second activation must still show 45,
        // otherwise days typed by the user could be overwritten.
        ini.WriteString(S("ImportEvents"), S("DaysBack"), S("12"));
        import.FormActivate();
        EXPECT_EQ(import.DaysBackText(), S("45"));
    }
}

// The window keeps handling events while a start runs; a second start meanwhile is refused.
TEST_F(EventDataImport, ASecondStartWhileOneRunsIsRefused)
{
    // Calls Start from inside the running notification, which is the shortest way to a second
    // start while the first is still on the stack. The view is declared before the import and so
    // outlives it.
    struct TView final : TEventDataImportView
    {
        TEventDataImport* import = nullptr;
        QList<bool> running;
        int refused = 0;
        void SetRunning(bool on, bool) override
        {
            running << on;
            if (on && !import->Start())
                ++refused;
        }
        void ShowProgress(int, int) override {}
    } view;
    UseChosenFile(false);
    TEventDataImport import(m_globals, m_milking, false);
    view.import = &import;
    import.SetView(&view);
    import.FormActivate();
    m_port.AnswerOpenFile(OneDepartureAnswer(m_env));
    EXPECT_TRUE(import.Start());
    EXPECT_EQ(view.refused, 1);
    // Exactly one pair: the refused start reports neither its beginning nor its end, so the window
    // would not be released too early.
    EXPECT_EQ(view.running, (QList<bool>{true, false}));
    EXPECT_FALSE(import.Running());
}

// Without a management system the web API is asked for the test date and the days back.
class EventDataImportDirect : public EventDataImport
{
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the globals that the lines below fill in.
        EventDataImport::SetUp();
        // One day after the test date used below, so a date range counted from today instead of
        // from the test date would show in the requests.
        TClock::SetFixed(QDate(2024, 3, 16));
        m_globals.BaseURI = m_server.BaseUrl() + S("/api/");
        m_globals.UserId = S("anna");
        m_globals.Password = S("Hemligt-730");
        m_globals.SaveCredentials();
        m_globals.ForNr = 7;
        // This number is the last part of the paths in m_answers; a different one would get the
        // 500 of the fallback.
        m_globals.BesNr = 12345;
        m_answers.insert("/api/v1/Authenticate", {200, R"({"token":"t-1"})"});
        m_answers.insert("/api/v1/Departure/12345", {200, R"([{"animalID":"SE-012345-0008-3","date":"2024-03-01"}])"});
        // Status 204 with no body is an answer without records: it is no error and adds no result
        // line.
        m_answers.insert("/api/v1/DryOff/12345", {204, ""});
        m_answers.insert("/api/v1/Milking/12345", {204, ""});
    }
    // The fixed time is set by a static call and not held by this fixture, so it would stay in
    // force for later tests.
    void TearDown() override { TClock::Reset(); }

    // Declared before the server, whose handler reads it at each request. A test can therefore
    // replace an answer at any time before the request is made.
    QHash<QByteArray, TFakeHttpServer::TResponse> m_answers;
    TFakeHttpServer m_server{[this](const TFakeHttpServer::TRequest& r) {
        // The query is cut off before the lookup, so the answers do not depend on the dates. The
        // tests check those in the recorded requests.
        return m_answers.value(r.target.split('?').first(), {500, ""});
    }};
};

TEST_F(EventDataImportDirect, OneDepartureFromTheDaysBack)
{
    TEventDataImport import(m_globals, m_milking, false);
    import.FormActivate();
    EXPECT_TRUE(import.DirectMode());
    EXPECT_EQ(import.Caption(), S("Hämta mjölkningsdata (direktkommunikation)"));
    import.SetTestDate(QDate(2024, 3, 15));
    import.SetDaysBackText(S("30"));
    EXPECT_TRUE(import.Start());
    EXPECT_EQ(import.ResultLines(), QStringList{S("1 utgångar inlästa")});
    EXPECT_FALSE(import.AdisFileShown());
    EXPECT_FALSE(import.ErrorListShown());
    EXPECT_EQ(m_milking.cdsImpUtg.RecordCount(), 1);
    // The login comes first and three fetches follow. The assertion is fatal because the next
    // lines index the list.
    ASSERT_EQ(m_server.Requests().size(), 4);
    // 30 days back from 15 March 2024: 15 days lead to 29 February, as it is a leap year, and 15
    // more to 14 February. The end is the test date itself.
    EXPECT_EQ(m_server.Requests()[1].target, "/api/v1/Departure/12345?startDate=2024-02-14&endDate=2024-03-15");
    EXPECT_EQ(m_server.Requests()[2].target, "/api/v1/DryOff/12345?startDate=2024-02-14&endDate=2024-03-15");
}

TEST_F(EventDataImportDirect, AMalformedRecordIsInTheErrorListAndTheOthersAreImported)
{
    // insert replaces the answer from SetUp. The first record has its serial number as the text
    // "12.0", the second as the number 9 along with a date that carries a time and an offset.
    m_answers.insert("/api/v1/Departure/12345",
                     {200,
                      R"([{"animalID":"SE-8","serialNumberInHerd":"12.0","date":"2024-03-01"},)"
                      R"({"animalID":"SE-9","serialNumberInHerd":9,"date":"2024-03-02T00:00:00+01:00"}])"});
    TEventDataImport import(m_globals, m_milking, false);
    import.FormActivate();
    import.SetTestDate(QDate(2024, 3, 15));
    // One bad record does not make the fetch fail; it is counted in a result line of its own.
    EXPECT_TRUE(import.Start());
    EXPECT_EQ(import.ResultLines(), (QStringList{S("1 utgångar inlästa"), S("1 felaktig post")}));
    EXPECT_EQ(m_milking.cdsImpUtg.RecordCount(), 1);
    EXPECT_TRUE(import.ErrorListShown());
    import.ShowErrorList();
    ASSERT_EQ(m_port.ListWindows().size(), 1);
    EXPECT_EQ(m_port.ListWindows().last().caption, S("Fellista"));
    // The line identifies the record by its position, counted from 1, by the animal and by the
    // serial number as received, then names the field and the refused text.
    EXPECT_EQ(m_port.ListWindows().last().lines,
              QStringList{S(R"(Utgång nr 1 (SE-8, löpnummer 12.0): "serialNumberInHerd" är inget heltal: "12.0")")});
}

TEST_F(EventDataImportDirect, RefusedLoginFetchesNothingAndKeepsTheMemo)
{
    TEventDataImport import(m_globals, m_milking, false);
    import.FormActivate();
    import.SetTestDate(QDate(2024, 3, 15));
    // Fatal, since the checks after the refused login compare with what this first fetch left
    // behind.
    ASSERT_TRUE(import.Start());
    m_answers.insert("/api/v1/Authenticate", {401, ""});
    const qsizetype requests = m_server.Requests().size();
    m_port.Expect(S("Felaktig användaridentitet eller felaktigt lösenord!"), TMsgDlgType::Error, TMsgDlgBtn::OK,
                  TMsgDlgBtn::OK);
    import.Start();
    EXPECT_EQ(m_server.Requests().size(), requests + 1) << "only the authentication";
    EXPECT_TRUE(import.Result()) << "the earlier fetch still counts";
    EXPECT_EQ(import.ResultLines(), QStringList{S("1 utgångar inlästa")});
    // The rows of the first fetch are still there, so the table must not be emptied before the
    // login has succeeded.
    EXPECT_EQ(m_milking.cdsImpUtg.RecordCount(), 1);
    EXPECT_EQ(m_port.PendingExpectations(), 0);
}

} // namespace
