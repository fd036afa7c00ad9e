/*
 * Runs TWebApiFetch::FetchDirect against a fake HTTP server and checks what it reports, what it
 * puts in the import tables and what it asked for. The fixture fixes the date, fills in the
 * settings, scripts a login that gives a token and puts one row in each table. A test then scripts
 * the answers for departures, dry-offs and milkings and calls Fetch, which logs in first and asks
 * for the three in that order. A failing status or connection ends the fetch with a dialog and
 * leaves the tables alone, while a faulty record only costs that record. An expected dialog must
 * be scripted before Fetch.
 */
#include "dataset/csv.h"
#include "dataset/table.h"
#include "fake_http_server.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "web_api/web_api_fetch.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives a header line with the columns in the order asked for and then a line for each record, so
// a test can compare a whole table as one string. A field without a value shows as nothing between
// two commas.
QString TableCsv(const std::shared_ptr<TTable>& table, const QStringList& columns)
{
    TCursor cursor(table);
    return Csv::Write(cursor, columns);
}

// The direct fetch against a scripted web API: answers by path (without the query); a path not
// scripted answers 500.
class WebApiFetch : public ::testing::Test
{
protected:
    TTestEnvironment env;
    TScriptedUserPort port;
    QHash<QByteArray, TFakeHttpServer::TResponse> answers;
    // The lambda looks in the answers at the time of each request, so a test can replace them
    // between two fetches without a new server. The hash is declared before the server and
    // therefore outlives it.
    TFakeHttpServer server{[this](const TFakeHttpServer::TRequest& r) {
        return answers.value(r.target.split('?').first(), {500, ""});
    }};
    TGlobals globals;
    TImportTableSet tables = TImportTableSet::Create();
    bool testMode = false; // of the request

    void SetUp() override
    {
        // The import date DAIMPORT comes from this clock, which is why the expected rows can say
        // 2024-03-16.
        TClock::SetFixed(QDate(2024, 3, 16));
        // Ends in a slash here and has none in the transport test. Both must give an address with
        // a single slash before v1, or the scripted paths would not match.
        globals.BaseURI = server.BaseUrl() + u"/api/"_s;
        globals.UserId = u"anna"_s;
        globals.Password = u"Hemligt-730"_s;
        globals.ForNr = 7;
        globals.BesNr = 12345;
        globals.MilkTestDays = 5;
        answers.insert("/api/v1/Authenticate", {200, R"({"token":"t-1"})"});
        // One row in every table, which a fetch that fails must leave there.
        for (const auto& table : {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull}) {
            TCursor cursor(table);
            cursor.Append();
            // impHull gets its value in kdhull, the other three tables in IDLOPNR.
            cursor.Field(table == tables.impHull ? u"kdhull"_s : u"IDLOPNR"_s).SetFloat(99);
            cursor.Post();
        }
    }
    // The clock is shared by the whole process, and a date left fixed would reach the tests that
    // run after this one.
    void TearDown() override { TClock::Reset(); }
    // The number at the end of the path must equal globals.BesNr. With another number the lookup
    // misses and the fetch sees status 500 instead of the scripted answer.
    void Answer(const char* kind, int status, const QByteArray& body)
    {
        answers.insert("/api/v1/" + QByteArray(kind) + "/12345", {status, body});
    }
    // Makes a new TWebApiFetch each time, so a change a test makes to globals or testMode
    // beforehand takes effect and each fetch logs in anew. The request reaches 30 days back from
    // 15 March 2024.
    TWebApiFetchResult Fetch()
    {
        TWebApiFetch fetch(globals);
        return fetch.FetchDirect({QDate(2024, 3, 15), 30, false, testMode}, tables);
    }
    // Counting is enough, because the tests that use this script no records to import: a table
    // that had been emptied would count 0 and not the 1 from SetUp.
    bool TablesUntouched() const
    {
        return tables.impUtg->RecordCount() == 1 && tables.impSinSj->RecordCount() == 1
            && tables.impMlk->RecordCount() == 1 && tables.impHull->RecordCount() == 1;
    }
};

