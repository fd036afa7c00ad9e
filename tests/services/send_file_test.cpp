/*
 * Checks the text records of the send file and the flow that writes and sends it. The
 * SendFileRecords cases call the record functions directly with hand-filled rows. The SendFileTest
 * cases put rows into the shared test tables, let a TZunExport turn them into lines, files or
 * summary texts, and compare the result. User dialogs are scripted: a test queues the expected
 * question with its answer before the call that asks it. Archive files in the data folder carry
 * state from one export to the next, since a file named for today counts as a send.
 */
#include "foundation/globals.h"
#include "platform/clock.h"
#include "register/list_rows.h"
#include "register/milking_tables.h"
#include "services/send_file.h"
#include "services/zun_export.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The test date, 31 January, differs on purpose from the fixed "today" of the fixture, 1 February:
// the A811 record must show the first and the A818 record the second. Fields not set here keep
// their defaults; tests for a test that is not ordinary clear that flag themselves.
SendFile::THeader Header()
{
    SendFile::THeader h;
    h.herdNumber = u"07012345"_s;
    h.testDate = QDate(2024, 1, 31);
    return h;
}

// Gives each test its own data folder, dialog script and milking tables. Members are destroyed in
// reverse order, so the environment outlives the port and the tables.
class SendFileTest : public ::testing::Test
{
protected:
    // The fixed time shows up in results: it gives the archive name its 20240201_142530 and
    // decides which files count as sent today or yesterday.
    void SetUp() override { TClock::SetFixed(QDateTime(QDate(2024, 2, 1), QTime(14, 25, 30), Qt::UTC)); }
    // The fixed time is set through static functions, so without the reset it would reach tests
    // that run later in the same program.
    void TearDown() override { TClock::Reset(); }

    // Builds the lines from the rows as they stand at the call, so rows must be added first.
    // Nothing here asks for a file to be written.
    QStringList Lines(const SendFile::THeader& header = Header())
    {
        TZunExport send(tm, env.DataFolder(), header);
        return send.SendLines();
    }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }

    TTestEnvironment env;
    TScriptedUserPort port;
    TTestMilking tm;
};

} // namespace

