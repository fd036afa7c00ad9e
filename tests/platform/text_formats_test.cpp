// The code page, the locale formats and day counts.
#include "platform/code_page.h"
#include "platform/day_count.h"
#include "platform/locale_formats.h"
#include "scoped_env.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace Qt::StringLiterals;

// Each row is checked in both directions, so a mistake in one half of the conversion cannot hide
// behind the other: 0x80 must give U+20AC, and U+20AC must give 0x80 again.
TEST(CodePage, TableOfTheBytes0x80To0x9F)
{
    struct TCase
    {
        unsigned char byte;
        char16_t unicode;
    };
    const TCase cases[] = {
        {0x80, 0x20AC},
        {0x82, 0x201A},
        {0x8A, 0x0160},
        {0x8C, 0x0152},
        {0x8E, 0x017D},
        {0x91, 0x2018},
        {0x96, 0x2013},
        {0x99, 0x2122},
        {0x9C, 0x0153},
        {0x9F, 0x0178},
        // The five undefined bytes stand for the control characters of the same value.
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
        // Latin-1 everywhere else.
        {0x41, u'A'},
        {0xA0, 0x00A0},
        {0xE5, u'å'},
        {0xC4, u'Ä'},
        {0xFF, u'ÿ'},
    };
    for (const TCase& c : cases) {
        // The cast makes a failure print the byte as a number, 128 for 0x80; an unsigned char
        // would be written out as a raw character.
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(TCodePage::ToUnicode(c.byte).unicode(), c.unicode);
        EXPECT_EQ(TCodePage::FromUnicode(QChar(c.unicode)), c.byte);
        // The undefined bytes count as encodable too: U+0081 has the byte 0x81 and is not replaced
        // by a question mark.
        EXPECT_TRUE(TCodePage::CanEncode(QChar(c.unicode)));
    }
}

TEST(CodePage, AllBytesRoundTripAndOtherCharactersBecomeAQuestionMark)
{
    QByteArray all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = TCodePage::ToUnicode(all);
    // One character per byte, the zero byte included. A shorter text would mean that the
    // conversion stopped at a zero or joined bytes.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(TCodePage::FromUnicode(text), all);

    EXPECT_FALSE(TCodePage::CanEncode(QChar(0x03A9)));
    // U+0100 is the first character past Latin-1. Cut down to its low byte it would turn into
    // 0x00, so it has to be refused and not shortened.
    EXPECT_FALSE(TCodePage::CanEncode(QChar(0x0100)));
    // Ω, a letter outside the table, and a character beyond the basic plane (one '?' for it).
    EXPECT_EQ(TCodePage::FromUnicode(u"Ω-Ā-😀-€"_s), QByteArray("?-?-?-\x80"));
}

namespace {

// Every test here starts and ends with the Swedish formats.
class LocaleFormats : public ::testing::Test
{
protected:
    // The formats are set through static calls and outlive a test object, so a test that changes
    // them would otherwise decide what the next one sees. TearDown also runs when an ASSERT has
    // left the test early.
    void SetUp() override { TLocaleFormats::Set(TLocaleFormats::Swedish()); }
    void TearDown() override { TLocaleFormats::Set(TLocaleFormats::Swedish()); }
};

} // namespace

TEST_F(LocaleFormats, SwedishByDefault)
{
    // The variable has to be gone before ResetFromEnvironment reads the environment, or a value
    // set on the test machine could decide the result. The guard puts the old value back when the
    // test ends.
    TScopedEnv locale("DRAVIK_LOCALE", std::nullopt);
    TLocaleFormats::ResetFromEnvironment();
    const TLocaleFormatSettings& s = TLocaleFormats::Current();
    EXPECT_EQ(s.shortDateFormat, u"yyyy-MM-dd"_s);
    EXPECT_EQ(s.dateSeparator, u'-');
    EXPECT_EQ(s.longTimeFormat, u"HH:mm:ss"_s);
    EXPECT_EQ(s.timeSeparator, u':');
    EXPECT_EQ(s.decimalSeparator, u',');
    EXPECT_EQ(TLocaleFormats::FormatDate(QDate(2024, 3, 5)), u"2024-03-05"_s);
    // An invalid date gives an empty text. Qt compares a null and an empty QString as equal, so
    // either one passes.
    EXPECT_EQ(TLocaleFormats::FormatDate(QDate()), QString());
    EXPECT_EQ(TLocaleFormats::FormatDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), u"2024-03-05 07:08:09"_s);
}

