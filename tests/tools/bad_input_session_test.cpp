// Bad input met in a whole session: a link program that answers with garbage or not at all, a data
// service that answers with an HTML page, too slowly or cut off. Each gives its message, the session goes
// on, and what the user had entered (the header, typed rows, barcodes read) is still there after
// the failure and after a later start.

#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/scoped_env.h"
#include "register/milking_tables.h"
#include "session_fixture.h"
#include "sim_process.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class BadInputSession : public TSessionFixture
{};

const QString kRetry = S("Försök igen senare; kvarstår felet, kontakta kundsupport.");

// A link program that writes garbage, an empty answer or none: the fetch imports nothing (a missing
// answer file is named), the wizard goes back to the header, the header typed is kept, and the
// next fetch with a working link program builds the list from it.
TEST_F(BadInputSession, LinkProgramWithoutAUsableAnswer)
{
    const QString header = S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150");
    const QString missing = S("message error: Filen saknas: ") + m_env.ProgramFiles() + S("/DelPro Link SE/isoout.dat");
    struct TCase
    {
        const char* mode;
        QStringList shown;
    };
    const TCase cases[] = {
        {"garbage", {S("step 0"), S("step 2"), S("step 0")}},
        {"empty", {S("step 0"), S("step 2"), S("step 0")}},
        {"none", {S("step 0"), S("step 2"), missing, S("step 0")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            const TScopedEnv faulty("DRAVIK_DEMO_ANSWER", QByteArray(c.mode));
            const TToolResult r = Session({header, S("next"), S("close")});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(r.OutLines(), c.shown);
        }
        EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));
        EXPECT_EQ(Settings().ReadInteger(S("Settings"), S("ForNr"), 0), 5);
        EXPECT_EQ(Settings().ReadInteger(S("Settings"), S("BesNr"), 0), 123456);

        // The header kept is enough for the next fetch: the list is built and saved.
        const TToolResult retry = Session({S("next"), S("close")});
        ASSERT_EQ(retry.exitCode, 0) << retry.err.toStdString();
        EXPECT_EQ(retry.OutLines(), QStringList({S("step 0"), S("step 2"), S("step 5")}));
        TTestMilking saved;
        EXPECT_TRUE(saved.LoadMilkingList());
        EXPECT_FALSE(saved.cdsData.IsEmpty());
        ASSERT_TRUE(QFile::remove(DataFile("data.xml")));
    }
}

// A data service on loopback that misbehaves in one way, with the stored credentials, its
// addresses in the settings and short time-outs in the registry.
class BadServiceSession : public BadInputSession, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        BadInputSession::SetUp();
        TGlobals globals;
        ASSERT_TRUE(globals.Create());
        globals.UserId = S("demo");
        globals.Password = S("Demo-730");
        globals.SaveCredentials();
        m_env.WriteRegistry(S("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=")
                            + m_env.ProgramFiles() + S("/DelPro Link SE\n")
                            + S("[HKEY_LOCAL_MACHINE\\Software\\Zun\\WebService]\nConnectionTimeout=1000\n"
                                "SendTimeout=1000\nReceiveTimeout=500\nMaxAnswerMB=8\n"));
        m_sim = std::make_unique<TSimulator>(QStringList{S("--user"), S("demo:Demo-730"), S("--misbehave"), Mode()});
        ASSERT_FALSE(m_sim->Url().isEmpty());
        Settings().WriteString(S("WebService"), S("URL"), m_sim->Url());
        Settings().WriteString(S("WebApiTestMilking"), S("BaseURI"), m_sim->WebApiUrl());
    }

    QString Mode() const { return S(GetParam()); }

    std::unique_ptr<TSimulator> m_sim;
};