TEST(SendFileRecords, FieldsAreFilledCutAndScaled)
{
    struct TCase
    {
        QString got;
        QString expected;
    };
    // The C record reads as C, cow 0012, pass 01, start 063005, duration 0530 (minutes and
    // seconds) and yield 1234, that is 12.34 in hundredths.
    SendFile::TSampleRow milked;
    milked.cowId = 12;
    milked.startTime = QTime(6, 30, 5);
    milked.duration = QTime(1, 5, 30); // the hours are not written
    milked.yield = 12.34;
    SendFile::TSampleRow full = milked;
    // In hundredths 100 would be 10000, one digit too many for the field, so the record holds the
    // highest value 9999 instead of a cut number.
    full.yield = 100;
    SendFile::TSampleRow sample;
    sample.cowId = 10001; // five digits in a four-character field: cut, not filled
    sample.hasBarCode = true;
    sample.barCode = 1234567;
    // Written in tenths after rounding: 28.46 becomes 285.
    sample.averageYield = 28.46;
    sample.hasCode1 = true;
    sample.code1 = 2;
    sample.code1Date = QDate(2024, 1, 10);
    sample.code2 = 4;
    // In the B record cow 10001 is cut to 1000, and false as second argument leaves zeros there
    // but keeps the rest. The second code takes the column of the first, with bar code, yield and
    // date left at zero. HeaderLine cuts the name to 20 characters and fills the version to 10. A
    // body condition record reads as B, 123456, a fixed 2, 0789, check digit 9, cow 0045, the date
    // and the score in hundredths (3.25 is 325, 0.5 is 050). A blank identity or one with a letter
    // among its digits gives an empty string.
    const TCase cases[] = {
        {SendFile::CRecord(milked, 1), u"C00120106300505301234"_s},
        {SendFile::CRecord(full, 3), u"C00120306300505309999"_s},
        {SendFile::BRecord(sample, true), u"B1000000000000000123456728500002202401101000000000000"_s},
        {SendFile::BRecord(sample, false), u"B0000000000000000123456728500002202401101000000000000"_s},
        {SendFile::SecondCodeRecord(sample), u"B1000000000000000000000000000004000000000000000000000"_s},
        {SendFile::A818Record(u"07012345"_s, QDate(2024, 2, 1)), u"A8180701234520240201"_s},
        {SendFile::HeaderLine(u"Dravik med ett mycket långt namn"_s, u"4.08"_s),
         u"111Dravik med ett mycke4.08      "_s},
        {SendFile::BcsRecord(45, u"SE-123456-0789-9"_s, QDate(2024, 1, 15), 3.25), u"B123456207899004520240115325"_s},
        {SendFile::BcsRecord(45, u"SE-123456-0789-9"_s, QDate(2024, 1, 15), 0.5), u"B123456207899004520240115050"_s},
        // 13 characters without a "-" second: one "0" in front, then the split as usual.
        {SendFile::BcsRecord(3, u"SE123456-0789"_s, QDate(2024, 1, 15), 3.5), u"B123456207899000320240115350"_s},
        {SendFile::BcsRecord(3, u"   "_s, QDate(2024, 1, 15), 3.5), QString()},
        {SendFile::BcsRecord(3, u"SE-12A456-0789-9"_s, QDate(2024, 1, 15), 3.5), QString()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // The fields have no separators and are found by column alone, so a record must keep its
    // length whatever the values are.
    EXPECT_EQ(SendFile::BRecord(sample, true).size(), 53);
    EXPECT_EQ(SendFile::CRecord(milked, 1).size(), 21);
}

// The code follows from the two numbers of the management system setting; 0 and 7 both end at 90.
// The A811 record is checked once with its fields filled and once with them emptied.
TEST(SendFileRecords, ManagementSystemCodeAndA811)
{
    EXPECT_EQ(SendFile::ManagementSystemCode(2, 1), 50);
    EXPECT_EQ(SendFile::ManagementSystemCode(0, 0), 90);
    EXPECT_EQ(SendFile::ManagementSystemCode(6, 0), 80);
    EXPECT_EQ(SendFile::ManagementSystemCode(7, 0), 90);

    SendFile::THeader h = Header();
    h.managementSystemCode = 50;
    h.hfMonth1 = u"01"_s;
    h.hfKg1 = u"150"_s;
    h.previousMonthTestFree = true;
    EXPECT_EQ(SendFile::A811Record(h), u"A811070123452024013119999020J2010001500000000050PPS000000JJ000000000000"_s);
    // Now the other extreme: a null date becomes eight zeros, the empty month and weight become
    // zeros too, the digit after the date goes from 1 to 4 and the J letters turn to N. The length
    // stays at 71.
    h.ordinary = false;
    h.testDate = QDate();
    h.previousMonthTestFree = false;
    h.hfMonth1.clear();
    h.hfKg1.clear();
    EXPECT_EQ(SendFile::A811Record(h), u"A811070123450000000049999020N2000000000000000050PPS000000NN000000000000"_s);
    EXPECT_EQ(SendFile::A811Record(h).size(), 71);
}

// The examples fit a sum that starts at 5 and doubles every second digit, adding the digits of a
// two-digit product. For 1234560789 that is 1+4+3+8+5+3+0+5+8+9 = 46, with the 5 it is 51, and ten
// minus the last digit 1 gives 9. Ten zeros leave only the 5, so the answer is 5.
TEST(SendFileRecords, CheckDigitOfTheExample)
{
    EXPECT_EQ(SendFile::CheckDigit(u"1234560789"_s), 9);
    EXPECT_EQ(SendFile::CheckDigit(u"0000000000"_s), 5);
    // 5 + 5 = 10: ten minus nothing is written as 0.
    EXPECT_EQ(SendFile::CheckDigit(u"0000000050"_s), 0);
}

// A cow with nothing but a number still gets its B record, but no C record, since there is no
// milking to tell of. Without tank samples and body condition rows no A818 line follows.
TEST_F(SendFileTest, OneBareCowGivesThreeLines)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 3);
    // The "111" is written out here, so the line's start is checked apart from HeaderLine, which
    // supplies the rest of the expected text.
    EXPECT_EQ(lines[0],
              u"111"_s + SendFile::HeaderLine(TGlobals::GetProductName(), TGlobals::GetProductVersion()).mid(3));
    EXPECT_TRUE(lines[1].startsWith(u"A81107012345"_s));
    EXPECT_EQ(lines[2], u"B0005000000000000000000000000000000000001000000000000"_s);
}