// Under the Swedish format the order is year, month, day. Blanks around the text and missing
// leading zeros are accepted, but there must be exactly three parts separated by "-". An
// impossible day is refused and not rolled over: 2023-02-29 does not become 1 March.
TEST_F(LocaleFormats, ParseDate)
{
    struct TCase
    {
        const char16_t* text;
        QDate expected; // invalid: no date
    };
    const TCase cases[] = {
        {u"2024-03-31", QDate(2024, 3, 31)},
        {u" 2024-3-5 ", QDate(2024, 3, 5)},
        {u"24-03-31", QDate(2024, 3, 31)}, // two-digit years: 2000-2049 ...
        {u"49-1-2", QDate(2049, 1, 2)},
        {u"50-1-2", QDate(1950, 1, 2)}, // ... and 1950-1999
        {u"99-12-31", QDate(1999, 12, 31)},
        {u"2024-02-29", QDate(2024, 2, 29)},
        {u"2023-02-29", QDate()},
        {u"2024-13-01", QDate()},
        {u"2024-00-10", QDate()},
        {u"2024/03/31", QDate()},
        {u"2024-03", QDate()},
        {u"2024-03-31-1", QDate()},
        {u"2024-03-31 12:00", QDate()},
        {u"abcd-03-31", QDate()},
        {u"12345-01-01", QDate()},
        {u"", QDate()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TLocaleFormats::ParseDate(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST_F(LocaleFormats, ADayMonthYearLocale)
{
    // Only the short date format, the date separator and the decimal separator are changed; the
    // other settings keep the defaults of the struct.
    TLocaleFormatSettings british;
    british.shortDateFormat = u"dd/MM/yyyy"_s;
    british.dateSeparator = u'/';
    british.decimalSeparator = u'.';
    TLocaleFormats::Set(british);
    EXPECT_EQ(TLocaleFormats::ParseDate(u"31/03/2024"_s), QDate(2024, 3, 31));
    // The day comes first, so this is 1 February and not 2 January; the year 24 becomes 2024 as in
    // the Swedish format.
    EXPECT_EQ(TLocaleFormats::ParseDate(u"1/2/24"_s), QDate(2024, 2, 1));
    EXPECT_FALSE(TLocaleFormats::ParseDate(u"2024-03-31"_s).isValid());
    // Month 31 does not exist, and the parser does not try the parts in another order to make the
    // text fit.
    EXPECT_FALSE(TLocaleFormats::ParseDate(u"03/31/2024"_s).isValid());
    EXPECT_EQ(TLocaleFormats::FormatDate(QDate(2024, 3, 5)), u"05/03/2024"_s);
    EXPECT_EQ(TLocaleFormats::FormatFloat(2.5, 2), u"2.50"_s);
    double v = 0;
    EXPECT_TRUE(TLocaleFormats::ParseFloat(u"2.25"_s, &v));
    EXPECT_DOUBLE_EQ(v, 2.25);
    EXPECT_FALSE(TLocaleFormats::ParseFloat(u"2,25"_s, &v));
}

TEST_F(LocaleFormats, ParseTimeAndDateTime)
{
    struct TCase
    {
        const char16_t* text;
        QTime expected;
    };
    // Hours and minutes are required, seconds and their fraction are optional; ".5" is half a
    // second, 500 ms. 24:00 is refused and not taken as midnight of the next day.
    const TCase cases[] = {
        {u"8:05", QTime(8, 5)},
        {u"08:05:30", QTime(8, 5, 30)},
        {u" 23:59:59 ", QTime(23, 59, 59)},
        {u"12:00:00.5", QTime(12, 0, 0, 500)},
        {u"24:00", QTime()},
        {u"8:60", QTime()},
        {u"8", QTime()},
        {u"1:2:3:4", QTime()},
        {u"a:b", QTime()},
        {u"123:00", QTime()},
        {u"", QTime()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TLocaleFormats::ParseTime(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();

    QDate d;
    QTime t;
    ASSERT_TRUE(TLocaleFormats::ParseDateTime(u"2024-03-31 02:30:15"_s, &d, &t));
    EXPECT_EQ(d, QDate(2024, 3, 31));
    EXPECT_EQ(t, QTime(2, 30, 15));
    ASSERT_TRUE(TLocaleFormats::ParseDateTime(u"2024-03-31"_s, &d, &t));
    // t still held 02:30:15 from the call before, so this shows that a text without a time sets
    // midnight and does not leave the variable alone.
    EXPECT_EQ(t, QTime(0, 0));
    // A valid date does not save the text: with a bad time the whole parse fails.
    EXPECT_FALSE(TLocaleFormats::ParseDateTime(u"2024-03-31 25:00"_s, &d, &t));
}

TEST_F(LocaleFormats, NumbersUseTheDecimalComma)
{
    // No thousands separator is written, and the digits asked for are filled up with zeros.
    EXPECT_EQ(TLocaleFormats::FormatFloat(1234.5, 2), u"1234,50"_s);
    EXPECT_EQ(TLocaleFormats::FormatFloat(-12.5, 1), u"-12,5"_s);
    EXPECT_EQ(TLocaleFormats::FormatFloat(7, 0), u"7"_s);
    struct TCase
    {
        const char16_t* text;
        bool ok;
        double value;
    };
    const TCase cases[] = {{u"3,25", true, 3.25}, {u" -12,5 ", true, -12.5}, {u"42", true, 42.0}, {u"3.25", false, 0},
                           {u"3,2,5", false, 0},  {u"", false, 0},           {u"abc", false, 0}};
    for (const TCase& c : cases) {
        double v = -1;
        EXPECT_EQ(TLocaleFormats::ParseFloat(QString::fromUtf16(c.text), &v), c.ok)
            << QString::fromUtf16(c.text).toStdString();
        // The value is compared only for accepted texts; what v holds after a refusal is left
        // open.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST(DayCount, ZeroIsNoDate)
{
    // Day 0 falls on 1899-12-30, and 0 also means "no date". That one day therefore cannot be read
    // back, and the first date that can is day 1, 1899-12-31.
    EXPECT_EQ(DayCount::FromDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DayCount::FromDate(QDate()), 0.0);
    EXPECT_EQ(DayCount::FromDateTime(QDateTime()), 0.0);
    EXPECT_FALSE(DayCount::ToDate(0.0).isValid());
    EXPECT_FALSE(DayCount::ToDateTime(0.0).isValid());
    EXPECT_EQ(DayCount::ToDate(1.0), QDate(1899, 12, 31));
    EXPECT_EQ(DayCount::FromDate(QDate(2024, 3, 31)), 45382.0);
    // A time is the fraction of a day: 18 of 24 hours is 0.75. ToTime below looks at the fraction
    // alone and ignores the 45382 whole days.
    EXPECT_EQ(DayCount::FromTime(QTime(18, 0)), 0.75);
    EXPECT_EQ(DayCount::ToTime(45382.75), QTime(18, 0));
}

TEST(DayCount, WallClockValuesWithoutDaylightSaving)
{
    // In Swedish local time 2024-03-31 02:30 does not exist; a day count knows no time zone.
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv gives an empty value for an unset variable as well, so this flag is needed to
    // restore the difference at the end.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Stockholm");
    ::tzset();

    // UTC serves as a plain carrier of the clock reading, because local time has a gap here. The
    // 250 ms check that the fraction of a day is precise enough to give back the exact
    // millisecond.
    const QDateTime t(QDate(2024, 3, 31), QTime(2, 30, 15, 250), Qt::UTC);
    const double days = DayCount::FromDateTime(t);
    EXPECT_EQ(DayCount::ToDateTime(days), t);
    EXPECT_EQ(DayCount::ToDateTime(days).timeSpec(), Qt::UTC);

    // A day across the change to summer time is 24 hours like any other.
    const QDateTime before(QDate(2024, 3, 30), QTime(12, 0), Qt::LocalTime);
    // Only 23 hours really pass between these two noons, since the clock skips one. A difference
    // taken from elapsed time would be about 0.958 and not 1.0.
    const QDateTime after(QDate(2024, 3, 31), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(DayCount::FromDateTime(after) - DayCount::FromDateTime(before), 1.0);

    // Arithmetic on fractions of days can land a hair below midnight; date and time then agree on
    // the next day.
    const double late = std::nextafter(DayCount::FromDate(QDate(2024, 4, 1)), 0.0);
    // late is the largest double below 45383. Cutting off its fraction would give 31 March, and
    // rounding the time alone would give 00:00 on that wrong day.
    EXPECT_EQ(DayCount::ToDate(late), QDate(2024, 4, 1));
    EXPECT_EQ(DayCount::ToTime(late), QTime(0, 0));
    EXPECT_EQ(DayCount::ToDateTime(late), QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC));

    // The time zone belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which do not leave the test early and skip this.
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    ::tzset();
}
