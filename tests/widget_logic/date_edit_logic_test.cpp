/*
 * Checks the handling of typed dates through static functions, without an edit field. Compact
 * forms are written out with a four-digit year and dashes, and typed text is read as a date under
 * the shared locale formats. The remaining tests cover which characters may be typed and where the
 * first part of the text ends.
 */
#include "platform/locale_formats.h"
#include "support/qt_print.h"
#include "widget_logic/date_edit_logic.h"

#include <gtest/gtest.h>

namespace {

TEST(DateEditLogic, ExpandsTheCompactForms)
{
    struct Case
    {
        const char* typed;
        const char* expanded;
    };
    const Case cases[] = {
        {"20240115", "2024-01-15"},   // yyyymmdd
        {"24-01-15", "2024-01-15"},   // yy-mm-dd
        {"240115", "2024-01-15"},     // yymmdd
        {"2024-01-15", "2024-01-15"}, // already written out
        // Texts of 8 or 6 characters that contain separators are no compact forms.
        {"2024-1-5", "2024-1-5"},
        {"24-1-5", "24-1-5"},
        {"2024-01-", "2024-01-"},
        {"2024011", "2024011"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDateEditLogic::ExpandCompact(QString::fromLatin1(c.typed)), QString::fromLatin1(c.expanded))
            << c.typed;
}

TEST(DateEditLogic, ReadsTypedTextInTheLocale)
{
    // The formats are static state shared by the process, so the test chooses them before reading
    // any text.
    TLocaleFormats::Set(TLocaleFormats::Swedish());
    EXPECT_EQ(TDateEditLogic::ToDate(QStringLiteral("20240115")), QDate(2024, 1, 15));
    EXPECT_EQ(TDateEditLogic::ToDate(QStringLiteral("240115")), QDate(2024, 1, 15));
    EXPECT_EQ(TDateEditLogic::ToDate(QStringLiteral("2024-1-5")), QDate(2024, 1, 5));
    // "yy-mm-dd" always lands in this century.
    EXPECT_EQ(TDateEditLogic::ToDate(QStringLiteral("65-01-15")), QDate(2065, 1, 15));
    EXPECT_FALSE(TDateEditLogic::ToDate(QStringLiteral("2024-13-45")).isValid());
    // The compact form has the right length and digits only, yet month 13 and day 45 must still
    // make it invalid.
    EXPECT_FALSE(TDateEditLogic::ToDate(QStringLiteral("20241345")).isValid());
    EXPECT_FALSE(TDateEditLogic::ToDate(QStringLiteral("2024")).isValid());
}

TEST(DateEditLogic, AcceptsDigitsBackspaceAndTheSeparator)
{
    const QChar separator = QLatin1Char('-');
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(TDateEditLogic::IsAcceptedChar(QLatin1Char(c), separator)) << c;
    // Backspace counts as a character here; refusing it would reject the key that erases.
    EXPECT_TRUE(TDateEditLogic::IsAcceptedChar(QLatin1Char('\b'), separator));
    EXPECT_TRUE(TDateEditLogic::IsAcceptedChar(separator, separator));
    for (char c : {'/', '.', 'a', ' ', '+'})
        EXPECT_FALSE(TDateEditLogic::IsAcceptedChar(QLatin1Char(c), separator)) << c;
    EXPECT_TRUE(TDateEditLogic::IsAcceptedChar(QLatin1Char('/'), QLatin1Char('/')));
    // Unicode classes this as a decimal digit, so a check with QChar::isDigit() would let it in.
    EXPECT_FALSE(TDateEditLogic::IsAcceptedChar(QChar(0x0663), separator)); // Arabic-Indic three
}

TEST(DateEditLogic, FirstPartEndsBeforeTheFirstSeparator)
{
    EXPECT_EQ(TDateEditLogic::FirstPartLength(QStringLiteral("2024-01-15"), QLatin1Char('-')), 4);
    EXPECT_EQ(TDateEditLogic::FirstPartLength(QStringLiteral("1/15/2024"), QLatin1Char('/')), 1);
    // Without a separator the whole text is the first part; an empty text gives 0.
    EXPECT_EQ(TDateEditLogic::FirstPartLength(QStringLiteral("240115"), QLatin1Char('-')), 6);
    EXPECT_EQ(TDateEditLogic::FirstPartLength(QString(), QLatin1Char('-')), 0);
}

} // namespace
