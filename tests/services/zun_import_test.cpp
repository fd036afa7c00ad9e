/*
 * Builds answer files of fixed-position records, has them read into cdsImpKk, and checks the rows,
 * the result flags and the message shown. Helpers place the texts by position, and the fixture
 * writes the records to a scratch file and turns the table back into sorted CSV lines. The later
 * tests add the counting per category and the whole Start path, which gets the file, reads it and
 * counts. A message that a reading will show must be queued on the port first, and each reading
 * replaces the rows of the one before.
 */
#include "dataset/csv.h"
#include "platform/clock.h"
#include "register/milking_tables.h"
#include "services/zun_import.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A record of the answer file: the type in positions 1-3, the texts at their positions (1-based),
// blanks between.
QByteArray Record(const char* type, std::initializer_list<std::pair<int, const char*>> fields, int length = 200)
{
    // The line has its full length from the start, so a field that is left out reads as blanks.
    QByteArray line(length, ' ');
    line.replace(0, 3, type);
    // Positions count from 1 and the array from 0: "0012" at position 12 fills indexes 11 to 14.
    // As many bytes are replaced as are put in, so later fields do not move. A field must end
    // within the length.
    for (const auto& [position, text] : fields)
        line.replace(position - 1, static_cast<qsizetype>(qstrlen(text)), text);
    return line;
}

// A cow: number, calving date, lactation, KDAVKAST, drying-off date, KDDIVMAS, KDDIV2, departed.
QByteArray Cow(const char* cow, const char* calved, const char* lactation, const char* avkast, const char* dried,
               const char* divmas, const char* div2 = "  ", bool left = false)
{
    // The cow number stands at position 12 here, but at 13 in the "007" and "009" records used
    // below. Dates are eight digits; zeros mean no date.
    return Record("010",
                  {{12, cow},
                   {21, calved},
                   {29, lactation},
                   {70, avkast},
                   {99, dried},
                   {119, divmas},
                   {123, div2},
                   {194, left ? "U" : "N"}});
}

// A header that can be read. The test of an unreadable one has the same fields with zeros for the
// date.
const QByteArray kHeader = Record("012", {{4, "07012345"}, {16, "2401"}, {20, "20240131"}});
const QString kFault = u"Fel vid inläsning av kokontrolldata!"_s;

class ZunImportTest : public ::testing::Test
{
protected:
    // Each call writes to the same path, so a test can read several answers one after the other.
    // Every line ends with CR LF, the last one too.
    QString WriteAnswer(const QList<QByteArray>& lines) const
    {
        return env.WriteFile(QDir(env.Root()).filePath(u"b86ca2.dat"_s), lines.join("\r\n") + "\r\n");
    }
    // The rows of cdsImpKk in IDBONR order as CSV lines without the header.
    QStringList Rows()
    {
        TCursor kk(tm.cdsImpKk.TablePtr());
        // Sorted by cow number, so the expected rows do not depend on the order in the file.
        kk.SetIndexFieldNames(u"IDBONR"_s);
        QStringList lines = Csv::Write(kk).split(u'\n', Qt::SkipEmptyParts);
        // The header line is there even for an empty table, which then gives an empty list.
        lines.removeFirst();
        return lines;
    }

    TTestEnvironment env;
    TScriptedUserPort port;
    TTestMilking tm;
};

} // namespace

TEST(ZunImportRequest, RecordOfThe31stOfJanuary2024)
{
    const QString record = TZunImport::RequestRecord(7, 12345, QDate(2024, 1, 31));
    // Fatal, because the positions below have no meaning in a record of another length.
    ASSERT_EQ(record.size(), 133);
    // The fields in their order: positions 1-3, 4-5, 6-11, 12, 13-14, 15-22, 23-28, 29, 30-37, 38,
    // 39-46, 47, 48-55, 56, 57-64, 65-73, 74, 75-82, 83-124, 125-132, 133.
    const QStringList fields = {
        u"101"_s,          u"07"_s,       u"012345"_s,   u"2"_s,         u"00"_s,       u"00000000"_s,
        u"113010"_s,       u"1"_s,        u"20240131"_s, u"1"_s,         u"19250224"_s, u"1"_s,
        u"20240131"_s,     u"1"_s,        u"20240131"_s, u"000000000"_s, u"2"_s,        u"20231102"_s,
        QString(42, u'0'), u"11111000"_s, u"2"_s};
    // Numbers are filled with zeros on the left: 7 becomes "07" and 12345 becomes "012345". Two
    // dates are derived from the test date: 20231102 is 90 days before it, and 19250224 is 36135
    // days before it, which is 99 times 365.
    EXPECT_EQ(record, fields.join(QString()));
    // mid counts from 0, so mid(29, 8) is positions 30-37. The checks of single dates show at once
    // which field is wrong when the long comparison fails.
    EXPECT_EQ(record.mid(29, 8), u"20240131"_s);
    EXPECT_EQ(record.mid(38, 8), u"19250224"_s);
    EXPECT_EQ(record.mid(47, 8), u"20240131"_s);
    EXPECT_EQ(record.mid(56, 8), u"20240131"_s);
    EXPECT_EQ(record.mid(74, 8), u"20231102"_s);
}