TEST_F(SendFileTest, PassesSequenceNumbersAndBodyCondition)
{
    // Cow 45 has three samples (LastId order), cow 3 one; tank samples with codes 31 and 44 come
    // after all cows, 44 first; a tank sample without one of the three codes is not sent.
    AddRow(tm.cdsData, {{"CowId", Int(10002)}, {"Code1", Int(31)}, {"BarCode", Int(22)}});
    // The three milkings of cow 45 must come out as B and C pairs, with the pass number in the C
    // record counting 01, 02, 03.
    AddRow(tm.cdsData, {{"CowId", Int(45)}, {"StartTime", Clock(6, 0)}, {"Yield", Num(10)}});
    AddRow(tm.cdsData, {{"CowId", Int(45)}, {"StartTime", Clock(14, 0)}, {"Yield", Num(11)}});
    AddRow(tm.cdsData, {{"CowId", Int(45)}, {"StartTime", Clock(22, 0)}, {"Yield", Num(12)}});
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"Code1", Int(44)}, {"BarCode", Int(11)}});
    // No start time or yield, so no C record; the second code instead adds a second B record for
    // the cow, checked in full as lines[9].
    AddRow(tm.cdsData, {{"CowId", Int(3)}, {"Code2", Int(4)}});
    // A third tank sample cannot exist; a tank sample of another code is left out.
    tm.cdsData.First();
    tm.cdsData.Edit();
    tm.cdsData.Field(u"Code1"_s).SetInteger(31);
    tm.cdsData.Post();
    // idlopnr is matched by the cow number that ends up in the record, 0045. The row for cow 3
    // below has an empty identity and must give no record.
    AddRow(tm.cdsImpHull,
           {{"idlopnr", Int(45)},
            {"idfodid", Txt("SE-123456-0789-9")},
            {"dahand", Day(2024, 1, 15)},
            {"kdhull", Num(3.25)}});
    AddRow(tm.cdsImpHull, {{"idlopnr", Int(3)}, {"idfodid", Txt("")}, {"kdhull", Num(3)}});

    const QStringList lines = Lines();
    QStringList heads;
    // Seven characters are enough to tell the order: the record letter, four digits of cow number
    // and, in C records, the two of the pass number. The first two lines, header and A811, are
    // skipped.
    for (const QString& line : lines.mid(2))
        heads.append(line.left(7));
    EXPECT_EQ(heads,
              (QStringList{u"B004500"_s, u"C004501"_s, u"B004500"_s, u"C004502"_s, u"B004500"_s, u"C004503"_s,
                           u"B000300"_s, u"B000300"_s, u"B000000"_s, u"B000000"_s, u"A818070"_s, u"B123456"_s}));
    EXPECT_EQ(lines[9], u"B0003000000000000000000000000004000000000000000000000"_s);
    // The bar code is the only thing that tells the two tank records apart, as both have zeros for
    // the cow number.
    EXPECT_TRUE(lines[10].contains(u"000000000000011000"_s)) << lines[10].toStdString(); // the 44 sample first
    EXPECT_TRUE(lines[11].contains(u"000000000000022000"_s)) << lines[11].toStdString();
    EXPECT_EQ(lines[12], u"A8180701234520240201"_s); // the day the file is built
    EXPECT_EQ(lines[13], u"B123456207899004520240115325"_s);
    EXPECT_EQ(lines.size(), 14);
}

// Neither code 20 nor a missing code is sent, so only the header and the A811 line remain, even
// though both rows have a bar code.
TEST_F(SendFileTest, TankSampleWithoutASentCodeIsLeftOut)
{
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"Code1", Int(20)}, {"BarCode", Int(11)}});
    AddRow(tm.cdsData, {{"CowId", Int(10002)}, {"BarCode", Int(12)}});
    EXPECT_EQ(Lines().size(), 2);
}

TEST_F(SendFileTest, BuildWritesBothFilesInWindows1252WithCrLf)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    TZunExport send(tm, env.DataFolder(), Header());
    const QString archive = send.ArchivePath(TClock::Now());
    // The archive name is herd number, date and time joined by "_". The path is brought to forward
    // slashes first, because DataPath gives it that way.
    EXPECT_EQ(QDir::fromNativeSeparators(archive), DataPath(u"07012345_20240201_142530.txt"_s));
    ASSERT_TRUE(send.BuildSendFile(archive));
    EXPECT_TRUE(send.FileBuilt());
    const QByteArray bytes = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s));
    EXPECT_EQ(bytes, TTestEnvironment::ReadFile(archive));
    // Three lines and three line ends: the last line is ended too.
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_TRUE(bytes.endsWith("B0005000000000000000000000000000000000001000000000000\r\n"));
}

