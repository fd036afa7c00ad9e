/*
 * Checks the general helper routines: message dialogs, text fields, number and date conversion,
 * file handling, starting programs and the guard that detects a second program start. Many tests
 * run a table of inputs and expected results through one routine. Calls that should fail go
 * through ErrorOf, which hands back the message so that its exact wording can be compared. The
 * file tests share a fixture with a temporary folder, and they write and read raw bytes, so line
 * breaks and encodings are compared unchanged.
 */
#include "foundation/utils.h"
#include "platform/single_instance.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "support/test_strings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A file that cannot be opened gives the same empty result as an empty file. Where the difference
// matters, the tests ask QFile::exists as well.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opened without the Text flag, so the bytes reach the disk as given. A failed ASSERT leaves only
// this helper: the calling test is marked as failed but runs on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The message of the EDravikError subclass E that call raises; empty (and a failure) otherwise.
template <typename E>
QString ErrorOf(const std::function<void()>& call)
{
    // Handlers are tried in order, so E comes before the general one. Another standard exception
    // becomes a test failure that shows its text, and the empty result then fails the caller's
    // comparison too.
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

// --- Message dialog ---

TEST(ShowMessageDialog, GoesThroughTheUserPortAndReturnsTheAnswer)
{
    TScriptedUserPort port;
    // Both dialogs are scripted before the first one is shown. The last value of each Expect is
    // the button that the port gives as the answer.
    port.Expect(S("Spara ändringarna?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel, TMsgDlgBtn::No)
        .Expect(S("Filen finns ej!"), TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_EQ(ShowMessageDialog(S("Spara ändringarna?"), TMsgDlgType::Confirmation,
                                TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel),
              TMsgDlgBtn::No);
    EXPECT_EQ(ShowMessageDialog(S("Filen finns ej!"), TMsgDlgType::Error, TMsgDlgBtn::OK, 0), TMsgDlgBtn::OK);
    EXPECT_EQ(port.Messages().size(), 2);
}

// --- Text and numbers ---

TEST(TextRoutines, FixedWidthFields)
{
    // The width is exact in both directions: a text that is too long loses its end, so 1234567 in
    // six places becomes 123456, while 7 in two places becomes 07.
    EXPECT_EQ(PadLeftZeros(S("1234567"), 6), S("123456"));
    EXPECT_EQ(PadLeftZeros(S("7"), 2), S("07"));
    EXPECT_EQ(PadLeftZeros(QString(), 3), S("000"));
    EXPECT_EQ(PadRight(S("ab"), 4), S("ab  "));
    EXPECT_EQ(PadRight(S("abcdef"), 4), S("abcd"));
    // A width of zero, like the negative count for RepeatChar below, gives an empty text and no
    // error.
    EXPECT_EQ(PadRight(S("ab"), 0), QString());
    EXPECT_EQ(CutTo(S("abcdef"), 3), S("abc"));
    EXPECT_EQ(CutTo(S("ab"), 3), S("ab"));
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 3), S("---"));
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), -2), QString());
}

TEST(TextRoutines, BlankAndTrim)
{
    EXPECT_TRUE(IsBlank(QString()));
    // Tabs and line breaks count as blank here, while TrimSpaces below leaves a tab alone.
    EXPECT_TRUE(IsBlank(S(" \t\r\n ")));
    EXPECT_FALSE(IsBlank(S("  x ")));
    EXPECT_EQ(TrimSpaces(S("  a b  ")), S("a b"));
    EXPECT_EQ(TrimSpaces(S("\ta ")), S("\ta")); // only the blank is trimmed
    // An empty text holds no other character, so it passes. Callers that need at least one
    // character must check for that themselves.
    EXPECT_TRUE(ConsistsOf(QString(), QLatin1Char('0')));
    EXPECT_TRUE(ConsistsOf(S("000"), QLatin1Char('0')));
    EXPECT_FALSE(ConsistsOf(S("0010"), QLatin1Char('0')));
    EXPECT_TRUE(SameString(S("Ko"), S("Ko")));
    EXPECT_FALSE(SameString(S("Ko"), S("ko")));
}

