/*
 * Checks the tool's list commands from the outside: a table goes in as CSV or as a saved data
 * packet, and the printed lines, error text and exit code are compared. Most tests write a CSV
 * file, turn it into list.xml with list-import and then read that file with list-export, filter or
 * summary, so a fault in the import shows up in the later steps too. The fixture gives each test
 * its own folder. Exit code 1 stands for input the tool refuses or cannot read, and 2 for a wrong
 * command line.
 */
#include "dataset/data_packet.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The 23 columns in export order, whatever the order in the imported CSV. Tests that pick cells by
// number rely on it: CowId is column 0 and LastId column 16.
const QString kHeader =
    u"CowId,StartDate,StartTime,Duration,MilkingUnit,Rack,Position,Yield,AverageYield,MilkingStatus,"
    "Milkings,BarCode,Code1,Code1Date,Code2,Notes,LastId,Info,EndTime,TooManyMilkings,Reclamed,Empty,"
    "Imported"_s;

class DravikToolList : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return QDir(env.Root()).filePath(name); }
    // Returns the full path, ready to be passed to the tool. The text is stored as UTF-8.
    QString WriteCsv(const QString& name, const QString& text) const
    {
        return env.WriteFile(Path(name), text.toUtf8());
    }

    // gtest makes a new fixture object for each test, so no list file is left over from another
    // one.
    TTestEnvironment env;
};

} // namespace

