// The ADIS syntax: lines, element groups, field layout and decoding, files.

#include "mansys/adis_syntax.h"
#include "platform/day_count.h"
#include "support/qt_print.h"
#include "support/test_strings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AdisLines, LineCodesAndEntityNumbers)
{
    struct Case
    {
        const char* line;
        TAdisLineCode code;
        int entity;
    };
    const Case cases[] = {
        {"DH990001000000000800", TAdisLineCode::DH, 990001},
        {"VH990001DD", TAdisLineCode::VH, 990001},
        {"DN05502500900080160", TAdisLineCode::DN, 55025},
        {"VN055025SE-1", TAdisLineCode::VN, 55025},
        {"SN05503400900044080", TAdisLineCode::SN, 55034},
        {"RN055034", TAdisLineCode::RN, 55034},
        {"ON/data/isoin.dat", TAdisLineCode::ON, -1},
        {"ZN", TAdisLineCode::ZN, -1},
        {"DF055025", TAdisLineCode::DF, 55025},
        {"VF055025", TAdisLineCode::VF, 55025},
        {"FN990001DD", TAdisLineCode::Failure, 990001},
        {"F", TAdisLineCode::Failure, -1}, // one character, but it still refuses the answer
        {"X", TAdisLineCode::Short, -1},
        {"", TAdisLineCode::Short, -1},
        {"CN ANMELDUNG", TAdisLineCode::Other, -1},
        {"dn055025", TAdisLineCode::Other, 55025}, // codes are upper case
        {"DX055025", TAdisLineCode::Other, 55025},
        {"VN05502", TAdisLineCode::VN, -1},    // entity number cut short
        {"VN05a025xx", TAdisLineCode::VN, -1}, // not six digits
        {"VN 55025", TAdisLineCode::VN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TAdis::LineCode(S(c.line)), c.code);
        EXPECT_EQ(TAdis::EntityNumber(S(c.line)), c.entity);
    }
    EXPECT_EQ(TAdis::EntityNumberText(55025), S("055025"));
}

TEST(AdisLines, AnyLineEndEndsALine)
{
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {S("a"), S("b")}},
        {"a\nb\n", {S("a"), S("b")}},
        {"a\rb\r", {S("a"), S("b")}},
        {"a\r\nb", {S("a"), S("b")}}, // a last line without end still counts
        {"a\r\n\r\nb", {S("a"), QString(), S("b")}},
        {"a\n\rb", {S("a"), QString(), S("b")}}, // LF CR is two ends
        {"a\r\r\nb", {S("a"), QString(), S("b")}},
        {"\r\n", {QString()}},
        {"", {}},
        {QByteArray("a\0b", 3), {QStringView(u"a\0b", 3).toString()}},
        {"V\xF6\x80", {S("Vö€")}}, // Windows-1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(TAdis::SplitLines(c.bytes), c.lines);
    }
}

