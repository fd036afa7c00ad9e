// The entity catalogue, the code lists and the conversions of herd numbers, sex codes and birth
// identities.

#include "mansys/dd_items.h"
#include "support/qt_print.h"
#include "support/test_strings.h"

#include <gtest/gtest.h>

namespace {

// A normalised identity is the country part, six herd digits and four individual digits. Both
// numbers are padded with zeros or cut at the right: 1-45678-12 gives 1-045678-0012, while 1234567
// and 12345 become 123456 and 1234. Leading zeros go before the cut, so 0123456 gives 123456 and
// not 012345.
TEST(DDItems, NormaliseBirthId)
{
    struct Case
    {
        const char* text;
        const char* normalised; // nullptr: fails
    };
    const Case cases[] = {
        {"SE-123456-0789-9", "SE-123456-0789"},
        {"SE-123456-789-1", "SE-123456-0789"}, // individual number up to the check digit
        {"1-45678-12", "1-045678-0012"},
        {"46-12345-7", "46-012345-0007"},
        {"SE-123456-0789  ", "SE-123456-0789"},   // first four characters without a third "-"
        {"SE-123456-789   ", nullptr},            // "789 " does not convert
        {"SE-1234567-12345-1", "SE-123456-1234"}, // longer numbers keep their first digits
        {"SE-0123456-0789", "SE-123456-0789"},
        {"SE-0-0-1", "SE-000000-0000"},     // zeros keep their width
        {"SE-123456-12", "SE-123456-0012"}, // fewer than four characters without a third "-"
        {"5-000001-0001", "5-000001-0001"},
        {"-123456-0001", nullptr},   // first "-" at 1
        {"S-123456-0001", nullptr},  // country part not a number
        {"0-123456-0001", nullptr},  // one-character country must be above 0
        {"09-123456-0001", nullptr}, // two-character country must be SE or above 9
        {"se-123456-0001", nullptr}, // the prefix is put right by the reader
        {"SWE-123456-0001", nullptr},
        {"SE123456-0001", nullptr},
        {"SE-123456", nullptr}, // no second "-"
        {"SE-12a456-0001", nullptr},
        {"SE--0001", nullptr},
        {"SE-123456-", nullptr},
        {"SE-99999999999-0001", nullptr}, // beyond 32 bits
        {"", nullptr},
        {"                ", nullptr},
    };
    for (const Case& c : cases) {
        // All rows fail at the same source line, so the trace names the input that was being
        // converted.
        SCOPED_TRACE(c.text);
        QString normalised;
        const bool ok = TDDItems::NormaliseBirthId(S(c.text), &normalised);
        EXPECT_EQ(ok, c.normalised != nullptr);
        // The text is compared only when success was both expected and reported. A disagreement
        // has already failed above, and what the output holds after a failed conversion is left
        // open.
        if (ok && c.normalised) {
            EXPECT_EQ(normalised, S(c.normalised));
        }
    }
}

// The conversion to a number gives -1 for what it can't read. Blanks around the text and after SE
// are tolerated, blanks between digits are not, and the prefix may be missing but not written in
// lower case. SE12345678901 fails because 12345678901 exceeds the largest 32-bit int, 2147483647.
TEST(DDItems, HerdNumbersAndSex)
{
    struct SeCase
    {
        const char* text;
        int value;
    };
    const SeCase seCases[] = {
        {"SE123456", 123456},  {"SE 12 34", -1},
        {"SE??????", -1},      {"", -1},
        {"123456", 123456},    {"  SE 654321  ", 654321},
        {"se123456", -1},      {"SE", -1},
        {"SE12345678901", -1}, {"SESE1", -1},
    };
    for (const SeCase& c : seCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TDDItems::SeNumberValue(S(c.text)), c.value);
    }
    // Zero and negative numbers give an empty text instead of a padded one such as SE000000.
    // Positive numbers are padded to six digits, so 4711 becomes SE004711.
    EXPECT_EQ(TDDItems::SeNumberText(0), QString());
    EXPECT_EQ(TDDItems::SeNumberText(-3), QString());
    EXPECT_EQ(TDDItems::SeNumberText(4711), S("SE004711"));
    EXPECT_EQ(TDDItems::SeNumberText(123456), S("SE123456"));