TEST_F(SendFileTest, EmptyListBuildsNothing)
{
    // Queued twice because the summary and the build each refuse an empty list with their own
    // message.
    port.Expect(u"Det finns inga poster att sända!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    port.Expect(u"Det finns inga poster att sända!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    TZunExport send(tm, env.DataFolder(), Header());
    EXPECT_FALSE(send.ShowSendSummary());
    EXPECT_FALSE(send.BuildSendFile(send.ArchivePath(TClock::Now())));
    EXPECT_FALSE(send.FileBuilt());
    EXPECT_FALSE(QFile::exists(DataPath(u"pcinvit.txt"_s)));
}

TEST_F(SendFileTest, FailedWriteIsReportedAndLeavesNoArchiveCopy)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    // pcinvit.txt cannot be written where a folder of that name stands.
    ASSERT_TRUE(QDir(env.DataFolder()).mkdir(u"pcinvit.txt"_s));
    TZunExport send(tm, env.DataFolder(), Header());
    const QString archive = send.ArchivePath(TClock::Now());
    port.Expect(u"Kan inte skapa filen "_s + send.SendFileName(), TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(send.BuildSendFile(archive));
    EXPECT_FALSE(send.FileBuilt());
    EXPECT_FALSE(QFile::exists(archive));
    // Earlier sends are known by their archive files, so a copy left by the failed build would
    // make the next attempt ask about a repeated send.
    EXPECT_FALSE(send.SentOnDay(QDate(2024, 2, 1)));
}

TEST_F(SendFileTest, RepeatSendAsksForTodayBeforeYesterday)
{
    TZunExport send(tm, env.DataFolder(), Header());
    EXPECT_TRUE(send.ConfirmRepeatSend(QDate(2024, 2, 1))); // nothing sent: no question

    // Only the herd number and the date in the name matter here, the content is not a send file.
    // The second file has today's date but another herd number, so it must not count.
    env.WriteFile(DataPath(u"07012345_20240131_080000.txt"_s), "x");
    env.WriteFile(DataPath(u"09012345_20240201_080000.txt"_s), "another herd");
    EXPECT_FALSE(send.SentOnDay(QDate(2024, 2, 1)));
    port.Expect(u"OBS! En sändning har redan gjorts igår.\r\r"_s + TZunExport::RepeatSendText(),
                TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::Cancel);
    EXPECT_FALSE(send.ConfirmRepeatSend(QDate(2024, 2, 1)));

    // Both days now have a file. Only the question about today is queued, as today's send takes
    // precedence over yesterday's.
    env.WriteFile(DataPath(u"07012345_20240201_080000.txt"_s), "x");
    port.Expect(u"OBS! En sändning har redan gjorts idag.\r\r"_s + TZunExport::RepeatSendText(),
                TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    EXPECT_TRUE(send.ConfirmRepeatSend(QDate(2024, 2, 1)));
    EXPECT_TRUE(TZunExport::RepeatSendText().startsWith(u"1. Kontakta Kundsupport "_s));
    EXPECT_TRUE(TZunExport::RepeatSendText().endsWith(
        u" och be dem ta bort föregående sändning\r2. Gör därefter en ny sändning genom att välja OK eller välj "
        "Avbryt om du vill göra detta senare"_s));
}

TEST_F(SendFileTest, SummaryLinesOfBothKinds)
{
    // Cow 1 has two rows with a position and counts once, as an AMS cow; cow 2 has only a yield,
    // cow 3 is dry by Code1 2, cow 4 suckles by Code2 4 and cow 5 is left over: five animals. The
    // tank sample is no animal, but its bar code makes the third cup.
    AddRow(tm.cdsData, {{"CowId", Int(1)}, {"Position", Int(1)}, {"BarCode", Int(1)}, {"AverageYield", Num(20)}});
    AddRow(tm.cdsData, {{"CowId", Int(1)}, {"Position", Int(2)}, {"BarCode", Int(2)}, {"AverageYield", Num(20)}});
    AddRow(tm.cdsData, {{"CowId", Int(2)}, {"AverageYield", Num(15)}});
    AddRow(tm.cdsData, {{"CowId", Int(3)}, {"Code1", Int(2)}});
    AddRow(tm.cdsData, {{"CowId", Int(4)}, {"Code2", Int(4)}});
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"Code1", Int(44)}, {"BarCode", Int(3)}});
    TZunExport ordinary(tm, env.DataFolder(), Header());
    ASSERT_TRUE(ordinary.ShowSendSummary());
    EXPECT_EQ(ordinary.SummaryLines(),
              (QStringList{u"Totalt antal djur: 5"_s, u"Antal provmjölkade kor i AMS: 1"_s,
                           u"Antal övriga provmjölkade kor: 1"_s, u"Antal provkoppar (inkl tankprov): 3"_s,
                           u"Antal sinlagda kor: 1"_s, u"Antal amkor: 1"_s, u"Antal övriga djur: 1"_s}));
    SendFile::THeader h = Header();
    // Without an ordinary test the two groups of sampled cows become one, cows with a yield (cows
    // 1 and 2), and the line about cups is gone.
    h.ordinary = false;
    TZunExport without(tm, env.DataFolder(), h);
    ASSERT_TRUE(without.ShowSendSummary());
    EXPECT_EQ(without.SummaryLines(),
              (QStringList{u"Totalt antal djur: 5"_s, u"Antal kor med avkastning: 2"_s, u"Antal sinlagda kor: 1"_s,
                           u"Antal amkor: 1"_s, u"Antal övriga djur: 1"_s}));
}