TEST_F(WebApiFetch, FillsTheTablesFromTheThreeAnswers)
{
    Answer("Departure", 200,
           R"([{"animalID":"SE-012345-0008-3","serialNumberInHerd":8,"date":"2024-03-01T00:00:00",)"
           R"("departureCode":2,"departureSubCauseCode1":21,"departureSubCauseCode2":null}])");
    // The second record lacks both its number and its date and is still imported, with those two
    // fields empty. A milking without a start time is treated more strictly and becomes a fault.
    Answer("DryOff", 200,
           R"([{"animalID":"SE-012345-0004-1","serialNumberInHerd":4,"dryingOffDate":"2024-02-20T00:00:00.000Z"},)"
           R"({"animalID":"SE-012345-0002-7","serialNumberInHerd":null,"dryingOffDate":null}])");
    Answer("Milking", 200,
           R"([{"animalId":"SE-012345-0001-1","serialNumberInHerd":1,"milkingStartTime":"2024-03-14T06:05:04.123Z",)"
           R"("milkingEndTime":"2024-03-14T06:12:34.000Z","milkingBoxNumber":2,"rackNumber":3,"bottlePosition":17,)"
           R"("milkingSuccess":null,"milkingMilkWeight":12.25},)"
           R"({"animalId":"SE-012345-0003-5","serialNumberInHerd":3,"milkingStartTime":"2024-03-14T23:59:30",)"
           R"("milkingEndTime":"2024-03-15T00:06:00","milkingBoxNumber":0,"rackNumber":null,"bottlePosition":null,)"
           R"("milkingSuccess":true,"milkingMilkWeight":9},)"
           R"({"animalId":"SE-012345-0005-2","milkingStartTime":"2024-03-15 07:00:00","milkingSuccess":false}])");

    const TWebApiFetchResult result = Fetch();

    EXPECT_TRUE(result.filled);
    EXPECT_TRUE(result.imported);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.message, QString());
    // A start that is no date-time makes a faulty record, never a milking without a day.
    EXPECT_EQ(result.memoLines,
              (QStringList{u"1 utgångar inlästa"_s, u"2 sinläggningar inlästa"_s,
                           u"2 individuella mjölkningar inlästa"_s, u"1 felaktig post"_s}));
    // The number in the line is the record's place in its answer, counted from 1. The space where
    // the T should be is enough to refuse the time, and as the record has no serial number the
    // parentheses hold only the animal.
    EXPECT_EQ(result.faultLines,
              QStringList{u"Mjölkning nr 3 (SE-012345-0005-2): \"milkingStartTime\" är ingen "
                          u"giltig tidpunkt: \"2024-03-15 07:00:00\""_s});
    EXPECT_EQ(TableCsv(tables.impUtg,
                       {u"KDHANDTYP"_s, u"IDFODID"_s, u"IDLOPNR"_s, u"DAIMPORT"_s, u"DAHAND"_s, u"KDUTGH"_s,
                        u"KDUTGB1"_s, u"KDUTGB2"_s, u"IDNUMMER"_s}),
              u"KDHANDTYP,IDFODID,IDLOPNR,DAIMPORT,DAHAND,KDUTGH,KDUTGB1,KDUTGB2,IDNUMMER\n"
              "3,SE-012345-0008-3,8,2024-03-16,2024-03-01,2,21,,\n"_s);
    EXPECT_EQ(TableCsv(tables.impSinSj, {u"KDHANDTYP"_s, u"IDFODID"_s, u"IDLOPNR"_s, u"DAIMPORT"_s, u"DAHAND"_s}),
              u"KDHANDTYP,IDFODID,IDLOPNR,DAIMPORT,DAHAND\n"
              "9,SE-012345-0004-1,4,2024-03-16,2024-02-20\n"
              "9,SE-012345-0002-7,,2024-03-16,\n"_s);
    // The duration is worked out from the full times and then cut to whole seconds: 06:05:04.123
    // to 06:12:34.000 is 7 min 29.877 s, written 000729. The second milking passes midnight,
    // 23:59:30 to 00:06:00, and gives 000630 on the day it started. A milkingSuccess of null
    // becomes 1 and true becomes 0, and box number 0 is stored as no value.
    EXPECT_EQ(
        TableCsv(tables.impMlk,
                 {u"KDHANDTYP"_s, u"IDFODID"_s, u"IDLOPNR"_s, u"DAIMPORT"_s, u"DAMJLKN"_s, u"TIMJLKN"_s, u"TIMLKDUR"_s,
                  u"IDUNITNR"_s, u"IDRACKNR"_s, u"IDPROVKPOS"_s, u"KDSTMJLKN"_s, u"VIMLK"_s, u"IDPROVKNR"_s}),
        u"KDHANDTYP,IDFODID,IDLOPNR,DAIMPORT,DAMJLKN,TIMJLKN,TIMLKDUR,IDUNITNR,IDRACKNR,IDPROVKPOS,KDSTMJLKN,"
        "VIMLK,IDPROVKNR\n"
        "13,SE-012345-0001-1,1,2024-03-16,2024-03-14,060504,000729,2,3,17,1,12.25,\n"
        "13,SE-012345-0003-5,3,2024-03-16,2024-03-14,235930,000630,,,,0,9,\n"_s);
    // None of the three answers fills this table, but a successful fetch still empties it of the
    // row from SetUp.
    EXPECT_EQ(tables.impHull->RecordCount(), 0);

    // Departures and dry-offs from the start of the days back, milkings from the first milking day.
    ASSERT_EQ(server.Requests().size(), 4);
    // 30 days back from 15 March 2024 is 14 February, as that February has 29 days. Request 0 is
    // the login, so the queries start at index 1.
    EXPECT_EQ(server.Requests()[1].target, "/api/v1/Departure/12345?startDate=2024-02-14&endDate=2024-03-15");
    EXPECT_EQ(server.Requests()[2].target, "/api/v1/DryOff/12345?startDate=2024-02-14&endDate=2024-03-15");
    EXPECT_EQ(server.Requests()[3].target, "/api/v1/Milking/12345?startDate=2024-03-06&endDate=2024-03-15");
    // The token from the login answer goes along as a header of the later query.
    EXPECT_EQ(server.Requests()[3].Header("PYXSECTOKEN"), "t-1");
}