    // A letter and a digit stand for the same code, and 255 is the answer for other input, the
    // empty text included.
    EXPECT_EQ(TDDItems::SexCode(S("M")), 1);
    EXPECT_EQ(TDDItems::SexCode(S("1")), 1);
    EXPECT_EQ(TDDItems::SexCode(S("F")), 2);
    EXPECT_EQ(TDDItems::SexCode(S("2")), 2);
    EXPECT_EQ(TDDItems::SexCode(S("K")), 255);
    EXPECT_EQ(TDDItems::SexCode(QString()), 255);
}

TEST(DDItems, DepartureKinds)
{
    // The number of rows is pinned, so adding or removing a kind also means looking through the
    // cases below.
    EXPECT_EQ(TDDItems::DepartureKinds().size(), 16);
    struct Case
    {
        int code;
        bool selectable;
        bool receiver;
    };
    // Only selectable rows count: 42 would need a receiver but is not accepted at all.
    const Case cases[] = {
        {1, true, true},    {32, true, true},  {42, false, false}, {45, false, false},
        {46, true, false},  {51, true, false}, {54, true, false},  {61, false, false},
        {68, false, false}, {0, false, false}, {-1, false, false}, {99, false, false},
    };
    // Codes outside the list, such as 0, -1 and 99, must answer false to both questions rather
    // than fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TDDItems::DepartureKindSelectable(c.code), c.selectable);
        EXPECT_EQ(TDDItems::ReceiverRequired(c.code), c.receiver);
    }
}

// A group is eleven digits: an eight-digit item number, two digits of width and one of decimals.
// 00050178031 is thus item 00050178, three characters wide with one decimal, and 00900080160 is a
// 16-character field without decimals.
TEST(DDItems, CatalogueAndEntityKinds)
{
    EXPECT_EQ(TDDItems::ElementGroup(TDDElement::BirthId), S("00900080160"));
    EXPECT_EQ(TDDItems::ElementGroup(TDDElement::AverageYield7Days), S("00050178031"));
    EXPECT_EQ(TDDItems::ElementGroup(TDDElement::SampleVialNumber), S("00900025150"));
    EXPECT_EQ(TDDItems::ElementGroup(TDDElement::HerdId), S("00050011080"));
    EXPECT_EQ(TDDItems::ElementGroup(TDDElement::HeaderRecordType), S("00000000080"));
    // This element has no group of its own, which shows as an empty text.
    EXPECT_EQ(TDDItems::ElementGroup(TDDElement::SamplePosition), QString());
    EXPECT_EQ(TDDItems::ElementKind(TDDElement::ReceivingHerd), TElementKind::SeNumber);
    EXPECT_EQ(TDDItems::ElementKind(TDDElement::HeaderDate), TElementKind::Date);

    struct Case
    {
        const char* text;
        int kind;
    };
    const Case cases[] = {
        {"990001", kdHeader},
        {"055021", kdCalves},
        {"055025", kdDeparture},
        {"055034", kdDryOff},
        {"055042", kdAverage7Days},
        {"055043", kdMilking},
        {"055051", kdBodyCondition},
        {"055501", kdCowRecordingAnimal},
        {"055504", kdBirthIdUpdate},
        {"055027", kdTempIn},
        {"055024", kdBackFromTempIn},
        {"55025", kdDeparture},
        {"190001", kdNoEntity},
        {"05502x", kdNoEntity},
        {"", kdNoEntity},
        {" 55025", kdNoEntity},
    };
    // The leading zero of the number is optional, since 055025 and 55025 give the same kind, but a
    // leading blank or a letter among the digits gives kdNoEntity.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TDDEventItems::EntityKind(S(c.text)), c.kind);
    }
    EXPECT_EQ(TDDEventItems::EntityNumber(kdBodyCondition), 55051);
    // The way back gives -1 for a kind without an entity number, both for kdNoEntity and for the
    // plain number 18.
    EXPECT_EQ(TDDEventItems::EntityNumber(kdNoEntity), -1);
    EXPECT_EQ(TDDEventItems::EntityNumber(18), -1);
}

} // namespace