TEST(TextRoutines, ReplaceFirstAndAppendWithSeparator)
{
    QString text = S("a=1 AND a=1");
    ReplaceFirst(text, S("a=1"), S("b=2"));
    EXPECT_EQ(text, S("b=2 AND a=1"));
    // A text that is not found leaves the target unchanged.
    ReplaceFirst(text, S("zzz"), S("y"));
    EXPECT_EQ(text, S("b=2 AND a=1"));

    QString filter;
    // The separator, with a blank on both sides, is added only when there is something to
    // separate: an empty filter becomes X, and A becomes A AND X.
    AppendWithSeparator(filter, S("X"), S("AND"));
    EXPECT_EQ(filter, S("X"));
    filter = S("A");
    AppendWithSeparator(filter, S("X"), S("AND"));
    EXPECT_EQ(filter, S("A AND X"));
}

TEST(TextRoutines, DelimitedField)
{
    struct TCase
    {
        const char* text;
        const char* delimiter;
        int n;
        const char* expected;
    };
    // Fields are counted from 1. Field 0 and fields past the end give an empty text, which is also
    // what an empty field gives: in a;;c field 2 is empty and c is field 3. A delimiter of several
    // characters is matched as a whole.
    const TCase cases[] = {
        {"a;b;c", ";", 2, "b"}, {"a;b;c", ";", 3, "c"},    {"a;b;c", ";", 4, ""},
        {"a;b;c", ";", 0, ""},  {"abc", ";", 1, "abc"},    {"a;;c", ";", 2, ""},
        {"a;;c", ";", 3, "c"},  {"x<>y<>z", "<>", 2, "y"}, {"a;b;", ";", 3, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DelimitedField(S(c.text), S(c.delimiter), c.n), S(c.expected)) << c.text << " field " << c.n;
}

TEST(TextRoutines, TakeFieldConsumesFixedWidthColumns)
{
    // The first five characters, 0042 and a blank, are cut off and returned trimmed. The next six,
    // Rosa and two blanks, go the same way and leave X.
    QString line = S("0042 Rosa  X");
    EXPECT_EQ(TakeField(line, 5), S("0042"));
    EXPECT_EQ(TakeField(line, 6), S("Rosa"));
    EXPECT_EQ(line, S("X"));
    EXPECT_EQ(TakeField(line, 3), QString()); // too short: nothing is taken
    EXPECT_EQ(line, S("X"));
    // Long enough for a field of three, but a blank line is left as it is. A loop that runs until
    // the line is empty would therefore not end on it.
    QString blank = S("      ");
    EXPECT_EQ(TakeField(blank, 3), QString());
    EXPECT_EQ(blank, S("      "));
}

TEST(TextRoutines, NumbersInTexts)
{
    // The hyphen is part of the number text; the blank ends it.
    EXPECT_EQ(LeadingNumberText(S("752-0012 Rosa")), S("752-0012"));
    EXPECT_EQ(LeadingNumberText(S("Rosa")), QString());
    EXPECT_EQ(LeadingNumberText(S("   ")), QString());

    struct TDigits
    {
        const char* text;
        int expected;
    };
    // Anything but plain digits gives -1, including a sign, a blank at either end or no text at
    // all. Leading zeros do no harm however many there are, and the largest 32-bit value still
    // fits.
    const TDigits digits[] = {
        {"0042", 42},
        {" 0042", -1},
        {"0042 ", -1},
        {"", -1},
        {"   ", -1},
        {"-1", -1},
        {"4a", -1},
        {"2147483647", 2147483647},
        {"000000000000042", 42},
    };
    for (const TDigits& d : digits)
        EXPECT_EQ(DigitsToInt(S(d.text)), d.expected) << '"' << d.text << '"';
}

TEST(TextRoutines, CodeListItemsStartWithTheirCode)
{
    // The code is the text before the first blank, read as a number, or the whole text when there
    // is no blank. If that part is no number, the result is -1.
    EXPECT_EQ(LeadingCode(S("2 Sinläggning")), 2);
    EXPECT_EQ(LeadingCode(S("10 Ej dräktig")), 10);
    EXPECT_EQ(LeadingCode(S("17")), 17);
    EXPECT_EQ(LeadingCode(S("Ej dräktig")), -1);
    EXPECT_EQ(LeadingCode(QString()), -1);
    EXPECT_EQ(LeadingCode(S(" 3 Tre")), -1); // the text before the first blank is empty

    const QStringList list = {S("0 Ingen"), S("2 Sinläggning"), S("Rubrik"), S("10 Ej dräktig")};
    EXPECT_EQ(CodeOfItem(list, 1), 2);
    // A heading without a code gives -1, the same as an index outside the list below, so the
    // result does not tell the two apart.
    EXPECT_EQ(CodeOfItem(list, 2), -1);
    EXPECT_EQ(CodeOfItem(list, -1), -1);
    EXPECT_EQ(CodeOfItem(list, 4), -1);
    // The result is the position in the list, not the code: code 10 stands at index 3.
    EXPECT_EQ(IndexOfCode(list, 10), 3);
    EXPECT_EQ(IndexOfCode(list, 0), 0);
    EXPECT_EQ(IndexOfCode(list, 5), -1);
}

TEST(RoundToDecimals, HalvesGoToTheEvenNeighbour)
{
    struct TCase
    {
        int decimals;
        double value;
        double expected;
    };
    // Every half here is exact in binary, so the tie really is a tie.
    const TCase cases[] = {
        {0, 2.5, 2.0},    {0, 3.5, 4.0},    {0, -2.5, -2.0},  {0, 0.5, 0.0},    {0, 2.4999, 2.0},
        {1, 0.25, 0.2},   {1, 0.75, 0.8},   {2, 0.125, 0.12}, {2, 0.375, 0.38}, {1, 12.34, 12.3},
        {1, 23.96, 24.0}, {-1, 25.0, 20.0}, {-1, 35.0, 40.0}, {3, 1.0, 1.0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.decimals, c.value), c.expected)
            << c.value << " to " << c.decimals << " decimals";
}

// Values just below a half in binary stay below it: the value is divided by the step 10^-n, not
// multiplied by 10^n (which would make 10.35 a tie and round it up).
TEST(RoundToDecimals, ValuesNotExactInBinaryRoundAsTheyLie)
{
    struct TCase
    {
        int decimals;
        double value;
        double expected;
    };
    // The division rounds too, so nearby cases can differ. 2.675 divided by 0.01 comes out as
    // exactly 267.5, a tie that goes to 268 and gives 2.68. 1.005 divided by 0.01 stays just below
    // 100.5 and gives 1.0. The quotient 22.4 / (21.7 / 24.0) is about 24.774, so it is no tie at
    // all and becomes 24.8.
    const TCase cases[] = {
        {1, 10.35, 10.3}, {1, (10 * 60 + 21) / 60.0, 10.3}, // 10 h 21 min
        {1, 0.15, 0.1},   {1, 0.35, 0.3},
        {1, 12.25, 12.2}, {1, 22.4 / (21.7 / 24.0), 24.8},
        {2, 2.675, 2.68}, {2, 1.005, 1.0},
        {1, 10.1, 10.1}, // scaled back exactly: the double nearest to 10.1, not 101 * 0.1
        {1, 9.7, 9.7},
    };
    // The results are the doubles nearest to the rounded decimals, exactly.
    for (const TCase& c : cases)
        EXPECT_EQ(RoundToDecimals(c.decimals, c.value), c.expected) << c.value << " to " << c.decimals << " decimals";
}

// --- Dates and times ---

TEST(CompactDates, ConvertYearMonthDayTexts)
{
    struct TCase
    {
        const char* text;
        QDate expected;
    };
    // Two-digit years from 50 belong to the 1900s and those up to 49 to the 2000s: 500301 is in
    // 1950 and 491231 in 2049. Texts that already have hyphens are accepted too, even with a month
    // or day of one digit.
    const TCase cases[] = {
        {"20240115", QDate(2024, 1, 15)}, {"240115", QDate(2024, 1, 15)},  {"990115", QDate(1999, 1, 15)},
        {"500301", QDate(1950, 3, 1)},    {"491231", QDate(2049, 12, 31)}, {"2024-01-15", QDate(2024, 1, 15)},
        {"24-01-15", QDate(2024, 1, 15)}, {"99-1-5", QDate(1999, 1, 5)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompactToDate(S(c.text)), c.expected) << c.text;
    EXPECT_EQ(TextToDate(S("2024-02-29")), QDate(2024, 2, 29));
}

TEST(CompactDates, ConversionErrors)
{
    // A year that is no number: the invalid-integer text with "integer value" turned into "date".
    EXPECT_EQ(ErrorOf<EConvertError>([] { TextToDate(S("20x4-01-15")); }), S("'20x4' is not a valid date"));
    // The second character is the letter O, not a zero. The first four characters are read as the
    // year, and only that part is quoted in the message.
    EXPECT_EQ(ErrorOf<EConvertError>([] { CompactToDate(S("2O240115")); }), S("'2O24' is not a valid date"));
    // The message quotes the text after the hyphens are put in, not the text that was passed.
    EXPECT_EQ(ErrorOf<EConvertError>([] { CompactToDate(S("20241315")); }), S("'2024-13-15' is not a valid date"));
    // The century is added before the date is checked, so the message shows 2023, which is not a
    // leap year.
    EXPECT_EQ(ErrorOf<EConvertError>([] { CompactToDate(S("230229")); }), S("'2023-02-29' is not a valid date"));
    EXPECT_EQ(ErrorOf<EConvertError>([] { CompactToDate(S("abc")); }), S("'abc' is not a valid date"));
    EXPECT_EQ(ErrorOf<EConvertError>([] { TextToDate(QString()); }), S("'' is not a valid date"));
    // Digits that exceed the integer range raise an error, whereas a text that is not made of
    // digits just returns -1.
    EXPECT_EQ(ErrorOf<EConvertError>([] { DigitsToInt(S("99999999999")); }),
              S("'99999999999' is not a valid integer value"));
}

TEST(CompactTimes, ConvertHourMinuteSecondTexts)
{
    struct TCase
    {
        const char* text;
        QTime expected;
    };
    // The last four of five digits are minutes and seconds, so 93015 is 9:30:15. From six digits
    // on, the first six count and the rest is ignored: 0930159 gives the same time. Four digits or
    // an empty text give a null time without an error.
    const TCase cases[] = {
        {"93015", QTime(9, 30, 15)},
        {"093015", QTime(9, 30, 15)},
        {"235959", QTime(23, 59, 59)},
        {"0930159", QTime(9, 30, 15)},
        {"000000", QTime(0, 0, 0)},
        {"0930", QTime()},
        {"", QTime()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompactToTime(S(c.text)), c.expected) << c.text;

    EXPECT_EQ(ErrorOf<EConvertError>([] { CompactToTime(S("246000")); }), S("'24:60:00' is not a valid time"));
    // With five characters the hour is the single first one, and the message shows it without a
    // leading zero.
    EXPECT_EQ(ErrorOf<EConvertError>([] { CompactToTime(S("9x015")); }), S("'9:x0:15' is not a valid time"));
}

TEST(DateRoutines, ExpandYearMonth)
{
    // The same century limit as for dates: 4912 gains 200000 and 5001 gains 190000. Values that
    // already have a four-digit year, and zero, come back unchanged.
    EXPECT_EQ(ExpandYearMonth(2401), 202401);
    EXPECT_EQ(ExpandYearMonth(9912), 199912);
    EXPECT_EQ(ExpandYearMonth(4912), 204912);
    EXPECT_EQ(ExpandYearMonth(5001), 195001);
    EXPECT_EQ(ExpandYearMonth(202401), 202401);
    EXPECT_EQ(ExpandYearMonth(0), 0);
}

TEST(DateRoutines, ShiftDate)
{
    struct TCase
    {
        const char* kind;
        int n;
        QDate date;
        QDate expected;
    };
    // A day that the target month lacks becomes its last day: January 31 plus one month is
    // February 29 in 2024 but February 28 in 2023. The date comes back unchanged for the kind w,
    // for a result past the year 9999 and for a null date.
    const TCase cases[] = {
        {"m", 1, QDate(2024, 1, 31), QDate(2024, 2, 29)},
        {"m", 1, QDate(2023, 1, 31), QDate(2023, 2, 28)},
        {"m", -2, QDate(2024, 1, 15), QDate(2023, 11, 15)},
        {"d", 1, QDate(2024, 2, 28), QDate(2024, 2, 29)},
        {"d", -1, QDate(2024, 3, 1), QDate(2024, 2, 29)},
        {"y", 1, QDate(2024, 2, 29), QDate(2025, 2, 28)},
        {"w", 1, QDate(2024, 1, 1), QDate(2024, 1, 1)},
        {"m", 1, QDate(9999, 12, 1), QDate(9999, 12, 1)},
        {"d", 5, QDate(), QDate()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShiftDate(S(c.kind), c.n, c.date), c.expected) << c.kind << c.n;
}

TEST(DateRoutines, FormatDateOrZeros)
{
    const QDate date(2024, 3, 5);
    EXPECT_EQ(FormatDateOrZeros(S("yyyymmdd"), date), S("20240305"));
    EXPECT_EQ(FormatDateOrZeros(S("yymmdd"), date), S("240305"));
    EXPECT_EQ(FormatDateOrZeros(S("yyyymmdd"), QDate()), S("00000000"));
    // December 30, 1899 is day zero of a Delphi date value, so it is treated as no date, just like
    // the null date above.
    EXPECT_EQ(FormatDateOrZeros(S("yymmdd"), QDate(1899, 12, 30)), S("000000"));
}

TEST(DateRoutines, FormatDelphiDateTime)
{
    const QDate date(2024, 1, 5);
    const QTime time(7, 8, 9, 45);
    struct TCase
    {
        const char* format;
        const char* expected;
    };
    // The meaning of mm depends on its place: after hours it is minutes, otherwise the month,
    // while n is minutes in both rows that use it. A slash stands for the date separator and comes
    // out as a hyphen. Text in single or double quotes is copied as it is, so the quoted mm and yy
    // stay letters around the day 05. The milliseconds 45 are filled up to 045 by zzz.
    const TCase cases[] = {
        {"hhnnss", "070809"},         {"hh:mm", "07:08"},
        {"d/m/yy", "5-1-24"},         {"d mmmm yyyy", "5 januari 2024"},
        {"yyyy-mm-dd", "2024-01-05"}, {"'mm'dd\"yy\"", "mm05yy"},
        {"h.n.s.zzz", "7.8.9.045"},   {"dddd", "fredag"},
        {"ddddd", "2024-01-05"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDelphiDateTime(S(c.format), date, time), S(c.expected)) << c.format;
}

// --- Files ---

class FileRoutines : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // googletest builds a new fixture for each test, so the folder starts empty. It is deleted
    // with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(FileRoutines, CopyFileToCopiesAllBlocksAndTakesTheSourceTime)
{
    QByteArray content(2 * 8192, 'x'); // a whole number of blocks: the last read returns nothing
    // The last byte of the first block differs from the rest, so a copy that mixes up the block
    // border does not compare equal.
    content[8191] = 'y';
    const QString source = Path(S("isoin.dat"));
    WriteAll(source, content);
    // Three days back is far enough that a kept time and a fresh one cannot be confused.
    const QDateTime past = QDateTime::currentDateTime().addDays(-3);
    {
        // setFileTime needs an open file. The inner block closes it again before the copy starts.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }

    CopyFileTo(source, Path(S("copy.dat")), false);
    EXPECT_EQ(ReadAll(Path(S("copy.dat"))), content);
    // Compared in whole seconds, since file systems differ in how finely they store times.
    EXPECT_EQ(QFileInfo(Path(S("copy.dat"))).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());

    // keep new date: the copy keeps the time of its writing
    CopyFileTo(source, Path(S("fresh.dat")), true);
    EXPECT_GT(QFileInfo(Path(S("fresh.dat"))).lastModified(), past.addDays(1));

    // a folder as destination receives the source's name; an existing file is replaced
    ASSERT_TRUE(QDir(dir.path()).mkdir(S("sub")));
    // The old content is longer than the new, so bytes left behind by an overwrite without
    // truncation would show.
    WriteAll(Path(S("sub/isoin.dat")), "old, longer than nothing");
    const QByteArray small = "abc";
    WriteAll(source, small);
    CopyFileTo(source, Path(S("sub")), false);
    EXPECT_EQ(ReadAll(Path(S("sub/isoin.dat"))), small);
}

TEST_F(FileRoutines, CopyFileToReportsItsErrors)
{
    const QString missing = Path(S("saknas.dat"));
    EXPECT_EQ(ErrorOf<EFOpenError>([&] { CopyFileTo(missing, Path(S("x.dat")), false); }),
              S("Kan inte öppna filen ") + missing);

    const QString source = Path(S("a.dat"));
    WriteAll(source, "data");
    // The folder does not exist, so the source can be opened but the target cannot be created. The
    // error type and text differ from those for a missing source.
    const QString badTarget = QDir::toNativeSeparators(Path(S("nofolder/x.dat")));
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { CopyFileTo(source, badTarget, false); }),
              S("Kan inte skapa filen ") + badTarget);

    // Onto itself: refused, and the file keeps its content.
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { CopyFileTo(source, source, false); }), S("Kan inte skapa filen ") + source);
    EXPECT_EQ(ReadAll(source), QByteArray("data"));
}

TEST_F(FileRoutines, RotateNumberedCopiesKeepsGenerations)
{
    const QString current = Path(S("data.xml"));
    WriteAll(current, "first");
    EXPECT_TRUE(RotateNumberedCopies(dir.path(), S("data"), S("xml"), false, 3));
    EXPECT_FALSE(QFile::exists(current));
    EXPECT_EQ(ReadAll(Path(S("data.001"))), QByteArray("first"));

    // No data.xml: data.001 still moves on.
    EXPECT_TRUE(RotateNumberedCopies(dir.path(), S("data"), S("xml"), false, 3));
    EXPECT_FALSE(QFile::exists(Path(S("data.001"))));
    EXPECT_EQ(ReadAll(Path(S("data.002"))), QByteArray("first"));

    // At the start only data.002 exists, holding first. The round for second moves it to data.003,
    // and the round for third pushes it out, as three generations are kept. After fourth the files
    // hold fourth, third and second, from 001 to 003.
    for (const char* text : {"second", "third", "fourth"}) {
        WriteAll(current, text);
        EXPECT_TRUE(RotateNumberedCopies(dir.path(), S("data"), S("xml"), false, 3));
    }
    EXPECT_EQ(ReadAll(Path(S("data.001"))), QByteArray("fourth"));
    EXPECT_EQ(ReadAll(Path(S("data.002"))), QByteArray("third"));
    EXPECT_EQ(ReadAll(Path(S("data.003"))), QByteArray("second"));
    EXPECT_FALSE(QFile::exists(Path(S("data.004"))));

    // Copying leaves the file in place.
    WriteAll(current, "fifth");
    // Older generations move up in copy mode as well: third goes from 002 to 003 and second drops
    // out.
    EXPECT_TRUE(RotateNumberedCopies(dir.path(), S("data"), S("xml"), true, 3));
    EXPECT_EQ(ReadAll(current), QByteArray("fifth"));
    EXPECT_EQ(ReadAll(Path(S("data.001"))), QByteArray("fifth"));
    EXPECT_EQ(ReadAll(Path(S("data.003"))), QByteArray("third"));
}

TEST_F(FileRoutines, SaveTextToFileWritesWindows1252WithCrLf)
{
    const QString file = Path(S("json_utg.txt"));
    WriteAll(file, "old content that is longer");
    ASSERT_TRUE(SaveTextToFile(S("Åsa kör €"), file));
    // In Windows-1252 each of these letters is one byte, and the euro sign is 0x80. The line break
    // at the end is added by the routine, and nothing of the longer old content remains.
    EXPECT_EQ(ReadAll(file), QByteArray("\xC5sa k\xF6r \x80\r\n"));
    // A file that cannot be created is reported by the return value here, not by an exception as
    // in CopyFileTo.
    EXPECT_FALSE(SaveTextToFile(S("x"), Path(S("nofolder/x.txt"))));
}

TEST_F(FileRoutines, LoadTextFileSplitsEveryKindOfLineBreak)
{
    struct TCase
    {
        const char* name;
        QByteArray bytes;
        const char* expected;
    };
    // The separator follows each line, including a last line without a break, so a file with
    // content ends in a bar. The first UTF-16 case uses U+2028 and U+2029, which count as line
    // breaks too. Its bytes contain zeros, so the array needs the explicit length of 12. The
    // literals are split because a hex escape would otherwise swallow a following a or b as
    // another digit.
    const TCase cases[] = {
        {"lf and last line without break", "a\nb", "a|b|"},
        {"cr lf is one break", "a\r\nb\r\n", "a|b|"},
        {"lf cr is two", "a\n\rb", "a||b|"},
        {"cr, vt, ff", "a\rb\vc\fd", "a|b|c|d|"},
        {"empty lines", "\n\na\n", "||a|"},
        {"empty file", "", ""},
        {"ansi bytes", "\xE5\xE4\xF6\x80", "åäö€|"},
        {"utf-16 le",
         QByteArray("\xFF\xFE"
                    "a\0\x28\x20"
                    "b\0\x29\x20"
                    "\xE5\0",
                    12),
         "a|b|å|"},
        {"utf-16 be",
         QByteArray("\xFE\xFF"
                    "\0a\0\r\0\n\0\xE5",
                    10),
         "a|å|"},
    };
    for (const TCase& c : cases) {
        const QString file = Path(S("t.txt"));
        WriteAll(file, c.bytes);
        EXPECT_EQ(LoadTextFile(file, S("|")), S(c.expected)) << c.name;
    }
    // A missing file raises nothing and reads like an empty one.
    EXPECT_EQ(LoadTextFile(Path(S("saknas.txt")), S("|")), QString());
}

TEST_F(FileRoutines, ConvertFileToUtf8)
{
    const QString source = Path(S("ansi.txt"));
    WriteAll(source, "\xC5sa\nk\xF6r");
    // The source is read as Windows-1252. Its single line feed becomes CR LF, and the last line
    // gains a break it did not have.
    ConvertFileToUtf8(source, Path(S("utf8.txt")));
    EXPECT_EQ(ReadAll(Path(S("utf8.txt"))), S("Åsa\r\nkör\r\n").toUtf8());

    const QString missing = Path(S("saknas.txt"));
    EXPECT_EQ(ErrorOf<EFOpenError>([&] { ConvertFileToUtf8(missing, Path(S("y.txt"))); }),
              S("Kan inte öppna filen ") + missing);
}

TEST_F(FileRoutines, HasAttribute)
{
    const QString file = Path(S("f.txt"));
    WriteAll(file, "x");
    EXPECT_FALSE(HasAttribute(file, faReadOnly | faDirectory | faHidden));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
    EXPECT_TRUE(HasAttribute(file, faReadOnly));
    // One matching flag is enough: the folder is not hidden but still passes as a directory.
    EXPECT_TRUE(HasAttribute(dir.path(), faDirectory | faHidden));
    // A path that does not exist has none of the attributes, so the answer is false and no error
    // is raised.
    EXPECT_FALSE(HasAttribute(Path(S("saknas")), faReadOnly | faDirectory | faHidden | faArchive | faSysFile));
}

// --- Programs and system ---

// Waits for a file to appear; false after ten seconds.
bool WaitForFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > 10000)
            return false;
        // Keeps the loop from using a full processor core. No events are handled while it sleeps.
        QThread::msleep(20);
    }
    return true;
}