TEST_F(SendFileTest, HeaderFromSettings)
{
    // Must be written before Create, which reads it. ForNr 7 is filled to 07 and BesNr 12345 to
    // 012345, together the herd number 07012345.
    env.WriteFile(DataPath(u"Dravik.ini"_s),
                  "[Settings]\r\nForNr=7\r\nBesNr=12345\r\n[Managementsystem]\r\nId=2\r\n"
                  "SystemNo=1\r\n");
    TGlobals g;
    ASSERT_TRUE(g.Create());
    g.TestDate = QDate(2024, 1, 31);
    // Mode 1 is what makes the header not ordinary below.
    g.TestMilkingMode = 1;
    g.HfMan1 = 3;
    g.HfKg1 = u"120"_s;
    // Month 0 means no month and becomes an empty text, not "00"; MonthText treats -1 the same
    // way.
    g.HfMan2 = 0;
    const SendFile::THeader h = TZunExport::HeaderFromSettings(g);
    EXPECT_EQ(h.herdNumber, u"07012345"_s);
    EXPECT_EQ(h.managementSystemCode, 50);
    EXPECT_FALSE(h.ordinary);
    EXPECT_EQ(h.hfMonth1, u"03"_s);
    EXPECT_EQ(h.hfKg1, u"120"_s);
    EXPECT_EQ(h.hfMonth2, QString());
    EXPECT_EQ(TZunExport::MonthText(-1), QString());
    EXPECT_EQ(TZunExport::MonthText(12), u"12"_s);
}

namespace {

const QString kSendQuestion =
    u"Sänd data?\r\rVikigt! Filen är överförd först när bekräftelseruta\rmed datum och antal överförda poster visas."_s;
constexpr TMsgDlgButtons kOkCancel = TMsgDlgBtn::OK | TMsgDlgBtn::Cancel;

} // namespace