// The direct fetch from the web API: an HTML page where the token should be is read as an
// authentication answer that cannot be read (404), status 500 gets its status message, and a
// service that does not answer is named with the time-out. The wizard goes back to the header,
// which is kept.
TEST_P(BadServiceSession, DirectFetchFailsBackToTheHeader)
{
    Settings().WriteInteger(S("Managementsystem"), S("Id"), 0);
    const QString address = m_sim->WebApiUrl() + S("/v1/Authenticate");
    const QHash<QString, QString> errors = {
        {S("html"), S("Webb-service: '%1' hittas inte!").arg(address)},
        {S("500"), S("Webb-service returnerade status: 500")},
        {S("slow"), S("Ingen förbindelse med webb-service '%1': tidsgränsen överskreds. %2").arg(address, kRetry)},
        {S("cut"),
         S("Svaret från webb-service '%1' bröts av innan det var komplett och har inte använts. %2")
             .arg(address, kRetry)},
        {S("drip"), S("Ingen förbindelse med webb-service '%1': tidsgränsen överskreds. %2").arg(address, kRetry)},
        {S("huge"),
         S("Svaret från webb-service '%1' är större än 8 MB och har inte tagits emot. Kontakta kundsupport.")
             .arg(address)},
    };
    const TToolResult r = Session(
        {S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"), S("next"), S("close")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              QStringList({S("step 0"), S("step 2"), S("message error: ") + errors.value(Mode()), S("step 0")}));
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));
    EXPECT_EQ(Settings().ReadInteger(S("Settings"), S("ForNr"), 0), 5);
    EXPECT_EQ(Settings().ReadInteger(S("Settings"), S("BesNr"), 0), 123456);
}

// An ordinary test milking through the data service: the racks read with "Simulera", a yield typed,
// the header completed. The failed check against cow recording and the failed send are shown, the
// list stays in step 5, and the barcodes, the typed yield and the header are all kept: in the files
// after closing and in the next session, which resumes the list.
TEST_P(BadServiceSession, FailedCheckAndSendKeepWhatWasEntered)
{
    const QHash<QString, QString> errors = {
        {S("html"), S("Ogiltigt svar från server '127.0.0.1'")},
        {S("500"), S("Server '127.0.0.1' svarade med HTTP-status 500")},
        {S("slow"), S("Ingen förbindelse med server '127.0.0.1': tidsgränsen överskreds. ") + kRetry},
        {S("cut"), S("Svaret från server '127.0.0.1' bröts av innan det var komplett och har inte använts. ") + kRetry},
        {S("drip"), S("Ingen förbindelse med server '127.0.0.1': tidsgränsen överskreds. ") + kRetry},
        {S("huge"),
         S("Svaret från server '127.0.0.1' är större än 8 MB och har inte tagits emot. Kontakta kundsupport.")},
    };
    const QString error = S("message error: ") + errors.value(Mode());
    Settings().WriteBool(S("Misc"), S("UseFake"), true);
    const QDate today = TClock::Today();
    const QString month = today.addMonths(-1).toString(S("MM"));
    QStringList script = {S("header herd=5-123456 kind=ordinary order=after date=none"), S("next"), S("next")};
    for (int vial = 1; vial <= 54; ++vial)
        script << S("simulate");
    script << S("next") << S("edit 3 AverageYield 18,5") << S("kk")
           << S("header date=%1 hf1=%2:120").arg(today.toString(Qt::ISODate), month) << S("answer no")
           << S("answer yes") << S("answer ok") << S("next") << S("close");
    const TToolResult r = Session(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = r.OutLines();
    const qsizetype listShown = out.indexOf(S("step 5"));
    ASSERT_GE(listShown, 0) << r.out.toStdString();
    EXPECT_EQ(out.mid(listShown + 1),
              QStringList({
                  error, // the communication error alone: a cut-off or unreadable answer is no "no data"
                  S("question: Du bör kontrollera listan mot kokontrollen innan du fortsätter.||Vill du kontrollera "
                    "nu? -> no"),
                  S("question: Är alla sinkor, sjuka kor och amkor rapporterade? -> yes"),
                  S("question: Sänd data?||Vikigt! Filen är överförd först när bekräftelseruta|med datum och antal "
                    "överförda poster visas. -> ok"),
                  error,
              }));
    EXPECT_FALSE(r.err.contains(S("QIODevice"))) << r.err.toStdString(); // no read of a closed reply
    EXPECT_FALSE(QFileInfo::exists(DataFile("b86ca2.dat")));             // nothing of the answer kept to be read
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.001")));

    TGlobals header;
    ASSERT_TRUE(header.Create());
    EXPECT_EQ(header.BesNr, 123456);
    EXPECT_EQ(header.TestDate, today);
    EXPECT_EQ(header.HfKg1, S("120"));
    EXPECT_TRUE(header.ScanningDone);
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    QList<qint64> barcodes;
    for (saved.cdsData.First(); !saved.cdsData.Eof(); saved.cdsData.Next()) {
        if (!saved.cdsData.Value(S("BarCode")).IsNull())
            barcodes << saved.cdsData.Value(S("BarCode")).AsInteger();
    }
    std::sort(barcodes.begin(), barcodes.end());
    ASSERT_EQ(barcodes.size(), 54);
    EXPECT_EQ(barcodes.first(), 9990001);
    EXPECT_EQ(barcodes.last(), 9990054);
    ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(3)}));
    EXPECT_DOUBLE_EQ(saved.cdsData.Value(S("AverageYield")).AsFloat(), 18.5);

    const TToolResult resumed = Session({S("close")});
    EXPECT_EQ(resumed.OutLines(), QStringList({S("step 0"), S("step 5")}));
}