TEST_F(FileRoutines, RunAndWaitWaitsForTheProgram)
{
    const QString done = Path(S("done"));
    // The program writes its file only after 0.3 seconds, so finding the file right after the call
    // proves that the call waited.
    EXPECT_TRUE(RunAndWait(S("/bin/sh -c \"sleep 0.3; touch '") + done + S("'\""), 1));
    EXPECT_TRUE(QFile::exists(done));
    EXPECT_FALSE(RunAndWait(Path(S("no-such-program")) + S(" -x"), 1));
}

TEST_F(FileRoutines, RunAndWaitStopsWhenTheFlagIsCleared)
{
    // The program runs until "go" appears; only then does it write "done".
    const QString go = Path(S("go"));
    const QString done = Path(S("done"));
    const QString script = S("while [ ! -e '") + go + S("' ]; do sleep 0.05; done; touch '") + done + S("'");
    bool keepWaiting = true;
    // Declared after keepWaiting and so destroyed before it. A timer that has not fired goes with
    // its context and cannot write to a dead variable.
    QObject context;
    // The timer fires from the event loop, so the flag is cleared only if RunAndWait handles
    // events while it waits.
    QTimer::singleShot(250, &context, [&keepWaiting] { keepWaiting = false; });
    // True although the program has not ended: giving up the wait is not a failure, unlike a
    // program that cannot be started.
    EXPECT_TRUE(RunAndWait(S("/bin/sh -c \"") + script + S("\""), 0, &keepWaiting));
    EXPECT_FALSE(keepWaiting);
    EXPECT_FALSE(QFile::exists(done));
    // The program was left running: it finishes once allowed to.
    WriteAll(go, "");
    EXPECT_TRUE(WaitForFile(done));
}