// Status 204 with an empty body and status 200 with an empty list count the same. The fetch has
// succeeded, so filled is true and the old rows are gone, but imported stays false because no
// record came in.
TEST_F(WebApiFetch, NoRecordsGiveOneLineAndEmptyTables)
{
    Answer("Departure", 204, "");
    Answer("DryOff", 200, "[]");
    Answer("Milking", 204, "");
    const TWebApiFetchResult result = Fetch();
    EXPECT_TRUE(result.filled);
    EXPECT_FALSE(result.imported);
    EXPECT_EQ(result.memoLines, QStringList{u"Inga poster inlästa"_s});
    for (const auto& table : {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull})
        EXPECT_EQ(table->RecordCount(), 0) << table->Name().toStdString();
}

TEST_F(WebApiFetch, StatusMessagesLeaveTheTablesAsTheyWere)
{
    const struct
    {
        // The statuses stand in the order of the requests. A 0 marks a request that must not be
        // made, since the first failing status stops the fetch, and the last member counts the
        // requests made up to then. A 204 is accepted from a query but not from the login, which
        // has to deliver a token.
        int authenticate, departures, dryOffs, milkings;
        const char* message;
        int requests;
    } cases[] = {
        {401, 0, 0, 0, "Felaktig användaridentitet eller felaktigt lösenord!", 1},
        {200, 403, 0, 0, "Det saknas behörighet för besättning: 7-12345", 2},
        {200, 200, 400, 0, "Felaktig fråga till webb-service!", 3},
        {200, 204, 200, 404, "Webb-service: '%1/api/v1/Milking/12345' hittas inte!", 4},
        {200, 200, 500, 0, "Webb-service returnerade status: 500", 3},
        {204, 0, 0, 0, "Webb-service returnerade status: 204", 1},
    };
    for (const auto& c : cases) {
        answers.insert("/api/v1/Authenticate", {c.authenticate, R"({"token":"t-1"})"});
        Answer("Departure", c.departures, "[]");
        Answer("DryOff", c.dryOffs, "[]");
        // A body that is no JSON: the 404 must be told by its status, before anyone tries to parse
        // the page.
        Answer("Milking", c.milkings, "<html>Not found</html>");
        // The server's port is not known until it runs, so the address is put into the expected
        // text here.
        const QString message = QString::fromUtf8(c.message).replace(u"%1"_s, server.BaseUrl());
        port.Expect(message, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        // The server keeps its requests from one case to the next, so only the difference belongs
        // to this case.
        const qsizetype before = server.Requests().size();
        const TWebApiFetchResult result = Fetch();
        EXPECT_EQ(result.message, message);
        EXPECT_FALSE(result.filled);
        EXPECT_FALSE(result.imported);
        EXPECT_TRUE(result.memoLines.isEmpty());
        EXPECT_EQ(server.Requests().size() - before, c.requests) << c.message;
        EXPECT_TRUE(TablesUntouched()) << c.message;
    }
}

// Calls the text function directly, without any request. Here 204 gives an empty text like 200, so
// the message for a login answered with 204 in the test above is not a plain result of this
// function. The two numbers are used only in the 403 text and the address only in the 404 text.
TEST_F(WebApiFetch, StatusMessageTexts)
{
    const std::pair<int, const char*> cases[] = {
        {200, ""},
        {204, ""},
        {0, "Webb-service returnerade ingen status!"},
        {400, "Felaktig fråga till webb-service!"},
        {401, "Felaktig användaridentitet eller felaktigt lösenord!"},
        {403, "Det saknas behörighet för besättning: 7-12345"},
        {404, "Webb-service: 'https://h/api/v1/Authenticate' hittas inte!"},
        {503, "Webb-service returnerade status: 503"},
    };
    for (const auto& [status, message] : cases)
        EXPECT_EQ(TWebApiFetch::StatusMessage(status, 7, 12345, u"https://h/api/v1/Authenticate"_s),
                  QString::fromUtf8(message));
}

TEST_F(WebApiFetch, TransportErrorsAreShownAndChangeNothing)
{
    Answer("Departure", 200, "[]");
    // A server that is down: the message names it.
    globals.BaseURI = u"http://127.0.0.1:1/api"_s;
    // The end of the message is the network stack's own description and can differ between
    // systems. It is therefore taken from a call made directly to the proxy, and only the fixed
    // beginning is spelled out. If that call raised nothing, expected would stay empty and the
    // assertion would stop the test.
    QString expected;
    try {
        CoApiProxyService().Post(globals.BaseURI, u"v1/Authenticate"_s, nullptr, nullptr, QString());
    } catch (const EApiProxyError& e) {
        expected = e.Message();
    }
    ASSERT_TRUE(expected.startsWith(u"Ingen förbindelse med webb-service 'http://127.0.0.1:1/api/v1/Authenticate': "_s))
        << expected.toStdString();
    port.Expect(expected, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    const TWebApiFetchResult result = Fetch();
    EXPECT_EQ(result.message, expected);
    EXPECT_FALSE(result.filled);
    EXPECT_TRUE(TablesUntouched());
}

TEST_F(WebApiFetch, AMalformedRecordIsLeftOutAndNamedAndTheOthersAreImported)
{
    // Good milkings around each malformed one; each of these cases is a record of its own.
    const auto milking = [](int serial, const QString& member, const QString& value) {
        QString record = u"{\"animalId\":\"SE-%1\",\"serialNumberInHerd\":%1,"
                         "\"milkingStartTime\":\"2024-03-14T06:05:04Z\",\"milkingMilkWeight\":10}"_s.arg(serial);
        // Swaps the value of a member the record already has; the pattern takes the old value up
        // to the next comma or closing brace. A member the template lacks, such as
        // milkingBoxNumber, is not found and is added before the final brace by the next step
        // instead.
        if (!member.isEmpty())
            record.replace(QRegularExpression(u"\"%1\":[^,}]*"_s.arg(member)), u"\"%1\":%2"_s.arg(member, value));
        if (!member.isEmpty() && !record.contains(u'"' + member + u'"'))
            record.insert(record.size() - 1, u",\"%1\":%2"_s.arg(member, value));
        return record;
    };
    const struct
    {
        const char* member;
        const char* value;
        // Holds the fault line from the parentheses on; the kind and the record number in front of
        // it depend on the position and are added in the loop.
        const char* fault; // empty: imported
    } cases[] = {
        {"serialNumberInHerd", R"("12.0")", R"((SE-1, löpnummer 12.0): "serialNumberInHerd" är inget heltal: "12.0")"},
        {"serialNumberInHerd", R"("")", R"((SE-2, löpnummer ): "serialNumberInHerd" är inget heltal: "")"},
        {"serialNumberInHerd", "1e12",
         R"((SE-3, löpnummer 1000000000000): "serialNumberInHerd" är inget heltal: 1000000000000)"},
        {"serialNumberInHerd", "{}", R"((SE-4): "serialNumberInHerd" är inget heltal: {})"},
        {"serialNumberInHerd", "12.5", R"((SE-5, löpnummer 12.5): "serialNumberInHerd" är inget heltal: 12.5)"},
        {"milkingMilkWeight", R"("12,5")", R"((SE-6, löpnummer 6): "milkingMilkWeight" är inget tal: "12,5")"},
        {"milkingMilkWeight", "[1]", R"((SE-7, löpnummer 7): "milkingMilkWeight" är inget tal: [1])"},
        {"milkingBoxNumber", "1e12", R"((SE-8, löpnummer 8): "milkingBoxNumber" är inget heltal: 1000000000000)"},
        {"milkingStartTime", R"("2024-02-30T06:00:00")",
         R"((SE-9, löpnummer 9): "milkingStartTime" är ingen giltig tidpunkt: "2024-02-30T06:00:00")"},
        {"milkingStartTime", "20240314",
         R"((SE-10, löpnummer 10): "milkingStartTime" är ingen giltig tidpunkt: 20240314)"},
        {"milkingStartTime", "null", R"((SE-11, löpnummer 11): "milkingStartTime" saknas: null)"},
        {"milkingEndTime", R"("2024-03-14")",
         R"((SE-12, löpnummer 12): "milkingEndTime" är ingen giltig tidpunkt: "2024-03-14")"},
        {"animalId", "{}", R"((löpnummer 13): "animalId" är ingen text: {})"},
        {"milkingSuccess", "{}", R"((SE-14, löpnummer 14): "milkingSuccess" är inget sanningsvärde: {})"},
        {"milkingBoxNumber", R"("2,0")", R"((SE-15, löpnummer 15): "milkingBoxNumber" är inget heltal: "2,0")"},
        // Readable shapes.
        {"serialNumberInHerd", R"("16")", ""},
        {"serialNumberInHerd", "17.0", ""},
        {"milkingStartTime", R"("2024-03-14T06:05:04.1234567+01:00")", ""},
        {"milkingMilkWeight", R"("12.5")", ""},
    };
    QStringList records;
    QStringList faults;
    // The good records count from 100, which keeps them apart from the malformed ones, whose
    // serial is the case's place in the table, from 1 to 19.
    int serial = 100;
    for (const auto& c : cases) {
        records << milking(serial++, QString(), QString());
        records << milking(static_cast<int>(&c - cases) + 1, QString::fromLatin1(c.member), QString::fromUtf8(c.value));
        // Two records are added per case, so the malformed one of case n has number 2n: the first
        // fault names record 2, the fifteenth record 30.
        if (*c.fault)
            faults << u"Mjölkning nr %1 %2"_s.arg(records.size()).arg(QString::fromUtf8(c.fault));
    }
    // Entries that are no objects have no animal or serial to name, so the line shows the entry
    // itself. They are records 39 and 40.
    records << u"null"_s << u"7"_s;
    faults << u"Mjölkning nr %1: posten är inget objekt utan null"_s.arg(records.size() - 1)
           << u"Mjölkning nr %1: posten är inget objekt utan 7"_s.arg(records.size());
    Answer("Departure", 200, R"([{"animalID":"SE-8","serialNumberInHerd":"x8"}])");
    Answer("DryOff", 204, "");
    Answer("Milking", 200, (u'[' + records.join(u',') + u']').toUtf8());

    const TWebApiFetchResult result = Fetch();

    ASSERT_TRUE(result.filled) << result.message.toStdString();
    EXPECT_TRUE(result.imported);
    // The departures are read before the milkings, so their fault comes first in the list although
    // it is added last here.
    faults.prepend(uR"(Utgång nr 1 (SE-8, löpnummer x8): "serialNumberInHerd" är inget heltal: "x8")"_s);
    EXPECT_EQ(result.faultLines, faults);
    // One good record for each of the 19 cases plus the 4 readable shapes at the end of the table
    // gives 23.
    const int good = static_cast<int>(std::size(cases)) + 4;
    EXPECT_EQ(result.milkings, good);
    EXPECT_EQ(tables.impMlk->RecordCount(), good);
    EXPECT_EQ(tables.impUtg->RecordCount(), 0);
    // A kind with nothing imported gets no line, so the departures are missing here. The faults
    // are 15 from the table, 2 entries that are no objects and 1 departure, 18 in all, and the
    // word takes its plural form.
    EXPECT_EQ(result.memoLines,
              (QStringList{QString::number(good) + u" individuella mjölkningar inlästa"_s,
                           QString::number(faults.size()) + u" felaktiga poster"_s}));
    // Every milking imported has its day and time.
    TCursor cursor(tables.impMlk);
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        EXPECT_EQ(cursor.Field(u"DAMJLKN"_s).AsDate(), QDate(2024, 3, 14));
        // Among these are times written with Z and one with +01:00, and all of them give 060504:
        // the clock time is kept as written, not converted, and the fraction is dropped.
        EXPECT_EQ(cursor.Field(u"TIMJLKN"_s).AsString(), u"060504"_s);
    }
}

TEST_F(WebApiFetch, TestModeWritesTheBodiesAndTablesButNeverThePassword)
{
    // Must be set before Fetch, which passes it on in the request.
    testMode = true;
    Answer("Departure", 200, R"([{"animalID":"SE-012345-0008-3","serialNumberInHerd":8}])");
    Answer("DryOff", 204, "");
    Answer("Milking", 200, "[]");
    EXPECT_TRUE(Fetch().filled);
    const QDir folder(env.DataFolder());
    // The body is written as it was received, followed by CR LF. An answer with status 204 has no
    // body and is written as null, which keeps it apart from an empty list.
    EXPECT_EQ(TTestEnvironment::ReadFile(folder.filePath(u"json_utg.txt"_s)),
              R"([{"animalID":"SE-012345-0008-3","serialNumberInHerd":8}])"
              "\r\n");
    EXPECT_EQ(TTestEnvironment::ReadFile(folder.filePath(u"json_sinsj.txt"_s)), "null\r\n");
    EXPECT_EQ(TTestEnvironment::ReadFile(folder.filePath(u"json_mjolk.txt"_s)), "[]\r\n");
    for (const char* name : {"json_utg.xml", "json_sinsj.xml", "json_mjolk.xml"})
        EXPECT_TRUE(folder.exists(QString::fromLatin1(name))) << name;
    // Searches every file left in the data folder and not just the six named above, and looks for
    // the first part of the password, so a shortened copy would be found too.
    for (const QString& name : folder.entryList(QDir::Files))
        EXPECT_FALSE(TTestEnvironment::ReadFile(folder.filePath(name)).contains("Hemligt")) << name.toStdString();
}

} // namespace