TEST_F(SendFileTest, StartSendsDirectlyOnlyAfterTheQuestion)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    int sends = 0;
    // Counts the calls, so the test can tell a refused send from one that was made and failed.
    const auto send = [&sends] {
        ++sends;
        return true;
    };
    TZunExport first(tm, env.DataFolder(), Header());
    port.Expect(kSendQuestion, TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::Cancel);
    EXPECT_FALSE(first.Start(TZunExport::MethodDirect, send));
    // The file is built before the question is asked, so Cancel stops the send but leaves the
    // files.
    EXPECT_TRUE(first.FileBuilt());
    EXPECT_EQ(sends, 0);

    // The archive copy of the first press counts as a send of today.
    TZunExport second(tm, env.DataFolder(), Header());
    port.Expect(u"OBS! En sändning har redan gjorts idag.\r\r"_s + TZunExport::RepeatSendText(),
                TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
    port.Expect(kSendQuestion, TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
    EXPECT_TRUE(second.Start(TZunExport::MethodDirect, send));
    EXPECT_TRUE(second.SendConfirmed());
    EXPECT_EQ(sends, 1);

    // Cancelling the question about today's send builds nothing.
    QFile::remove(DataPath(u"pcinvit.txt"_s));
    // The archive copies are still there and bring the question back. pcinvit.txt was removed
    // above so that its absence afterwards proves nothing was built.
    TZunExport third(tm, env.DataFolder(), Header());
    port.Expect(u"OBS! En sändning har redan gjorts idag.\r\r"_s + TZunExport::RepeatSendText(),
                TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::Cancel);
    EXPECT_FALSE(third.Start(TZunExport::MethodDirect, send));
    EXPECT_FALSE(third.FileBuilt());
    EXPECT_FALSE(QFile::exists(DataPath(u"pcinvit.txt"_s)));
}

TEST_F(SendFileTest, StartWithoutMethodOrRows)
{
    TZunExport empty(tm, env.DataFolder(), Header());
    port.Expect(u"Det finns inga poster att sända!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // Start adds its own message after the error from the build, so the user sees two.
    port.Expect(u"Inga poster har skapats!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(empty.Start(TZunExport::MethodNone, {}));

    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    TZunExport none(tm, env.DataFolder(), Header());
    port.Expect(u"Exportfil har skapats!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // Start returns false although the file was built: the return value tells of a send, and
    // FileBuilt tells of the file.
    EXPECT_FALSE(none.Start(TZunExport::MethodNone, {}));
    EXPECT_TRUE(none.FileBuilt());
}

TEST_F(SendFileTest, StartSavesACopyWhereTheUserChooses)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    const QString stick = env.WriteFile(QDir(env.Root()).filePath(u"usb/pcinvit.txt"_s), "old");
    const QString today = u"OBS! En sändning har redan gjorts idag.\r\r"_s + TZunExport::RepeatSendText();
    // One round of choosing a path: the user's answers and what the file on the stick must hold
    // afterwards.
    struct TCase
    {
        const char* what;
        QString chosen;
        TMsgDlgBtn overwrite; // None: not asked
        TMsgDlgBtn succeeded; // None: not asked
        QByteArray stickAfter;
    };
    const QByteArray sent = "sent"; // stands for the send file's bytes, read below
    // The order matters, as the rounds share one folder: the stick holds "old" until the third
    // round replaces it, and in the fourth it still has that copy. Keeping the existing file does
    // not end the flow; the question whether the send succeeded still comes. The data folder's own
    // file, named in other letter case, is taken without an overwrite question.
    const TCase cases[] = {
        {"cancelled choice", QString(), TMsgDlgBtn::None, TMsgDlgBtn::None, "old"},
        {"existing file kept", stick, TMsgDlgBtn::Cancel, TMsgDlgBtn::No, "old"},
        {"existing file replaced", stick, TMsgDlgBtn::OK, TMsgDlgBtn::Yes, sent},
        {"the data folder's own file", DataPath(u"PCINVIT.TXT"_s), TMsgDlgBtn::None, TMsgDlgBtn::Yes, sent},
    };
    bool first = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // From the second round on, the archive file of the round before counts as today's send.
        if (!first)
            port.Expect(today, TMsgDlgType::Confirmation, kOkCancel, TMsgDlgBtn::OK);
        first = false;
        port.AnswerSaveFile(c.chosen);
        if (c.overwrite != TMsgDlgBtn::None)
            port.Expect(u"Filen finns redan, vill du skriva över?"_s, TMsgDlgType::Confirmation, kOkCancel,
                        c.overwrite);
        if (c.succeeded != TMsgDlgBtn::None)
            port.Expect(u"Lyckades sändningen?"_s, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No,
                        c.succeeded);
        TZunExport send(tm, env.DataFolder(), Header());
        // Only a Yes to the last question makes Start return true; a cancelled choice never
        // reaches it.
        EXPECT_EQ(send.Start(TZunExport::MethodChoosePath, {}), c.succeeded == TMsgDlgBtn::Yes);
        const QByteArray pcinvit = TTestEnvironment::ReadFile(DataPath(u"pcinvit.txt"_s));
        // The rows, header and clock do not change between rounds, so the file built in the fourth
        // round equals the copy made in the third.
        EXPECT_EQ(TTestEnvironment::ReadFile(stick), c.stickAfter == sent ? pcinvit : c.stickAfter);
        if (c.chosen == stick && c.stickAfter == sent) { // the copy keeps the send file's date
            EXPECT_EQ(QFileInfo(stick).lastModified(), QFileInfo(DataPath(u"pcinvit.txt"_s)).lastModified());
        }
        // Checked in each round, so a question that was queued but not asked is reported under the
        // case it belongs to.
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}