TEST(SingleInstance, TheFirstCallerKeepsTheNameAndIsAskedToComeToTheFront)
{
    // The process id keeps test runs that go on at the same time from holding each other's name.
    const QString name = S("DravikUtilsTest-") + QString::number(QCoreApplication::applicationPid());
    EXPECT_FALSE(AnotherInstanceRunning(name));
    EXPECT_FALSE(AnotherInstanceRunning(name)); // this process owns it already
    TSingleInstance* guard = SingleInstanceGuard();
    // The spy below needs a real object, so the test stops here without one. The guard is fetched
    // after the calls above, which take the name.
    ASSERT_NE(guard, nullptr);
    QSignalSpy activated(guard, &TSingleInstance::activationRequested);

    // A second program start: it finds the name held and asks the first to come to the front.
    TSingleInstance second(name);
    // A second object in the same process is enough to play the second program start.
    EXPECT_TRUE(second.AnotherInstanceRunning());
    // wait() sees only signals that arrive after it is called. The count is therefore looked at
    // first, in case the request has already come in.
    EXPECT_TRUE(activated.count() > 0 || activated.wait(5000));
}

TEST(SystemQueries, SpecialFoldersComeFromTheFolderStandIn)
{
    // Must stand before the queries, as the folders they return are those of this environment.
    TTestEnvironment env;
    EXPECT_EQ(GetSpecialFolder(35), QDir::toNativeSeparators(env.CommonAppData()));
    EXPECT_EQ(GetSpecialFolder(38), QDir::toNativeSeparators(env.ProgramFiles()));
    // A number without a folder here gives an empty text.
    EXPECT_EQ(GetSpecialFolder(5), QString());
}

} // namespace
