/*
 * Runs the tool's sendfile, kk-request, kk-read and reconcile commands through RunTool and judges
 * them by exit code, both output streams and the files they leave. Tests that need a milking list
 * fill a TTestMilking, save it as XML and pass its path to the tool, while the herd comes from
 * settings written before the test body. The expected exit codes are 0 for a finished run, 1 when
 * the data or a value is refused and 2 when the arguments do not form a valid call. Expected texts
 * and records are compared literally, so a change of wording, padding or column shows up here.
 */
#include "foundation/globals.h"
#include "register/list_rows.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// GoogleTest builds a new fixture object for each test, so a file made by one test is not expected
// by another. Within one test the folders are shared by all its runs, which makes the order of the
// runs matter.
class DravikToolServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These numbers return in the expected output: ForNr 7 is padded to two digits and BesNr
        // 12345 to six, giving the "07012345" that stands in the records and in the archive's file
        // name. Changing them here breaks those literals.
        env.WriteFile(DataPath(u"Dravik.ini"_s),
                      "[Settings]\r\nForNr=7\r\nBesNr=12345\r\n[Managementsystem]\r\nId=2\r\nSystemNo=1\r\n");
    }
    // Path is for files a test hands to the tool or names as its output; DataPath is for the data
    // folder, where the tool finds its settings and leaves pcinvit.txt.
    QString Path(const QString& name) const { return QDir(env.Root()).filePath(name); }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }
    // The name is fixed, so a second call in the same test would reuse the same path. A test that
    // needs two lists at once has to save one of them under another name.
    QString SaveList(TTestMilking& tm) const
    {
        const QString path = Path(u"list.xml"_s);
        tm.SaveMilkingListFile(path);
        return path;
    }

    TTestEnvironment env;
};

} // namespace

TEST_F(DravikToolServices, SendFileWritesTheFileAndItsArchiveCopy)
{
    TTestMilking tm;
    // The values are chosen to show the conversions in the records below: a third significant
    // decimal step in AverageYield, a two-decimal Yield and a cow number shorter than its four
    // columns.
    AddRow(tm.cdsData,
           {{"CowId", Int(45)},
            {"BarCode", Int(1234567)},
            {"AverageYield", Num(28.46)},
            {"StartTime", Clock(6, 30)},
            {"Duration", Clock(1, 5, 30)},
            {"Yield", Num(12.34)}});
    const QString list = SaveList(tm);
    const QString bcs = env.WriteFile(Path(u"bcs.csv"_s),
                                      "idlopnr,idfodid,dahand,kdhull\n"
                                      "45,SE-123456-0789-9,2024-01-15,3.25\n");

    const TToolResult r = RunTool({u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s, u"--no-test-last-month"_s,
                                   u"--hf1"_s, u"01"_s, u"150"_s, u"--bcs"_s, bcs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The archive's name is not known beforehand, so it is taken from the last line the tool
    // prints.
    const QString archive = r.OutLines().last();
    EXPECT_EQ(QFileInfo(archive).absolutePath(), QFileInfo(env.DataFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(archive).fileName().startsWith(u"07012345_"_s)) << archive.toStdString();
    const QByteArray bytes = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s));
    // The archive must be a byte-for-byte copy, so the record checks below hold for both files.
    EXPECT_EQ(bytes, TTestEnvironment::ReadFile(archive));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 7); // six lines and nothing after the last CR LF
    // Splitting at LF leaves the CR on each piece, so the "\r" in the literals also checks the
    // line ending. After "J2" come the month and kilograms of --hf1, "01" and "000150", then eight
    // zeros because --hf2 was not given.
    EXPECT_EQ(lines[1], "A811070123452024013119999020J2010001500000000050PPS000000JJ000000000000\r");
    // Cow 45 becomes "0045", and the barcode is followed by the average yield in tenths: 28.46 is
    // rounded to 28.5 and written as 285, where cutting it off would give 284.
    EXPECT_EQ(lines[2], "B0045000000000000123456728500000000000001000000000000\r");
    // Yield keeps both decimals, unlike the average: 12.34 ends the record as 1234. The start time
    // 06:30 is seen as "0630".
    EXPECT_EQ(lines[3], "C00450106300005301234\r");
    EXPECT_TRUE(lines[4].startsWith("A81807012345"));
    // This record comes from the --bcs file: SE-123456-0789-9 supplies "123456", "0789" and "9",
    // then follow cow "0045", the date without hyphens and 3.25 as 325.
    EXPECT_EQ(lines[5], "B123456207899004520240115325\r");
    EXPECT_EQ(lines[6], "");
}

