/*
 * Checks the tool's JSON rewriting and its import from a web API that a simulator process plays.
 * In the fixture, UseWebApi writes the address and herd to the settings file and stores the
 * credentials; Fetch then runs the import, which depends on both, so UseWebApi has to come first.
 * The printed result is a few count lines followed by three tables, each with a name line, a
 * header and its rows. Calling UseWebApi again points later fetches at another address, herd or
 * password.
 */
#include "sim_process.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDir>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DravikToolJson, WritesBackCompactlyOrFails)
{
    TTestEnvironment env;
    const struct
    {
        const char* text;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {"\xEF\xBB\xBF{ \"a\" : [1, 2,], \"b\":\"\xC3\xA5/\\u20AC\", \"c\": NULL }", 0,
         R"({"a":[1,2],"b":"\u00e5\/\u20ac","c":null})", ""},
        {R"({"httpStatus":404,"Body":<html>})", 0, R"({"httpStatus":404})", ""},
        {"[1,,2]", 1, "", R"(<TJsonValue>"" parse error: )"},
        {R"({"a":1:2})", 1, "", R"(<TJsonPair>"" parse error: "a":1:2)"},
        {"", 1, "", R"(<TJson>"" parse error: )"},
    };
    for (const auto& c : cases) {
        const QString file = env.WriteFile(u"doc.json"_s, c.text);
        const TToolResult r = RunTool({u"json"_s, file});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.text;
        EXPECT_EQ(r.out.trimmed(), QString::fromUtf8(c.out)) << c.text;
        // The expected text is trimmed as well, because some messages end in a blank after the
        // colon.
        EXPECT_EQ(r.err.trimmed(), QString::fromUtf8(c.err).trimmed()) << c.text;
    }
    EXPECT_EQ(RunTool({u"json"_s}).exitCode, 2);
    // A file that cannot be read is a failure, 1, whereas the missing argument above is a usage
    // error, 2.
    EXPECT_EQ(RunTool({u"json"_s, env.Root() + u"/missing.json"_s}).exitCode, 1);
}

const QByteArray kPassword = "Hemligt-15";

// webapi-fetch against the simulator's web API, dated from 2024-03-15 and serving herd 12345.
class DravikToolWebApi : public ::testing::Test
{
protected:
    // Takes the password from m_password, so a test that wants another one must set it before the
    // call. A failed ASSERT leaves only this helper, and the calling test goes on.
    void UseWebApi(const QString& baseUri, int besNr = 12345) const
    {
        env.WriteFile(DataPath(u"Dravik.ini"_s),
                      "[Settings]\r\nForNr=7\r\nBesNr=" + QByteArray::number(besNr)
                          + "\r\n[WebApiTestMilking]\r\nBaseURI=" + baseUri.toUtf8() + "\r\n");
        const TToolResult r = RunTool({u"credentials"_s, u"--user"_s, u"anna"_s}, m_password + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }
    // With 30 days back, the test date 2024-03-15 gives a range that begins on 2024-02-14. The
    // password checks sit here so that every fetch is covered, the failing ones included.
    TToolResult Fetch(const char* testDate) const
    {
        const TToolResult r = RunTool(
            {u"webapi-fetch"_s, u"--test-date"_s, QString::fromLatin1(testDate), u"--days-back"_s, u"30"_s});
        EXPECT_FALSE(r.out.contains(QString::fromLatin1(kPassword)));
        EXPECT_FALSE(r.err.contains(QString::fromLatin1(kPassword)));
        return r;
    }

    TTestEnvironment env;
    // Declared after env, so it is destroyed first and the environment outlives the simulator. The
    // fixed date keeps the herd's data the same on whatever day the tests run.
    TSimulator sim{{u"--user"_s, u"anna:"_s + QString::fromLatin1(kPassword), u"--herd"_s, u"12345"_s, u"--today"_s,
                    u"2024-03-15"_s}};
    QByteArray m_password = kPassword;
};

TEST_F(DravikToolWebApi, FetchesTheDemoHerd)
{
    ASSERT_TRUE(sim.WebApiUrl().startsWith(u"http://127.0.0.1:"_s)) << sim.WebApiUrl().toStdString();
    UseWebApi(sim.WebApiUrl());
    const TToolResult r = Fetch("2024-03-15");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.OutLines();
    // Milkings from 2024-03-06: cows 1, 2, 3 and 9 on ten days, cow 6 (calved yesterday) on one.
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{u"1 utgångar inlästa"_s, u"1 sinläggningar inlästa"_s,
                           u"123 individuella mjölkningar inlästa"_s}));
    // The rows carry the real date of the run, not the simulator's date, so the expected text is
    // built with it.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Guards the indexing up to lines[8] below, which must not go past the end of the list.
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[3], u"cdsImpUtg"_s);
    EXPECT_EQ(lines[5], u",3,SE-012345-0008-3,8,%1,2024-02-24,,,,2,21,,"_s.arg(today));
    EXPECT_EQ(lines[6], u"cdsImpSinSj"_s);
    EXPECT_EQ(lines[8], u",9,SE-012345-0004-9,4,%1,2024-02-14,,,,,"_s.arg(today)); // the first day of the range
    EXPECT_EQ(lines.indexOf(u"cdsImpMlk"_s), 9);
    // Eleven lines come before the milkings: three counts, two tables of name, header and one row,
    // then the name and header of cdsImpMlk.
    EXPECT_EQ(lines.size(), 11 + 123);
    // Cow 9's sampled milking of the test day, whose robot does not report completeness.
    EXPECT_TRUE(lines.contains(u"%1,2024-03-15,,,SE-012345-0009-4,9,,,2,1,3,13,1,050357,000717,7.5"_s.arg(today)))
        << r.out.toStdString();
}