// The line break in the note of cow 12 stays inside its quotes on export, so that one row fills
// two entries of OutLines. In the export a null and an empty text look the same: both print
// nothing, as the Notes of cow 15 shows.
TEST_F(DravikToolList, ImportedRowsExportInTheSameForms)
{
    // Fields in any order and any subset; a text with a comma, quotes and a line break.
    const QString csv = WriteCsv(u"rows.csv"_s,
                                 u"Notes,CowId,StartDate,StartTime,Duration,MilkingUnit,Yield,AverageYield,"
                                 "Empty,BarCode,Code1Date,Info\n"
                                 "\"Saknar, \"\"24\"\" tim\navkastning\",12,2024-03-15,06:30:00,00:07:30,"
                                 "3,12.3,24.85,1,1234567,2024-02-29,\n"
                                 ",10001,,,,,,,0,2345678,,(12\n"
                                 "\"\",15,,,,,,,,,,\n"_s);
    TToolResult r = RunTool({u"list-import"_s, csv, Path(u"list.xml"_s)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A successful import is silent on standard output.
    EXPECT_EQ(r.out, QString());

    r = RunTool({u"list-export"_s, Path(u"list.xml"_s)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Rows without LastId are numbered in file order; the flags a file lacks are false; an empty
    // cell is null (Empty of cow 15), an empty quoted text is an empty text.
    EXPECT_EQ(r.OutLines(),
              (QStringList{
                  kHeader,
                  u"12,2024-03-15,06:30:00,00:07:30,3,,,12.3,24.85,,,1234567,,2024-02-29,,"
                  "\"Saknar, \"\"24\"\" tim"_s,
                  u"avkastning\",1,,,0,0,1,0"_s,
                  u"10001,,,,,,,,,,,2345678,,,,,2,(12,,0,0,0,0"_s,
                  u"15,,,,,,,,,,,,,,,,3,,,0,0,,0"_s,
              }));
}

// The row without a LastId gets 6, one above the 5 given in the row before it. The export then
// follows LastId 2, 5, 6, which puts the cows in the order 3, 1, 2 instead of the file's 1, 2, 3.
TEST_F(DravikToolList, GivenLastIdsAreKeptAndSetTheExportOrder)
{
    const QString csv = WriteCsv(u"rows.csv"_s, u"LastId,CowId\n5,1\n,2\n2,3\n"_s);
    ASSERT_EQ(RunTool({u"list-import"_s, csv, Path(u"list.xml"_s)}).exitCode, 0);
    const TToolResult r = RunTool({u"list-export"_s, Path(u"list.xml"_s)});
    ASSERT_EQ(r.exitCode, 0);
    QStringList cowAndLastId;
    // Splitting at commas is enough here, since none of these rows holds a quoted text. Columns 0
    // and 16 are CowId and LastId.
    for (const QString& line : r.OutLines().mid(1))
        cowAndLastId.append(line.section(u',', 0, 0) + u'/' + line.section(u',', 16, 16));
    EXPECT_EQ(cowAndLastId, (QStringList{u"3/2"_s, u"1/5"_s, u"2/6"_s}));
}

TEST_F(DravikToolList, ImportRefusesRowsTheListRefuses)
{
    struct TCase
    {
        const char* csv;
        const char* errorStart;
    };
    // Rows are counted from 1 without the header, so "row 2" is the third line of the file. 10001
    // lies outside the range 1 to 9999 that the message names but is accepted, which is why the
    // third case fails at row 2 and not at row 1. An unknown column is refused from the header
    // alone, so that message has no row number.
    const TCase cases[] = {
        {"CowId\n5\n0\n", "row 2: 0 är inte ett giltigt värde för fältet 'Löpnr'. Tillåtna värden är 1 till 9999."},
        {"CowId\n5\n10000\n", "row 2: 10000 är inte ett giltigt värde"},
        {"CowId\n10001\n10003\n", "row 2: 10003 är inte ett giltigt värde"},
        {"CowId,Notes\n,x\n", "row 1: Fältet 'Löpnr' måste ha ett värde."},
        {"CowId,StartDate\n4,15.03.2024\n", "row 1: "},
        {"CowId,AverageYield\n4,100\n", "row 1: 100 är inte ett giltigt värde för fältet 'Avk 24 t'."},
        {"CowId,Weight\n4,500\n", "The CSV header names the unknown field \"Weight\"."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.csv);
        const QString csv = WriteCsv(u"rows.csv"_s, QString::fromUtf8(c.csv));
        const TToolResult r = RunTool({u"list-import"_s, csv, Path(u"list.xml"_s)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.errorStart))) << r.err.toStdString();
        // The import is all or nothing: in the first three cases row 1 is valid, and still no list
        // file may appear.
        EXPECT_FALSE(QFile::exists(Path(u"list.xml"_s)));
    }
    // Leaving out the list file is a usage error, 2. The next line has a complete command with a
    // CSV that does not exist, which is 1.
    EXPECT_EQ(RunTool({u"list-import"_s, Path(u"rows.csv"_s)}).exitCode, 2);
    EXPECT_EQ(RunTool({u"list-import"_s, Path(u"none.csv"_s), Path(u"list.xml"_s)}).exitCode, 1);
}

TEST_F(DravikToolList, FilterPrintsThePassingRowsInIndexOrder)
{
    const QString csv = WriteCsv(u"rows.csv"_s,
                                 u"CowId,Position,BarCode,AverageYield\n"
                                 "30,2,3000002,20.5\n"
                                 "10,,,18\n"
                                 "30,1,3000001,20.5\n"
                                 "20,5,2000005,\n"_s);
    ASSERT_EQ(RunTool({u"list-import"_s, csv, Path(u"list.xml"_s)}).exitCode, 0);

    // Lower-case "and" and "cowid" must work like the forms in capitals. Cow 10 fails both
    // conditions; the other three rows come sorted by cow and then position, so their LastIds read
    // 4, 3, 1.
    TToolResult r = RunTool(
        {u"filter"_s, Path(u"list.xml"_s), u"BarCode <> NULL and cowid >= 20"_s, u"--index"_s, u"CowId;Position"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              (QStringList{kHeader, u"20,,,,,,5,,,,,2000005,,,,,4,,,0,0,0,0"_s,
                           u"30,,,,,,1,,20.5,,,3000001,,,,,3,,,0,0,0,0"_s,
                           u"30,,,,,,2,,20.5,,,3000002,,,,,1,,,0,0,0,0"_s, u"3 rows"_s}));

    // Without an index the rows come in the order they were entered; none may pass.
    r = RunTool({u"filter"_s, Path(u"list.xml"_s), u"AverageYield = NULL OR Position = NULL"_s});
    ASSERT_EQ(r.exitCode, 0);
    QStringList cows;
    // Drops the header in front and the count line at the end, which leaves size minus 2 rows. Cow
    // 10 passes on its missing position and cow 20 on its missing average.
    for (const QString& line : r.OutLines().mid(1, r.OutLines().size() - 2))
        cows.append(line.section(u',', 0, 0));
    EXPECT_EQ(cows, (QStringList{u"10"_s, u"20"_s}));
    EXPECT_EQ(r.OutLines().last(), u"2 rows"_s);
    r = RunTool({u"filter"_s, Path(u"list.xml"_s), u"CowId > 9999"_s});
    // No match is no error in the output: the header and the count are still printed.
    EXPECT_EQ(r.OutLines(), (QStringList{kHeader, u"0 rows"_s}));
}

TEST_F(DravikToolList, FilterWorksOnAnySavedTable)
{
    TTestMilking tm;
    // Append opens a new row and Post stores it, so the fields have to be set between the two
    // calls.
    const auto add = [&tm](int cow, QDate calved, QDate dried) {
        tm.cdsImpKk.Append();
        tm.cdsImpKk.Field(u"IDBONR"_s).SetInteger(cow);
        tm.cdsImpKk.Field(u"DASENKALV"_s).SetDate(calved);
        tm.cdsImpKk.Field(u"DASINDAT"_s).SetDate(dried);
        tm.cdsImpKk.Post();
    };
    // One row for each outcome: cow 7 calved after its dry-off and passes, cow 3 calved before it
    // and fails the first condition, and cow 5 passes the first but has the date 1899-12-31 that
    // the second one excludes.
    add(7, QDate(2024, 1, 10), QDate(2023, 11, 20));
    add(3, QDate(2023, 5, 2), QDate(2024, 2, 1));
    add(5, QDate(2024, 2, 20), QDate(1899, 12, 31));
    DataPacket::Save(tm.cdsImpKk.Table(), Path(u"kk.xml"_s));

    const TToolResult r = RunTool(
        {u"filter"_s, Path(u"kk.xml"_s), u"DASENKALV > DASINDAT AND DASINDAT <> '1899-12-31'"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The header comes from the saved table's own fields, not from the milking list. The count
    // line keeps the plural even for one row.
    EXPECT_EQ(r.OutLines(),
              (QStringList{u"IDBONR,DASENKALV,LAKTNR,KDAVKAST,DASINDAT,KDDIVMAS,KDDIV2,KDUT,KDHKAT,DAUTG"_s,
                           u"7,2024-01-10,,,2023-11-20,,,,,"_s, u"1 rows"_s}));
}

TEST_F(DravikToolList, FilterErrors)
{
    const QString csv = WriteCsv(u"rows.csv"_s, u"CowId\n1\n"_s);
    ASSERT_EQ(RunTool({u"list-import"_s, csv, Path(u"list.xml"_s)}).exitCode, 0);

    // The parenthesis is left open. The message must quote the expression and give a position, all
    // on one line, and nothing may reach standard output.
    TToolResult r = RunTool({u"filter"_s, Path(u"list.xml"_s), u"CowId <= (3"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.contains(u"CowId <= (3"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"position"_s)) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1);

    r = RunTool({u"filter"_s, Path(u"list.xml"_s), u"Weight > 3"_s});
    EXPECT_EQ(r.exitCode, 1);

    // The XML breaks off inside FIELDS. The three commands that read a list must each refuse it
    // with 1.
    env.WriteFile(Path(u"damaged.xml"_s), "<DATAPACKET format=\"dravik-table\" version=\"1\"><FIELDS>");
    r = RunTool({u"filter"_s, Path(u"damaged.xml"_s), u"CowId > 0"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"damaged.xml"_s)) << r.err.toStdString();
    EXPECT_EQ(RunTool({u"list-export"_s, Path(u"damaged.xml"_s)}).exitCode, 1);
    EXPECT_EQ(RunTool({u"summary"_s, Path(u"damaged.xml"_s)}).exitCode, 1);

    // The expression is missing here, and in the next line --index has no value. Both are usage
    // errors although the list itself can be read.
    EXPECT_EQ(RunTool({u"filter"_s, Path(u"list.xml"_s)}).exitCode, 2);
    EXPECT_EQ(RunTool({u"filter"_s, Path(u"list.xml"_s), u"CowId > 0"_s, u"--index"_s}).exitCode, 2);
}

// Cow 5 has two rows but counts once, as a cow with a position. Cow 6 has an average without a
// position, cow 7 has 2 in Code1, cow 8 has 4 in Code2 and cow 9 has nothing, so each falls in a
// group of its own. 10001 is left out of the total of 5, yet its bar code counts, which makes 3
// vials.
TEST_F(DravikToolList, SummaryPrintsTheBarOfEachKindOfTestMilking)
{
    const QString csv = WriteCsv(u"rows.csv"_s,
                                 u"CowId,Position,BarCode,AverageYield,Code1,Code2\n"
                                 "5,1,1000001,20,,\n"
                                 "5,2,1000002,20,,\n"
                                 "6,,,18.5,,\n"
                                 "7,,,,2,\n"
                                 "8,,,,,4\n"
                                 "9,,,,,\n"
                                 "10001,,1000003,,44,\n"_s);
    ASSERT_EQ(RunTool({u"list-import"_s, csv, Path(u"list.xml"_s)}).exitCode, 0);

    TToolResult r = RunTool({u"summary"_s, Path(u"list.xml"_s)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              (QStringList{u"Totalt antal kor: 5"_s, u"Provmjölkade kor i AMS: 1"_s, u"Övriga provmjölkade kor: 1"_s,
                           u"Antal provkoppar: 3"_s, u"Sinlagda: 1"_s, u"Amkor: 1"_s, u"Övriga kor: 1"_s}));

    r = RunTool({u"summary"_s, Path(u"list.xml"_s), u"--without-analysis"_s});
    ASSERT_EQ(r.exitCode, 0);
    // Without analysis the vials are gone and position no longer matters: cows 5 and 6 merge into
    // one group of 2, and 2 + 1 + 1 + 1 still gives the total of 5.
    EXPECT_EQ(r.OutLines(),
              (QStringList{u"Totalt antal djur: 5"_s, u"Kor med avkastning: 2"_s, u"Sinlagda: 1"_s, u"Amkor: 1"_s,
                           u"Övriga djur: 1"_s}));
    EXPECT_EQ(RunTool({u"summary"_s}).exitCode, 2);
}