// Without a --bcs file and with only a cow number in the row, the file shrinks to three lines. A
// test date of "none" is accepted and fills the eight date columns with zeros.
TEST_F(DravikToolServices, SendFileWithoutAnalysisAndNoTestDate)
{
    TTestMilking tm;
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    const TToolResult r = RunTool({u"sendfile"_s, SaveList(tm), u"--test-date"_s, u"none"_s, u"--without-analysis"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s)).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "A811070123450000000049999020N2000000000000000050PPS000000NN000000000000\r");
}

TEST_F(DravikToolServices, SendFileFailures)
{
    TTestMilking empty;
    AddRow(empty.cdsData, {{"CowId", Int(5)}});
    // The cursor must stand on the row before Delete; removing the only row leaves a list file
    // that exists but has no records.
    empty.cdsData.First();
    empty.cdsData.Delete();
    const QString list = Path(u"empty.xml"_s);
    empty.SaveMilkingListFile(list);

    TToolResult r = RunTool({u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, u"Det finns inga poster att sända!\n"_s);
    EXPECT_FALSE(QFileInfo::exists(DataPath(u"pcinvit.txt"_s)));

    // These calls use the same empty list, so exit code 2 instead of 1 shows that the arguments
    // are judged before the list's content. They lack the test date, give one in the wrong form,
    // and give --hf1 a month without kilograms. Only the first element spells out QStringList,
    // since the element type cannot be deduced from bare braces.
    for (const QStringList& args : {QStringList{u"sendfile"_s, list},
                                    {u"sendfile"_s, list, u"--test-date"_s, u"31/1"_s},
                                    {u"sendfile"_s, list, u"--test-date"_s, u"none"_s, u"--hf1"_s, u"01"_s}}) {
        r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
    }
}

TEST_F(DravikToolServices, SendFileRefusesAHeaderTheWindowWouldNotHold)
{
    TTestMilking tm;
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    const QString list = SaveList(tm);
    struct TCase
    {
        QStringList hf;
        QString message;
    };
    // The cases lie just outside the limits: six digits where five are allowed, and months 00 and
    // 13. "+1" would pass as a number, so it shows that the characters themselves are checked, and
    // "0" shows that a single digit is not enough by itself.
    const QList<TCase> cases = {
        {{u"--hf1"_s, u"11"_s, u"2026-"_s}, u"Hemmaförbrukning kg måste vara 1-5 siffror, inte '2026-'!"_s},
        {{u"--hf2"_s, u"02"_s, u"123456"_s}, u"Hemmaförbrukning kg måste vara 1-5 siffror, inte '123456'!"_s},
        {{u"--hf1"_s, u"13"_s, u"150"_s}, u"Hemmaförbrukning månad måste vara 01-12, inte '13'!"_s},
        {{u"--hf1"_s, u"00"_s, u"150"_s}, u"Hemmaförbrukning månad måste vara 01-12, inte '00'!"_s},
        {{u"--hf2"_s, u"0"_s, u"150"_s}, u"Hemmaförbrukning månad måste vara 01-12, inte '0'!"_s},
        {{u"--hf2"_s, u"+1"_s, u"150"_s}, u"Hemmaförbrukning månad måste vara 01-12, inte '+1'!"_s},
    };
    // No refused run may leave a send file or an archive copy. The accepted run has to stay after
    // this loop, because the pcinvit.txt it writes would fail the checks made here.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.hf.join(u' ').toStdString());
        const TToolResult r = RunTool(QStringList{u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s} + c.hf);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message + u"\n"_s);
        EXPECT_FALSE(QFileInfo::exists(DataPath(u"pcinvit.txt"_s)));
        EXPECT_TRUE(QDir(env.DataFolder()).entryList({u"07012345_*.txt"_s}).isEmpty());
    }
    // The largest values the boxes hold are written.
    const TToolResult r = RunTool({u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s, u"--hf1"_s, u"12"_s,
                                   u"99999"_s, u"--hf2"_s, u"01"_s, u"0"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s)).split('\n');
    ASSERT_GE(lines.size(), 2);
    // Columns 30 to 45 hold two groups of a two-digit month and six-digit kilograms: "12" with
    // "099999" and "01" with "000000". Zero kilograms is thus a valid value.
    EXPECT_EQ(lines[1].mid(30, 16), "1209999901000000");
}