// The same herd with eight malformed milkings among the others and the times of two cows in other
// ISO 8601 shapes: the malformed ones are left out and named, the rest is as without them.
TEST_F(DravikToolWebApi, MalformedRecordsAreLeftOutAndTheRestIsImported)
{
    UseWebApi(sim.WebApiUrl());
    // The reference result from the well-behaved simulator, which keeps running beside the second
    // one.
    const TToolResult expected = Fetch("2024-03-15");
    ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
    TSimulator malformed{{u"--user"_s, u"anna:"_s + QString::fromLatin1(kPassword), u"--herd"_s, u"12345"_s,
                          u"--today"_s, u"2024-03-15"_s, u"--misbehave"_s, u"records"_s}};
    UseWebApi(malformed.WebApiUrl());
    const TToolResult r = Fetch("2024-03-15");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = r.OutLines();
    // The malformed records get a count line of their own and are not included in the 123.
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{u"1 utgångar inlästa"_s, u"1 sinläggningar inlästa"_s,
                           u"123 individuella mjölkningar inlästa"_s, u"8 felaktiga poster"_s}));
    // Without that extra line the output must equal the reference line by line, which also proves
    // the other time shapes are read alike.
    lines.removeAt(3);
    EXPECT_EQ(lines, expected.OutLines());
    const QStringList faults = r.err.split(u'\n', Qt::SkipEmptyParts);
    // The malformed records follow the first milking, of cow 1.
    const auto line = [](int nr, const char* serial, const char* reason) -> QString {
        // An empty serial leaves just the blank after "löpnummer", as for number 4.
        return u"Fellista: Mjölkning nr "_s + QString::number(nr) + u" (SE-012345-0001-6, löpnummer "_s
            + QString::fromUtf8(serial) + u"): "_s + QString::fromUtf8(reason);
    };
    // Numbers count the records as received: the good first milking is 1, so the eight malformed
    // ones are 2 to 9. Number 3 is null and has no cow to name, hence its different wording. Texts
    // are quoted in the reason and numbers are not; 1000000000000 is refused although it has only
    // digits, as it exceeds a 32-bit integer.
    EXPECT_EQ(faults,
              (QStringList{
                  line(2, "12.0", R"("serialNumberInHerd" är inget heltal: "12.0")"),
                  u"Fellista: Mjölkning nr 3: posten är inget objekt utan null"_s,
                  line(4, "", R"("serialNumberInHerd" är inget heltal: "")"),
                  line(5, "1000000000000", R"("serialNumberInHerd" är inget heltal: 1000000000000)"),
                  line(6, "1", R"("milkingMilkWeight" är inget tal: "12,5")"),
                  line(7, "1", R"("milkingStartTime" är ingen giltig tidpunkt: "2024-02-30T05:00:00")"),
                  line(8, "1", R"("milkingStartTime" är ingen giltig tidpunkt: 20240314)"),
                  line(9, "1", R"("milkingBoxNumber" är inget heltal: {"number":1})"),
              }))
        << r.err.toStdString();
}

TEST_F(DravikToolWebApi, NoRecordsAreNoFailure)
{
    UseWebApi(sim.WebApiUrl());
    const TToolResult r = Fetch("2000-01-01");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines().value(0), u"Inga poster inlästa"_s);
    EXPECT_EQ(r.OutLines().size(), 7); // the memo line, then three names and header rows
}

TEST_F(DravikToolWebApi, StatusMessagesAndTransportErrorsFail)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // The system picked a free port; it has to be read before close(), after which serverPort()
    // returns 0. With the listener gone, connecting to it fails.
    const QString down = u"http://127.0.0.1:%1/webapi"_s.arg(closed.serverPort());
    closed.close();
    const struct
    {
        QString baseUri;
        int besNr;
        QByteArray password;
        QString err;
    } cases[] = {
        {sim.WebApiUrl(), 12345, "Fel-losen", u"Felaktig användaridentitet eller felaktigt lösenord!"_s},
        {sim.WebApiUrl(), 54321, kPassword, u"Det saknas behörighet för besättning: 7-54321"_s},
        {sim.WebApiUrl() + u"/nowhere"_s, 12345, kPassword,
         u"Webb-service: '%1/nowhere/v1/Authenticate' hittas inte!"_s.arg(sim.WebApiUrl())},
        {down, 12345, kPassword, u"Ingen förbindelse med webb-service '%1/v1/Authenticate': "_s.arg(down)},
    };
    // The password is set before UseWebApi, which stores it anew in each round. The cases are a
    // wrong password, a herd without permission, an unknown path and an address where nothing
    // listens.
    for (const auto& c : cases) {
        m_password = c.password;
        UseWebApi(c.baseUri, c.besNr);
        const TToolResult r = Fetch("2024-03-15");
        EXPECT_EQ(r.exitCode, 1) << c.err.toStdString();
        // Compares only the beginning, since the connection message continues after its colon.
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
    }
    EXPECT_EQ(RunTool({u"webapi-fetch"_s, u"--days-back"_s, u"30"_s}).exitCode, 2);
    // 30 February does not exist, so the date is refused as a usage error.
    EXPECT_EQ(RunTool({u"webapi-fetch"_s, u"--test-date"_s, u"2024-02-30"_s}).exitCode, 2);
}

} // namespace