TEST_F(ZunImportTest, AnswerFiles)
{
    struct TCase
    {
        const char* name;
        QList<QByteArray> lines;
        // True needs a readable header and no fault; a header without cows is enough.
        bool fetched;
        bool fault; // "Fel vid inläsning av kokontrolldata!" shown
        // Columns: number, calving date, lactation, KDAVKAST, drying-off date, KDDIVMAS, KDDIV2,
        // departed as 1 or 0, category, departure date. An unreadable or missing date in a cow
        // record becomes 1899-12-31, while a blank code stays empty.
        QStringList rows;
    };
    // A fault ends the reading but keeps the rows before it: of cows 15, 16 and 17, with "0A" as
    // the lactation of 16, only 15 remains. A departure before its cow is passed over without a
    // fault, but one without a date is a fault. Records with no header among them give false and
    // no message.
    const TCase cases[] = {
        {"header only", {kHeader}, true, false, {}},
        {"a cow, its category and departure",
         {kHeader, Cow("0012", "20230805", "02", "05", "20230601", "01", " 2"),
          Record("007", {{13, "0012"}, {39, "3"}}), Record("009", {{13, "0012"}, {27, "20240210"}})},
         true,
         false,
         {u"12,2023-08-05,2,5,2023-06-01,1,2,0,3,2024-02-10"_s}},
        {"missing dates and blank codes",
         {kHeader, Cow("0013", "00000000", "01", "  ", "2023XX01", "  ", "  ", true)},
         true,
         false,
         {u"13,1899-12-31,1,,1899-12-31,,,1,,"_s}},
        {"departure before its cow",
         {kHeader, Record("009", {{13, "0014"}, {27, "20240110"}}),
          Cow("0014", "20230805", "03", "05", "00000000", "01")},
         true,
         false,
         {u"14,2023-08-05,3,5,1899-12-31,1,,0,,"_s}},
        {"letters in the lactation",
         {kHeader, Cow("0015", "20230805", "03", "05", "00000000", "01"),
          Cow("0016", "20230805", "0A", "05", "00000000", "01"), Cow("0017", "20230805", "03", "05", "00000000", "01")},
         false,
         true,
         {u"15,2023-08-05,3,5,1899-12-31,1,,0,,"_s}},
        {"letters in a code", {kHeader, Cow("0018", "20230805", "03", "X5", "00000000", "01")}, false, true, {}},
        {"other record types are skipped", {kHeader, Record("011", {}), Record("999", {}), "", "abc"}, true, false, {}},
        {"other record types only", {Record("011", {}), Record("999", {})}, false, false, {}},
        {"unreadable header", {Record("012", {{4, "07012345"}, {16, "2401"}, {20, "00000000"}})}, false, true, {}},
        {"departure without a date",
         {kHeader, Cow("0019", "20230805", "03", "05", "00000000", "01"),
          Record("009", {{13, "0019"}, {27, "00000000"}})},
         false,
         true,
         {u"19,2023-08-05,3,5,1899-12-31,1,,0,,"_s}},
        {"category that is no digit",
         {kHeader, Cow("0020", "20230805", "03", "05", "00000000", "01"), Record("007", {{13, "0020"}, {39, "x"}})},
         false,
         true,
         {u"20,2023-08-05,3,5,1899-12-31,1,,0,,"_s}},
        {"a short last line",
         {kHeader, Record("010", {{12, "0021"}, {29, "01"}}, 40)},
         true,
         false,
         {u"21,1899-12-31,1,,1899-12-31,,,0,,"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            port.Expect(kFault, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        // The table is shared by all cases, so each reading also has to remove the rows of the
        // case before.
        TZunImport import(tm);
        EXPECT_EQ(import.ReadAnswerFile(WriteAnswer(c.lines)), c.fetched);
        EXPECT_EQ(import.DataFetched(), c.fetched);
        EXPECT_EQ(import.ReadingFailed(), c.fault);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

TEST_F(ZunImportTest, UnreadableFileLeavesTheTableEmpty)
{
    TZunImport import(tm);
    // Fills the table first, so that its emptiness below comes from the failed reading.
    ASSERT_TRUE(import.ReadAnswerFile(WriteAnswer({kHeader, Cow("0012", "20230805", "02", "05", "20230601", "01")})));
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_FALSE(import.ReadAnswerFile(QDir(env.Root()).filePath(u"missing.dat"_s)));
    EXPECT_FALSE(import.DataFetched());
    EXPECT_EQ(Rows(), QStringList());
}

TEST_F(ZunImportTest, CountsPerCategory)
{
    // Test date 2024-01-31, R = 2024-01-27. Cow 1: a heifer that calved on R (category 1 and 2); cow 2:
    // calved 00000000 (not counted as an animal); cow 3: a nurse cow; cow 4: KDHKAT 2 (in no category).
    TZunImport import(tm);
    ASSERT_TRUE(import.ReadAnswerFile(WriteAnswer(
        {kHeader, Cow("0001", "20240127", "01", "05", "00000000", "01"), Record("007", {{13, "0001"}, {39, "1"}}),
         Cow("0002", "00000000", "01", "05", "00000000", "01"), Record("007", {{13, "0002"}, {39, "1"}}),
         Cow("0003", "20230105", "04", "05", "00000000", "04"), Record("007", {{13, "0003"}, {39, "3"}}),
         Cow("0004", "20240101", "02", "05", "00000000", "01"), Record("007", {{13, "0004"}, {39, "2"}})})));
    // Of the four cows, one appears as a newly calved heifer and one as a nurse cow. Cows 2 and 4
    // add to none of the category lines.
    EXPECT_EQ(import.ImportCountLines(QDate(2024, 1, 31)),
              (QStringList{u"Totalt antal djur: 2"_s, u"Antal nykalvade kvigor: 1"_s, u"Antal nykalvade kor: 0"_s,
                           u"Antal övriga lakterande kor: 0"_s, u"Antal sinlagda kor: 0"_s,
                           u"Antal sinlagda kor som saknar sindatum: 0"_s, u"Antal kor som inte får provmjölkas: 0"_s,
                           u"Antal amkor: 1"_s}));
    // A header-only answer counts nothing.
    ASSERT_TRUE(import.ReadAnswerFile(WriteAnswer({kHeader})));
    // The counts of the four cows must not linger when the new answer has none.
    for (const QString& line : import.ImportCountLines(QDate(2024, 1, 31)))
        EXPECT_TRUE(line.endsWith(u": 0"_s)) << line.toStdString();
}

TEST_F(ZunImportTest, StartReadsTheFetchedOrTheChosenAnswer)
{
    const QString noData = u"Det finns ingen data att hämta!"_s;
    const QByteArray answer = kHeader + "\r\n" + Cow("0012", "20230805", "02", "05", "20230601", "01") + "\r\n"
        + Record("007", {{13, "0012"}, {39, "1"}}) + "\r\n";
    TZunImport import(tm);

    // Direct: the service's answer lands in the data folder.
    const auto fetch = [&] {
        // Start reads this file after the call returns, so the answer must be in place by then.
        env.WriteFile(QDir(env.DataFolder()).filePath(u"b86ca2.dat"_s), answer);
        return true;
    };
    EXPECT_TRUE(import.Start(TZunImport::MethodDirect, env.DataFolder(), fetch, QDate(2024, 1, 31)));
    EXPECT_EQ(import.CountLines().size(), 8);
    EXPECT_EQ(import.CountLines().first(), u"Totalt antal djur: 1"_s);

    // A failed fetch (which has told its error: no "no data" after it), a cancelled choice and a
    // file that is not there read nothing.
    EXPECT_FALSE(import.Start(
        TZunImport::MethodDirect, env.DataFolder(), [] { return false; }, QDate()));
    // An empty path is what a cancelled file dialog returns.
    port.AnswerOpenFile(QString());
    port.Expect(noData, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(import.Start(TZunImport::MethodChoosePath, env.DataFolder(), {}, QDate()));
    const QString missing = QDir(env.Root()).filePath(u"missing.dat"_s);
    port.AnswerOpenFile(missing);
    // Two messages in this order: first the file that was not found, then that there is nothing to
    // fetch.
    port.Expect(u"Hittar inte filen:\r"_s + missing, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    port.Expect(noData, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(import.Start(TZunImport::MethodChoosePath, env.DataFolder(), {}, QDate()));

    // A chosen answer that has a fault: the message, the cows before it, and no data fetched.
    port.AnswerOpenFile(WriteAnswer({kHeader, Cow("0015", "20230805", "03", "05", "00000000", "01"),
                                     Cow("0016", "20230805", "0A", "05", "00000000", "01")}));
    port.Expect(kFault, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(import.Start(TZunImport::MethodChoosePath, env.DataFolder(), {}, QDate(2024, 1, 31)));
    // Cow 15 came before the fault and stays in the table, although Start returned false.
    EXPECT_EQ(Rows().size(), 1);
}