// A barcode belongs to one vial: the window's check before a send refuses a list with one code on two
// rows, and so does the tool, with the window's text (its line breaks as spaces).
TEST_F(DravikToolServices, SendFileRefusesABarcodeOnTwoRows)
{
    TTestMilking tm;
    AddRow(tm.cdsData,
           {{"CowId", Int(45)},
            {"MilkingUnit", Int(1)},
            {"Rack", Int(2)},
            {"Position", Int(3)},
            {"BarCode", Int(1234567)},
            {"AverageYield", Num(28.5)}});
    AddRow(tm.cdsData,
           {{"CowId", Int(46)},
            {"MilkingUnit", Int(1)},
            {"Rack", Int(2)},
            {"Position", Int(4)},
            {"BarCode", Int(1234567)},
            {"AverageYield", Num(20.5)}});
    const QString list = SaveList(tm);
    const TToolResult r = RunTool({u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s});
    EXPECT_EQ(r.exitCode, 1);
    // The place named is that of the row added first, position 3, not of the repeated code at
    // position 4.
    EXPECT_EQ(r.err, u"Streckkoden är redan använd!  Enhet 1 kassett 2 position 3\n"_s);
    EXPECT_FALSE(QFileInfo::exists(DataPath(u"pcinvit.txt"_s)));
    EXPECT_TRUE(QDir(env.DataFolder()).entryList({u"07012345_*.txt"_s}).isEmpty());
}

// The command line has always taken a one-digit month: 1-9 are written as the box holds them.
TEST_F(DravikToolServices, SendFileWritesAOneDigitMonthWithItsLeadingZero)
{
    TTestMilking tm;
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    const QString list = SaveList(tm);
    const TToolResult r = RunTool({u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s, u"--hf1"_s, u"1"_s, u"150"_s,
                                   u"--hf2"_s, u"9"_s, u"20"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s)).split('\n');
    ASSERT_GE(lines.size(), 2);
    // Month 1 becomes "01" and 9 becomes "09", while 150 and 20 are padded to six digits.
    EXPECT_EQ(lines[1].mid(30, 16), "0100015009000020");
}