TEST(AdisLines, WrittenWindows1252WithCrLfAfterEveryLine)
{
    EXPECT_EQ(TAdis::EncodeLines({S("DH990001"), S("VHö€"), S("ZN")}), QByteArray("DH990001\r\nVH\xF6\x80\r\nZN\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("isoout.dat"));
    const QStringList lines = {S("DH990001"), S("SN055034 Sinläggning"), S("ZN")};
    QString error;
    ASSERT_TRUE(TAdis::WriteLines(path, lines, &error)) << error.toStdString();
    QStringList read;
    ASSERT_TRUE(TAdis::ReadLines(path, &read, &error));
    EXPECT_EQ(read, lines);

    EXPECT_FALSE(TAdis::ReadLines(dir.filePath(QStringLiteral("missing.dat")), &read, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(TAdis::WriteLines(dir.filePath(QStringLiteral("no/such/folder/isoout.dat")), lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AdisGroups, GroupsAndSearchCriteria)
{
    EXPECT_EQ(TAdis::ElementGroup(900038, 8, 0), S("00900038080"));
    EXPECT_EQ(TAdis::ElementGroup(50041, 3, 2), S("00050041032"));
    EXPECT_EQ(TAdis::ElementGroup(0, 8, 0), S("00000000080"));
    EXPECT_EQ(TAdis::ElementGroup(-1, 2, 0), QString()); // no element number
    EXPECT_EQ(TAdis::GroupWidth(u"00900025150"), 15);
    EXPECT_EQ(TAdis::GroupWidth(u"009000251X0"), -1);

    EXPECT_EQ(TAdis::SearchCriterion(S("00900054080"), S("20240311"), S("20240315")), S("009000540802024031120240315"));
    EXPECT_EQ(TAdis::SearchCriterion(S("00050178031"), S("001"), S("999")), S("00050178031001999"));
    // Bounds always fill the field: an empty herd gives blanks, not a shorter line.
    EXPECT_EQ(TAdis::SearchCriterion(S("00050011080"), QString(), QString()), S("00050011080") + QString(16, u' '));
    EXPECT_EQ(TAdis::DateField(QDate(2024, 3, 2)), S("20240302"));
    EXPECT_EQ(TAdis::TextField(S("ZUNPM22"), 8), S("ZUNPM22 "));
    EXPECT_EQ(TAdis::TextField(S("Dravik provmjölkning med AMS"), 24), S("Dravik provmjölkning med"));
    EXPECT_EQ(TAdis::ErrorDefinitionLine(S("DN055025009")), S("DF055025009"));
    EXPECT_EQ(TAdis::ErrorValueLine(S("VN055025SE")), S("VF055025SE"));
}

TEST(AdisGroups, LocatingElementsInADefinition)
{
    // Departure defined with birth identity, serial number and date only.
    const TAdisDefinition departure(S("DN055025") + S("00900080160") + S("00900070060") + S("00900038080"));
    EXPECT_TRUE(departure.WidthsValid());
    struct Case
    {
        const char* group;
        qsizetype position; // 0: not found
        int width;
    };
    const Case cases[] = {
        {"00900080160", 9, 16}, {"00900070060", 25, 6},
        {"00900038080", 31, 8}, {"00900038060", 0, 0}, // same element, other width: not this element
        {"00900038081", 0, 0},                         // same element, other decimals
        {"00050185030", 0, 0},                         // not in the definition
        {"0090008016", 0, 0},                          // not a group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        TAdisPlace place;
        const bool found = departure.Locate(S(c.group), &place);
        EXPECT_EQ(found, c.position > 0);
        if (found) {
            EXPECT_EQ(place.position, c.position);
            EXPECT_EQ(place.width, c.width);
        }
    }

    // The running position counts the widths of unknown groups too.
    const TAdisDefinition milking(S("DN055043") + S("00900042040") + S("00900068040"));
    TAdisPlace place;
    EXPECT_FALSE(milking.Locate(u"00900042031", &place));
    ASSERT_TRUE(milking.Locate(u"00900068040", &place));
    EXPECT_EQ(place.position, 13);

    // A width that is not two digits ends the walk: what follows has no known position.
    const TAdisDefinition broken(S("DN055025") + S("00900080160") + S("009000700x0") + S("00900038080"));
    EXPECT_FALSE(broken.WidthsValid());
    EXPECT_TRUE(broken.Locate(u"00900080160", &place));
    EXPECT_FALSE(broken.Locate(u"00900038080", &place));

    // A group cut short at the end of the line is no group.
    const TAdisDefinition cut(S("DN055025") + S("00900080160") + S("0090007"));
    EXPECT_TRUE(cut.WidthsValid());
    EXPECT_EQ(cut.GroupCount(), 1);
}

TEST(AdisDecoding, DecodesByKind)
{
    struct Case
    {
        TElementKind kind;
        const char* field;
        int decimals;
        double value; // -1: unset
        const char* text;
    };
    const double k20240315 = DayCount::FromDate(QDate(2024, 3, 15));
    const Case cases[] = {
        // Text: unchanged, trailing blanks included; only missing marks read as empty.
        {TElementKind::Text, "ab  ", 0, -1, "ab  "},
        {TElementKind::Text, "ab?", 0, -1, "ab?"},
        {TElementKind::Text, "??????", 0, -1, ""},
        {TElementKind::Text, "||||", 0, -1, ""},
        {TElementKind::Text, "?|?", 0, -1, ""},
        {TElementKind::Text, "a|b", 0, -1, "a?b"},
        // Fields longer than eight characters are looked at eight at a time, then the rest.
        {TElementKind::Text, "????????||||", 0, -1, ""},
        {TElementKind::Text, "????|???????????", 0, -1, ""},
        {TElementKind::Text, "????????????????x", 0, -1, "????????????????x"},
        {TElementKind::Text, "x???????????????", 0, -1, "x???????????????"},
        {TElementKind::Text, "SE-123456|0789-1", 0, -1, "SE-123456?0789-1"},
        {TElementKind::Text, "SE-123456-0789-|", 0, -1, "SE-123456-0789-?"},
        // SE number: the prefix is added when it is missing.
        {TElementKind::SeNumber, "SE123456", 0, -1, "SE123456"},
        {TElementKind::SeNumber, "123456  ", 0, -1, "SE123456  "},
        {TElementKind::SeNumber, "SE??????", 0, -1, "SE??????"},
        {TElementKind::SeNumber, "????????", 0, -1, ""},
        {TElementKind::SeNumber, "        ", 0, -1, "        "},
        // Numeric text: the leading digits and '-'.
        {TElementKind::NumericText, "12-34ab", 0, -1, "12-34"},
        {TElementKind::NumericText, "ab12", 0, -1, ""},
        {TElementKind::NumericText, "????", 0, -1, ""},
        // Date: a real "yyyymmdd" date, else unset.
        {TElementKind::Date, "20240315", 0, k20240315, ""},
        {TElementKind::Date, "20240230", 0, -1, ""},
        {TElementKind::Date, "20240229", 0, 45351, ""}, // leap day
        {TElementKind::Date, "20230229", 0, -1, ""},
        {TElementKind::Date, "19000229", 0, -1, ""},    // not a leap year
        {TElementKind::Date, "20000229", 0, 36585, ""}, // a leap year
        {TElementKind::Date, "18991230", 0, 0, ""},     // day 0 of the count
        {TElementKind::Date, "00000101", 0, -1, ""},    // no year 0
        {TElementKind::Date, "20241301", 0, -1, ""},
        {TElementKind::Date, "20240100", 0, -1, ""},
        {TElementKind::Date, "20241231", 0, 45657, ""},
        {TElementKind::Date, "2024031?", 0, -1, ""},
        {TElementKind::Date, "2024031|", 0, -1, ""},
        {TElementKind::Date, "        ", 0, -1, ""},
        {TElementKind::Date, "240315  ", 0, -1, ""},
        {TElementKind::Date, "2024-3-1", 0, -1, ""},
        // Integer: blanks trimmed, digits only.
        {TElementKind::Integer, " 12   ", 0, 12, ""},
        {TElementKind::Integer, "000012", 0, 12, ""},
        {TElementKind::Integer, "12?", 0, -1, ""},
        {TElementKind::Integer, "1 2", 0, -1, ""},
        {TElementKind::Integer, "", 0, -1, ""},
        {TElementKind::Integer, "-5", 0, -1, ""},
        {TElementKind::Integer, "999999999999999", 0, 999999999999999.0, ""},
        {TElementKind::Integer, "000000000000075", 0, 75, ""},
        {TElementKind::Integer, "1234567890123456", 0, -1, ""}, // would not stay exact
        // Decimal: implied decimals.
        {TElementKind::Decimal, "125", 1, 12.5, ""},
        {TElementKind::Decimal, "  7", 1, 0.7, ""},
        {TElementKind::Decimal, "325", 2, 3.25, ""},
        {TElementKind::Decimal, "000", 1, 0, ""},
        {TElementKind::Decimal, "12|", 1, -1, ""},
        {TElementKind::DecimalZeroMissing, "254", 1, 25.4, ""},
        {TElementKind::DecimalZeroMissing, "000", 1, 0, ""},
        // Code: 0 is no code.
        {TElementKind::Code, "032", 0, 32, ""},
        {TElementKind::Code, "  5", 0, 5, ""},
        {TElementKind::Code, "000", 0, -1, ""},
        {TElementKind::Code, "???", 0, -1, ""},
        // Sex.
        {TElementKind::Sex, "M", 0, 1, ""},
        {TElementKind::Sex, "1", 0, 1, ""},
        {TElementKind::Sex, "F", 0, 2, ""},
        {TElementKind::Sex, "2", 0, 2, ""},
        {TElementKind::Sex, "m", 0, 255, ""},
        {TElementKind::Sex, "?", 0, 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SCOPED_TRACE(c.field);
        const TAdisValue v = TAdis::DecodeField(c.kind, S(c.field), c.decimals);
        EXPECT_DOUBLE_EQ(v.value, c.value);
        EXPECT_EQ(v.text, S(c.text));
    }
}

TEST(AdisDecoding, ShortLinesAndMissingPositions)
{
    // The line ends three characters into a six-character field at position 9.
    const QString line = S("VN055025ABC");
    const TAdisPlace inside{9, 6, 0};
    const TAdisPlace beyond{20, 3, 0};
    const TAdisPlace none{0, 6, 0};
    struct Case
    {
        TElementKind kind;
        TAdisPlace place;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {TElementKind::Text, inside, -1, "ABC"},     {TElementKind::SeNumber, inside, -1, "SEABC"},
        {TElementKind::NumericText, inside, -1, ""}, {TElementKind::Date, inside, -1, ""},
        {TElementKind::Integer, inside, -1, ""},     {TElementKind::Decimal, inside, -1, ""},
        {TElementKind::Code, inside, -1, ""},        {TElementKind::Sex, inside, 255, ""},
        {TElementKind::Text, beyond, -1, ""},        {TElementKind::Sex, beyond, 255, ""},
        {TElementKind::Text, none, -1, ""},          {TElementKind::Integer, none, -1, ""},
        {TElementKind::Sex, none, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SCOPED_TRACE(c.place.position);
        const TAdisValue v = TAdis::ReadField(line, c.place, c.kind);
        EXPECT_DOUBLE_EQ(v.value, c.value);
        EXPECT_EQ(v.text, S(c.text));
    }
    // A field that the line reaches to its end is read in full.
    EXPECT_DOUBLE_EQ(TAdis::ReadField(S("VN055025000012"), TAdisPlace{9, 6, 0}, TElementKind::Integer).value, 12);
}

} // namespace