// The ".NET" method fails the same way and within the registry's time-outs: the check's message
// carries the time the fetch took, the send's is the mapped one; the typed yield is kept.
TEST_P(BadServiceSession, DotNetMethodFailsWithinTheTimeOuts)
{
    const QHash<QString, QString> errors = {
        {S("html"), S("Ogiltigt svar från server '127.0.0.1'")},
        {S("500"), S("Server '127.0.0.1' svarade med HTTP-status 500")},
        {S("slow"), S("Ingen förbindelse med server '127.0.0.1': tidsgränsen överskreds. ") + kRetry},
        {S("cut"), S("Svaret från server '127.0.0.1' bröts av innan det var komplett och har inte använts. ") + kRetry},
        {S("drip"), S("Ingen förbindelse med server '127.0.0.1': tidsgränsen överskreds. ") + kRetry},
        {S("huge"),
         S("Svaret från server '127.0.0.1' är större än 8 MB och har inte tagits emot. Kontakta kundsupport.")},
    };
    const QString error = S("message error: ") + errors.value(Mode());
    Settings().WriteInteger(S("WebService"), S("SendMethod"), 1);
    Settings().WriteInteger(S("WebService"), S("FetchMethod"), 1);
    const TToolResult r = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"),
        S("next"),
        S("edit 3 AverageYield 18,5"),
        S("kk"),
        S("answer no"),
        S("answer yes"),
        S("answer ok"),
        S("next"),
        S("close"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList out = r.OutLines();
    ASSERT_EQ(out.size(), 8) << r.out.toStdString();
    EXPECT_TRUE(out[3].startsWith(error + S("||Detta fel kan bero på att åtgärden tog för lång tid (")))
        << out[3].toStdString();
    EXPECT_TRUE(out[4].startsWith(S("question: "))) << out[4].toStdString(); // no "no data" after the error
    EXPECT_EQ(out.last(), error);
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(3)}));
    EXPECT_DOUBLE_EQ(saved.cdsData.Value(S("AverageYield")).AsFloat(), 18.5);
}

INSTANTIATE_TEST_SUITE_P(Misbehaving, BadServiceSession,
                         ::testing::Values("html", "500", "slow", "cut", "drip", "huge"));

} // namespace