// The request takes no list: the herd number is read from the settings, and --today fixes the
// dates so that the record does not depend on the day of the run.
TEST_F(DravikToolServices, KkRequestOfTheHerdOfTheSettings)
{
    const TToolResult r = RunTool({u"kk-request"_s, u"--today"_s, u"2024-01-31"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(r.OutLines().size(), 1);
    const QString record = r.OutLines().first();
    EXPECT_EQ(record.size(), 133);
    EXPECT_TRUE(record.startsWith(u"10107012345200"_s));
    // 1925-02-24 lies 36135 days before 2024-01-31, which is 99 times 365. Counting 99 calendar
    // years back would give 1925-01-31 instead.
    EXPECT_EQ(record.mid(38, 8), u"19250224"_s);
    // 2023-11-02 is 90 days before the given day.
    EXPECT_EQ(record.mid(74, 8), u"20231102"_s);
    // Unlike --test-date of sendfile, --today does not accept "none".
    EXPECT_EQ(RunTool({u"kk-request"_s, u"--today"_s, u"none"_s}).exitCode, 2);
}

TEST_F(DravikToolServices, KkReadPrintsTheCountsAndTheTable)
{
    // DRAVIK_TEST_DATA_DIR has to be a string literal, because it is joined to the literal after
    // it at compile time.
    const QString answer = QStringLiteral(DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat");
    const TToolResult r = RunTool({u"kk-read"_s, answer, u"--test-date"_s, u"2024-01-31"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.OutLines();
    // Eight counts, one heading line and ten table rows. The total of 8 animals is therefore not
    // the number of rows.
    ASSERT_EQ(lines.size(), 8 + 1 + 10);
    EXPECT_EQ(lines.mid(0, 8),
              (QStringList{u"Totalt antal djur: 8"_s, u"Antal nykalvade kvigor: 1"_s, u"Antal nykalvade kor: 0"_s,
                           u"Antal övriga lakterande kor: 1"_s, u"Antal sinlagda kor: 2"_s,
                           u"Antal sinlagda kor som saknar sindatum: 0"_s, u"Antal kor som inte får provmjölkas: 1"_s,
                           u"Antal amkor: 1"_s}));
    EXPECT_EQ(lines[8], u"IDBONR,DASENKALV,LAKTNR,KDAVKAST,DASINDAT,KDDIVMAS,KDDIV2,KDUT,KDHKAT,DAUTG"_s);
    // The rows start at index 9, so index 15 is the seventh row. An empty field keeps its comma,
    // as between KDDIVMAS and KDUT here.
    EXPECT_EQ(lines[15], u"7,2023-03-01,2,1,1899-12-31,1,,0,1,2024-01-15"_s);
}

TEST_F(DravikToolServices, KkReadFailures)
{
    TToolResult r = RunTool({u"kk-read"_s, QStringLiteral(DRAVIK_TEST_DATA_DIR "/kk/b86ca2_letters.dat")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, u"Fel vid inläsning av kokontrolldata!\n"_s);
    // The rows read before the failure are still printed. As the heading is directly followed by
    // cow 1 and then the end of the output, exactly one row got through.
    EXPECT_TRUE(r.out.endsWith(u"DAUTG\n1,2024-01-27,1,5,1899-12-31,1,,0,,\n"_s)) << r.out.toStdString();

    r = RunTool({u"kk-read"_s, Path(u"missing.dat"_s)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, u"Det finns ingen data att hämta!\n"_s);
}

// The list holds cow 6 alone, so cows 1 to 5 of the answer are the ones to add. The result of the
// first run is the input of the second, which checks that adding is not repeated.
TEST_F(DravikToolServices, ReconcileListsAndAddsTheMissingCowsOnce)
{
    // The answer's cow 6 (an other lactating cow) is in the list already.
    TTestMilking tm;
    AddRow(tm.cdsData, {{"CowId", Int(6)}, {"AverageYield", Num(20)}});
    const QString list = SaveList(tm);
    const QString answer = QStringLiteral(DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat");
    const QString out = Path(u"out.xml"_s);

    TToolResult r = RunTool({u"reconcile"_s, list, answer, u"--test-date"_s, u"2024-01-31"_s, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    // The report is grouped by kind of cow, which gives the order 1, 3, 4, 2, 5. Cow numbers are
    // right-aligned in four columns, and the line for cow 1 ends with a space that belongs to the
    // expected text.
    EXPECT_EQ(r.OutLines(),
              (QStringList{u"1 nykalvad kviga kommer att läggas till:"_s, QString(), u"Ko:    1 kalvade: 2024-01-27 "_s,
                           QString(), u"2 sinlagda kor kommer att läggas till:"_s, QString(),
                           u"Ko:    3 sinlagd: 2023-12-01"_s, u"Ko:    4 sinlagd: 2023-12-15"_s, QString(),
                           u"1 ko som inte får provmjölkas kommer att läggas till:"_s, QString(),
                           u"Ko:    2 kalvade: 2024-01-28"_s, QString(), u"1 amko kommer att läggas till:"_s, QString(),
                           u"Ko:    5"_s}));
    TTestMilking result;
    result.LoadMilkingListFile(out);
    QStringList rows;
    for (result.cdsData.First(); !result.cdsData.Eof(); result.cdsData.Next()) {
        QStringList cells;
        for (const QString& f : {u"CowId"_s, u"Code1"_s, u"Code1Date"_s, u"Code2"_s, u"Notes"_s, u"LastId"_s})
            cells.append(result.cdsData.Field(f).AsString());
        rows.append(cells.join(u'|'));
    }
    // The new rows follow cow 6 in cow number order, not in the report's order, and LastId
    // continues from 1 to 6. The added rows carry a "+" in Notes, followed by the calving date for
    // cows 1 and 2; the dry cows 3 and 4 have their date in Code1Date instead.
    EXPECT_EQ(rows,
              (QStringList{u"6|||||1"_s, u"1||||+ Kalvade 2024-01-27|2"_s, u"2|5|||+ Kalvade 2024-01-28|3"_s,
                           u"3|2|2023-12-01||+|4"_s, u"4|2|2023-12-15||+|5"_s, u"5|||4|+|6"_s}));

    // Once more on the new list: nothing is missing, nothing is added.
    r = RunTool({u"reconcile"_s, out, answer, u"--test-date"_s, u"2024-01-31"_s, Path(u"again.xml"_s)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    // Finding nothing to add is a success, yet the message goes to the error stream and the
    // standard output stays empty. The output list is written all the same.
    EXPECT_EQ(r.err, u"Alla kor i kokontrollen finns med i listan!\n"_s);
    TTestMilking again;
    again.LoadMilkingListFile(Path(u"again.xml"_s));
    EXPECT_EQ(again.cdsData.RecordCount(), 6);
}

TEST_F(DravikToolServices, ReconcileStopsAtAnUnreadableAnswer)
{
    TTestMilking tm;
    AddRow(tm.cdsData, {{"CowId", Int(6)}});
    const QString list = SaveList(tm);
    const QString out = Path(u"out.xml"_s);
    TToolResult r = RunTool({u"reconcile"_s, list, QStringLiteral(DRAVIK_TEST_DATA_DIR "/kk/b86ca2_letters.dat"),
                             u"--test-date"_s, u"none"_s, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, u"Fel vid inläsning av kokontrolldata!\n"_s);
    // Where kk-read prints what it could read, reconcile writes no list at all from a partly read
    // answer.
    EXPECT_FALSE(QFileInfo::exists(out));
    r = RunTool({u"reconcile"_s, list, Path(u"missing.dat"_s), u"--test-date"_s, u"2024-01-31"_s, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, u"Det finns ingen data att hämta!\n"_s);
    // The same missing answer file gives 2 here instead of 1, so the absent --test-date is noticed
    // before the file is looked for.
    EXPECT_EQ(RunTool({u"reconcile"_s, list, Path(u"missing.dat"_s), out}).exitCode, 2);
}

TEST_F(DravikToolServices, ThePasswordAppearsNowhere)
{
    // The credentials are stored before the runs, so that there is a password the commands could
    // give away. The object stays alive because its Password is the text searched for below.
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.UserId = u"olsson"_s;
    g.Password = u"hemligt-lösen-42"_s;
    g.SaveCredentials();
    TTestMilking tm;
    AddRow(tm.cdsData, {{"CowId", Int(6)}});
    const QString list = SaveList(tm);
    const QString answer = QStringLiteral(DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat");
    const QList<QStringList> runs = {
        {u"sendfile"_s, list, u"--test-date"_s, u"2024-01-31"_s},
        {u"kk-request"_s},
        {u"kk-read"_s, answer},
        {u"reconcile"_s, list, answer, u"--test-date"_s, u"2024-01-31"_s, Path(u"out.xml"_s)},
    };
    for (const QStringList& args : runs) {
        const TToolResult r = RunTool(args);
        // Success is required so that the search covers the output of a completed command and not
        // just an early error message.
        EXPECT_EQ(r.exitCode, 0) << args.first().toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(g.Password)) << args.first().toStdString();
        EXPECT_FALSE(r.err.contains(g.Password)) << args.first().toStdString();
    }
    // The send file comes from the first run in the list. Only the ASCII part of the password is
    // searched for, because the bytes of "ö" depend on the encoding.
    EXPECT_FALSE(QString::fromLatin1(TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s))).contains(u"hemligt"_s));
}
