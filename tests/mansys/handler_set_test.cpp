// The entity handlers: definitions, decoding of value lines, and each entity's checks in order.

#include "build_config.h"
#include "foundation/utils.h"
#include "mansys/adis_scan.h"
#include "mansys/handler_set.h"
#include "platform/clock.h"
#include "platform/day_count.h"
#include "platform/version_info.h"
#include "support/qt_print.h"
#include "support/test_strings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A definition line of every element of the handler that has an element number.
QString FullDefinition(const TDDHandelsItems& handler)
{
    QString line = S("DN") + handler.EntityNumberText();
    for (const TDDElementItem& element : handler.Elements())
        line += TDDItems::ElementGroup(element.entry);
    return line;
}

// A value line in the handler's own layout: each field blank-padded to its element's width.
QString ValueLine(const TDDHandelsItems& handler, const std::vector<const char*>& fields)
{
    QString line = S("VN") + handler.EntityNumberText();
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += PadRight(S(fields[i]), handler.Element(static_cast<int>(i)).width);
    return line;
}

class DDHandlers : public testing::Test
{
protected:
    void SetUp() override { TClock::SetFixed(QDate(2024, 3, 16)); }
    void TearDown() override { TClock::Reset(); }

    TDDHandelsItems& Defined(int kind)
    {
        TDDHandelsItems& handler = *m_handlers.ByKind(kind);
        handler.Reset();
        EXPECT_TRUE(handler.SetDefinition(FullDefinition(handler), 2, true));
        return handler;
    }

    TDDHandlerSet m_handlers;
};

struct CheckCase
{
    const char* name;
    int kind;
    std::vector<const char*> fields;
    bool accepted; // ReadValueLine's result
    int status;
    const char* error;
};

// Every stored entity's checks in their order: the first failing check decides status and text.
TEST_F(DDHandlers, ChecksOfTheStoredEntitiesInOrder)
{
    // Today is 2024-03-16.
    const std::vector<CheckCase> cases = {
        // Departure: birth identity, serial number, date, kind, causes, receiving herd.
        {"sold with receiver",
         kdDeparture,
         {"SE-123456-0789-9", "12", "20240310", "001", "", "", "SE654321"},
         true,
         0,
         ""},
        {"departure today", kdDeparture, {"SE-123456-0789", "12", "20240316", "046", "", "", ""}, true, 0, ""},
        {"no identity", kdDeparture, {"", "12", "20240310", "001", "", "", "SE654321"}, false, 1, "Identitet saknas"},
        {"identity before serial", kdDeparture, {"SE-123-1", "0", "", "", "", "", ""}, false, 1, "Identitet saknas"},
        {"serial 0",
         kdDeparture,
         {"SE-123456-0789", "0", "20240310", "046", "", "", ""},
         false,
         1,
         "Ogiltigt löpnummer"},
        {"serial 10000",
         kdDeparture,
         {"SE-123456-0789", "10000", "20240310", "046", "", "", ""},
         false,
         1,
         "Ogiltigt löpnummer"},
        {"serial before date",
         kdDeparture,
         {"SE-123456-0789", "", "", "042", "", "", ""},
         false,
         1,
         "Ogiltigt löpnummer"},
        {"no date", kdDeparture, {"SE-123456-0789", "12", "", "046", "", "", ""}, true, 2, "Utgångsdatum saknas"},
        {"departure tomorrow",
         kdDeparture,
         {"SE-123456-0789", "12", "20240317", "046", "", "", ""},
         true,
         5,
         "Ogiltigt utgångsdatum, större än dagens datum"},
        {"future date before missing kind",
         kdDeparture,
         {"SE-123456-0789", "12", "20240401", "000", "", "", ""},
         true,
         5,
         "Ogiltigt utgångsdatum, större än dagens datum"},
        {"no kind",
         kdDeparture,
         {"SE-123456-0789", "12", "20240310", "000", "", "", "SE654321"},
         true,
         2,
         "Utgångsorsak saknas"},
        {"kind 42 not selectable",
         kdDeparture,
         {"SE-123456-0789", "12", "20240310", "042", "", "", "SE654321"},
         true,
         4,
         "Felaktig utgångsorsak"},
        {"missing date before wrong kind",
         kdDeparture,
         {"SE-123456-0789", "12", "", "042", "", "", ""},
         true,
         2,
         "Utgångsdatum saknas"},
        {"receiver unknown",
         kdDeparture,
         {"SE-123456-0789", "12", "20240310", "001", "", "", "SE??????"},
         true,
         4,
         "Mottagare måste anges"},
        {"receiver blank",
         kdDeparture,
         {"SE-123456-0789", "12", "20240310", "032", "", "", ""},
         true,
         4,
         "Mottagare måste anges"},

        // Drying off: no identity check.
        {"drying off", kdDryOff, {"SE-123456-0020", "20", "20240301"}, true, 0, ""},
        {"drying off without identity", kdDryOff, {"", "20", "20240301"}, true, 0, ""},
        {"drying off without serial", kdDryOff, {"SE-123456-0020", "", "20240301"}, false, 1, "Ogiltigt löpnummer"},
        {"drying off without date", kdDryOff, {"SE-123456-0020", "20", ""}, true, 2, "Sinläggningsdatum saknas"},
        {"drying off tomorrow",
         kdDryOff,
         {"SE-123456-0020", "20", "20240317"},
         true,
         5,
         "Ogiltigt sinläggningsdatum, större än dagens datum"},

        // Individual milking: identity, serial, date, start, duration, yield, unit, rack, vial, status.
        {"milking",
         kdMilking,
         {"SE-123456-0040", "40", "20240315", "053012", "000714", "125", "2", "2", "75", "00"},
         true,
         0,
         ""},
        {"milking without identity", kdMilking, {"", "40", "20240315", "053012", "", "", "", "", "", ""}, true, 0, ""},
        {"milking of serial 12000",
         kdMilking,
         {"", "12000", "20240315", "053012", "", "", "", "", "", ""},
         true,
         0,
         ""},
        {"milking without serial",
         kdMilking,
         {"SE-123456-0040", "", "20240315", "053012", "", "", "", "", "", ""},
         false,
         1,
         "Löpnummer saknas"},
        {"milking without date",
         kdMilking,
         {"SE-123456-0040", "40", "", "053012", "", "", "", "", "", ""},
         true,
         2,
         "Datum saknas"},
        {"milking tomorrow",
         kdMilking,
         {"SE-123456-0040", "40", "20240317", "053012", "", "", "", "", "", ""},
         true,
         5,
         "Ogiltigt datum, större än dagens datum"},
        {"future date before missing time",
         kdMilking,
         {"SE-123456-0040", "40", "20240317", "", "", "", "", "", "", ""},
         true,
         5,
         "Ogiltigt datum, större än dagens datum"},
        {"milking without time",
         kdMilking,
         {"SE-123456-0040", "40", "20240315", "??????", "", "", "", "", "", ""},
         true,
         2,
         "Tid saknas"},

        // Body-condition score: identity, serial, date, score.
        {"score", kdBodyCondition, {"SE-123456-0050", "50", "20240310", "325"}, true, 0, ""},
        {"score without identity", kdBodyCondition, {"", "50", "20240310", "325"}, false, 1, "Identitet saknas"},
        {"score of serial 0",
         kdBodyCondition,
         {"SE-123456-0050", "0", "20240310", "325"},
         false,
         1,
         "Ogiltigt löpnummer"},
        {"score without date", kdBodyCondition, {"SE-123456-0050", "50", "", "325"}, true, 2, "Hulldatum saknas"},
        {"no date before no score", kdBodyCondition, {"SE-123456-0050", "50", "", ""}, true, 2, "Hulldatum saknas"},
        {"no score", kdBodyCondition, {"SE-123456-0050", "50", "20240310", "???"}, true, 2, "Hullkod saknas"},
        {"no score before future date",
         kdBodyCondition,
         {"SE-123456-0050", "50", "20240320", ""},
         true,
         2,
         "Hullkod saknas"},
        {"score tomorrow",
         kdBodyCondition,
         {"SE-123456-0050", "50", "20240317", "300"},
         true,
         5,
         "Ogiltigt hulldatum, större än dagens datum"},

        // 7-day average: only a note, never a status.
        {"average",
         kdAverage7Days,
         {"SE-123456-0030", "30", "20240315", "060000", "254", "1", "3", "150"},
         true,
         0,
         ""},
        {"average without vial",
         kdAverage7Days,
         {"SE-123456-0030", "30", "20240315", "060000", "254", "1", "3", ""},
         true,
         0,
         "Koppnummer saknas"},
        {"average without serial",
         kdAverage7Days,
         {"SE-123456-0030", "", "20240315", "060000", "254", "1", "3", ""},
         true,
         0,
         "Löpnummer saknas"},
        {"average without date",
         kdAverage7Days,
         {"SE-123456-0030", "30", "", "060000", "254", "1", "3", "150"},
         true,
         0,
         "Mjölkningsdatum saknas"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDDHandelsItems& handler = Defined(c.kind);
        EXPECT_EQ(handler.ReadValueLine(ValueLine(handler, c.fields)), c.accepted);
        EXPECT_EQ(handler.Status(), c.status);
        EXPECT_EQ(handler.ErrorText(), S(c.error));
        // Validating again (as storing does) gives the same verdict.
        EXPECT_EQ(handler.Validate(), c.status);
        EXPECT_EQ(handler.ErrorText(), S(c.error));
    }
}

TEST_F(DDHandlers, RejectingChecksOfTheRecognisedEntities)
{
    struct Case
    {
        int kind;
        const char* identityMessage;
        const char* serialMessage; // nullptr: no serial check
    };
    const Case cases[] = {
        {kdCalves, "Identitet saknas", "Kalvens löpnummer är ogiltigt"},
        {kdPurchase, "Identitet saknas", "Ogiltigt löpnummer"},
        {kdTempOut, "Identitet saknas", "Ogiltigt löpnummer"},
        {kdBackFromTempOut, "Identitet saknas", "Ogiltigt löpnummer"},
        {kdServiceByBull, "Identitet saknas", "Ogiltigt löpnummer"},
        {kdPregnancyCheck, "Identitet saknas", "Ogiltigt löpnummer"},
        {kdDisease, "Identitet saknas", "Ogiltigt löpnummer"},
        {kdCalving, "Moderidentitet saknas", "Moderns löpnummer är ogiltigt"},
        {kdTempIn, "Identitet saknas", nullptr},
        {kdBackFromTempIn, "Identitet saknas", nullptr},
        {kdInsemination, "Identitet saknas", nullptr},
        {kdCowRecordingAnimal, "Identitet saknas", nullptr},
        {kdTestMilkingResults, "Identitet saknas", nullptr},
        {kdHerdTestMilkingResults, "Identitet saknas", nullptr},
        {kdBirthIdUpdate, "Identitet saknas", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TDDHandelsItems& handler = Defined(c.kind);
        EXPECT_TRUE(handler.ReadValueLine(ValueLine(handler, {"SE-123456-0060", "60"})));
        EXPECT_EQ(handler.Status(), dsOk);

        EXPECT_FALSE(handler.ReadValueLine(ValueLine(handler, {"", "0"})));
        EXPECT_EQ(handler.Status(), dsRejected);
        EXPECT_EQ(handler.ErrorText(), S(c.identityMessage));

        const bool accepted = handler.ReadValueLine(ValueLine(handler, {"SE-123456-0060", "0"}));
        if (c.serialMessage) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(handler.ErrorText(), S(c.serialMessage));
        } else {
            EXPECT_TRUE(accepted);
            EXPECT_EQ(handler.ErrorText(), QString());
        }
    }
    // Rejected lines of the cow-recording entities leave no trace; those of the others are reported.
    EXPECT_FALSE(TDDHandlerSet::IsReportedKind(kdCowRecordingAnimal));
    EXPECT_FALSE(TDDHandlerSet::IsReportedKind(kdBirthIdUpdate));
    EXPECT_FALSE(TDDHandlerSet::IsReportedKind(kdHeader));
    EXPECT_TRUE(TDDHandlerSet::IsReportedKind(kdCalving));
    EXPECT_TRUE(TDDHandlerSet::IsReportedKind(kdDeparture));
}

TEST_F(DDHandlers, ReceivingHerdOfADeparture)
{
    struct Case
    {
        const char* kind;
        const char* receiver;
        const char* stored; // KOPSENR after the checks
        int status;
    };
    const Case cases[] = {
        {"001", "SE654321", "SE654321", dsOk},
        {"032", "654321", "SE654321  ", dsOk}, // prefix added; the field keeps its blanks
        {"032", "se654321", "SE654321", dsOk}, // prefix in lower case
        {"001", "SE??????", "SE??????", dsNotListed},
        {"046", "SE654321", "", dsOk}, // home slaughter has no receiver
        {"051", "SE654321", "", dsOk},
        {"042", "SE111111", "", dsNotListed}, // not selectable: no receiver either
        {"000", "SE654321", "", dsMissing},
    };
    TDDHandelsItems& departure = Defined(kdDeparture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.receiver);
        departure.ReadValueLine(ValueLine(departure, {"SE-123456-0789", "12", "20240310", c.kind, "", "", c.receiver}));
        EXPECT_EQ(departure.Status(), c.status);
        EXPECT_EQ(departure.ImportValue(S("KOPSENR")), QVariant(S(c.stored)));
    }
}

TEST_F(DDHandlers, DecodedValuesAsTheImportStoresThem)
{
    TDDHandelsItems& departure = Defined(kdDeparture);
    ASSERT_TRUE(departure.ReadValueLine(
        ValueLine(departure, {"se-123456-789-1", "13", "20240311", "046", "7", "", "SE654321"})));
    EXPECT_EQ(departure.BirthId(), S("SE-123456-0789")); // prefix put right, then normalised
    EXPECT_EQ(departure.SerialNumber(), 13);
    EXPECT_EQ(departure.KeyDateValue(), QDate(2024, 3, 11));
    EXPECT_DOUBLE_EQ(departure.KeyDate(), DayCount::FromDate(QDate(2024, 3, 11)));
    EXPECT_EQ(departure.ImportValue(S("DAHAND")), QVariant(QDate(2024, 3, 11)));
    EXPECT_EQ(departure.ImportValue(S("KDUTGH")), QVariant(qlonglong(46)));
    EXPECT_EQ(departure.ImportValue(S("kdutgb1")), QVariant(qlonglong(7))); // column names ignore case
    EXPECT_TRUE(departure.ImportValue(S("KDUTGB2")).isNull());              // code 0 is no code
    EXPECT_TRUE(departure.ImportValue(S("NOSUCH")).isNull());

    TDDHandelsItems& milking = Defined(kdMilking);
    ASSERT_TRUE(milking.ReadValueLine(ValueLine(
        milking, {"SE-123456-0040", "40", "20240315", "053012", "000714", "125", "2", "2", "000000000000075", "01"})));
    EXPECT_EQ(milking.BirthId(), S("SE-123456-0040  ")); // no identity check: as read
    EXPECT_EQ(milking.ImportValue(S("TIMJLKN")), QVariant(S("053012")));
    EXPECT_EQ(milking.ImportValue(S("VIMLK")), QVariant(12.5));
    EXPECT_EQ(milking.ImportValue(S("IDPROVKNR")), QVariant(qlonglong(75)));
    EXPECT_EQ(milking.ImportValue(S("KDSTMJLKN")), QVariant(qlonglong(1)));
    EXPECT_EQ(milking.ImportValue(S("DAMJLKN")), QVariant(QDate(2024, 3, 15)));

    // Every line overwrites every value: what the next line lacks is unset.
    ASSERT_TRUE(milking.ReadValueLine(ValueLine(milking, {"", "41", "20240315", "060000"})));
    EXPECT_TRUE(milking.ImportValue(S("VIMLK")).isNull());
    EXPECT_TRUE(milking.ImportValue(S("IDPROVKNR")).isNull());
    EXPECT_EQ(milking.SerialNumber(), 41);

    TDDHandelsItems& score = Defined(kdBodyCondition);
    ASSERT_TRUE(score.ReadValueLine(ValueLine(score, {"SE-123456-0050", "50", "20240310", "325"})));
    EXPECT_EQ(score.ImportValue(S("KDHULL")), QVariant(3.25));
}

TEST_F(DDHandlers, UndefinedEntitiesAndAllMissingLines)
{
    TDDHandelsItems& departure = *m_handlers.ByKind(kdDeparture);
    departure.Reset();
    const QString line = ValueLine(departure, {"SE-123456-0789", "12", "20240310", "046"});
    EXPECT_FALSE(departure.ReadValueLine(line));
    EXPECT_EQ(departure.Status(), dsRejected);
    EXPECT_EQ(departure.ErrorText(), QString()); // no check ran
    EXPECT_TRUE(departure.Rejected());

    // Every value missing: skipped, also for an entity without definition.
    for (const char* allMissing : {"VN055025????????|||||", "VN055025", "VN055025|"}) {
        SCOPED_TRACE(allMissing);
        EXPECT_FALSE(departure.ReadValueLine(S(allMissing)));
        EXPECT_EQ(departure.Status(), dsAllMissing);
        EXPECT_FALSE(departure.Rejected());
    }
    // A blank is a value.
    EXPECT_FALSE(departure.ReadValueLine(S("VN055025??? ???")));
    EXPECT_EQ(departure.Status(), dsRejected);
}

TEST_F(DDHandlers, DefinitionsResolveElementPositions)
{
    TDDHandelsItems& departure = *m_handlers.ByKind(kdDeparture);
    departure.Reset();
    const QString definition = S("DN055025") + S("00900080160") + S("00900070060") + S("00900038080");
    EXPECT_TRUE(departure.SetDefinition(definition, 4, true));
    EXPECT_EQ(departure.DefinitionLineIndex(), 4);
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::BirthId)).position, 9);
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::SerialNumber)).position, 25);
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::DepartureDate)).position, 31);
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::DepartureKind)).position, 0);

    // The first definition decides the positions; a later one replaces only the text.
    const QString later = FullDefinition(departure);
    EXPECT_FALSE(departure.SetDefinition(later, 9, true));
    EXPECT_EQ(departure.DefinitionLine(), later);
    EXPECT_EQ(departure.DefinitionLineIndex(), 4);
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::DepartureKind)).position, 0);

    // Read with the first layout: the elements it lacks stay unset.
    departure.ReadValueLine(S("VN055025SE-123456-0789  00001220240310"));
    EXPECT_EQ(departure.SerialNumber(), 12);
    EXPECT_EQ(departure.Status(), dsMissing);
    EXPECT_EQ(departure.ErrorText(), S("Utgångsorsak saknas"));

    // A width that does not convert: not defined, and nothing after it is found.
    departure.Reset();
    EXPECT_FALSE(departure.SetDefinition(
        S("DN055025") + S("00900080160") + S("0090007006x") + S("009000700x0") + S("00900038080"), 1, true));
    EXPECT_EQ(departure.DefinitionLineIndex(), -1);
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::DepartureDate)).position, 0);
    // ...so a good definition further down the answer still counts.
    EXPECT_TRUE(departure.SetDefinition(definition, 7, true));
    EXPECT_EQ(departure.Element(departure.IndexOf(TDDElement::DepartureDate)).position, 31);
}

TEST_F(DDHandlers, MismatchingGroupFromAFixture)
{
    QStringList lines;
    ASSERT_TRUE(TAdis::ReadLines(QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/mismatched_groups.ads"), &lines));
    ASSERT_TRUE(TAdisScan::Scan(lines).Accepted());
    TDDHandelsItems& milking = *m_handlers.ByKind(kdMilking);
    milking.Reset();
    ASSERT_TRUE(milking.SetDefinition(lines[2], 2, true));
    ASSERT_TRUE(milking.ReadValueLine(lines[3]));
    // The yield came four wide without decimals: not the element this program asked for.
    EXPECT_TRUE(milking.ImportValue(S("VIMLK")).isNull());
    // The fields after it are found where the wider field ends.
    EXPECT_EQ(milking.ImportValue(S("IDUNITNR")), QVariant(qlonglong(7)));
    EXPECT_EQ(milking.ImportValue(S("IDRACKNR")), QVariant(qlonglong(2)));
    EXPECT_EQ(milking.ImportValue(S("IDPROVKNR")), QVariant(qlonglong(75)));
}

TEST_F(DDHandlers, ShortLines)
{
    TDDHandelsItems& milking = Defined(kdMilking);
    // Ends two characters into the start time.
    ASSERT_TRUE(milking.ReadValueLine(S("VN055043SE-123456-0043  43    2024031508")));
    EXPECT_EQ(milking.ImportValue(S("TIMJLKN")), QVariant(S("08"))); // text takes what is there
    EXPECT_TRUE(milking.ImportValue(S("VIMLK")).isNull());
    EXPECT_EQ(milking.Status(), dsOk);

    // Ends inside the serial number: the number is not read, the line is rejected.
    EXPECT_FALSE(milking.ReadValueLine(S("VN055043SE-123456-0043  00004")));
    EXPECT_EQ(milking.ErrorText(), S("Löpnummer saknas"));
    EXPECT_EQ(milking.BirthId(), S("SE-123456-0043  "));
}

TEST_F(DDHandlers, HeaderRecords)
{
    TDDHeader& header = m_handlers.Header();
    const QString definition = S("DH") + header.DefinitionGroups();
    EXPECT_EQ(definition,
              S("DH990001") + S("00000000080") + S("00900002080") + S("00900003080") + S("00900004060")
                  + S("00900006240") + S("00900008080") + S("00900007240") + S("00900012080"));
    EXPECT_EQ(definition.size(), 96);

    const QString value = S("VH") + TDDHeader::ValueGroups(QDate(2024, 3, 16), QTime(7, 5, 9));
    EXPECT_EQ(value.size(), 102);
    EXPECT_EQ(value.left(38), S("VH990001DD      2000    20240316070509"));
    // The program field carries the product name, not the longer file description cut to its width.
    EXPECT_EQ(value.mid(38, 24), PadRight(TVersionInfo::String(S("ProductName")), 24));
    EXPECT_EQ(value.mid(38, 24).trimmed(), QString::fromUtf8(DRAVIK_PRODUCT_NAME));
    EXPECT_EQ(value.mid(62, 8), PadRight(TVersionInfo::String(S("FileVersion")), 8));
    EXPECT_EQ(value.mid(70), QString(24, u' ') + S("ZUNPM22 "));

    // A header received as a value line: the dictionary must be ours or later.
    ASSERT_TRUE(header.SetDefinition(definition, 0, true));
    struct Case
    {
        const char* dictionary;
        bool accepted;
    };
    const Case cases[] = {{"ZUNPM22", true},   {"ZUNPM23", true}, {"ZUNPM3", true}, {"ZUNPM21", false},
                          {"AGRO2013", false}, {"zunpm22", true}, {"", false},      {"ZUNPM2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dictionary);
        const QString line = S("VN990001DD      2000    20240316101500") + PadRight(S("DelPro"), 24)
            + PadRight(S("5.3"), 8) + QString(24, u' ') + PadRight(S(c.dictionary), 8);
        EXPECT_EQ(header.ReadValueLine(line), c.accepted);
        EXPECT_EQ(header.Rejected(), !c.accepted);
        EXPECT_EQ(header.ErrorText(), c.accepted ? QString() : S("ADED version: ZUNPM22 eller högre krävs."));
        EXPECT_EQ(header.Status(), c.accepted ? dsOk : dsNotListed);
    }
}

TEST_F(DDHandlers, RequestDefinitionsAndSearchGroups)
{
    struct Case
    {
        int kind;
        const char* groups;
        const char* search;
    };
    const Case cases[] = {
        {kdDeparture,
         "055025"
         "00900080160"
         "00900070060"
         "00900038080"
         "00050185030"
         "00050186030"
         "00050187030"
         "00050182080",
         "00900038080"},
        {kdDryOff,
         "055034"
         "00900080160"
         "00900070060"
         "00900044080",
         "00900044080"},
        {kdAverage7Days,
         "055042"
         "00900080160"
         "00900070060"
         "00900054080"
         "00900078060"
         "00050178031"
         "00900068040"
         "00900024060"
         "00900025150",
         "00900054080"},
        {kdMilking,
         "055043"
         "00900080160"
         "00900070060"
         "00900054080"
         "00900078060"
         "00900079060"
         "00900042031"
         "00900068040"
         "00900024060"
         "00900025150"
         "00050151020",
         "00900054080"},
        {kdBodyCondition,
         "055051"
         "00900080160"
         "00900070060"
         "00050040080"
         "00050041032",
         "00050040080"},
        {kdCalving, "055036", ""}, // never requested
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TDDHandelsItems& handler = *m_handlers.ByKind(c.kind);
        handler.Reset();
        EXPECT_EQ(handler.DefinitionGroups(), S(c.groups));
        EXPECT_EQ(handler.DefinitionLine(), S("DN") + S(c.groups));
        EXPECT_EQ(handler.DefinitionLineIndex(), -1); // our own definition is no answer's
        EXPECT_EQ(handler.SearchGroup(), S(c.search));
    }
}

TEST_F(DDHandlers, HandlerSet)
{
    EXPECT_EQ(m_handlers.All().size(), 21u);
    EXPECT_EQ(m_handlers.ByKind(kdNoEntity), nullptr);
    EXPECT_EQ(m_handlers.ByKind(18), nullptr);
    EXPECT_EQ(m_handlers.ByEntityNumber(190001), nullptr);
    for (const auto& handler : m_handlers.All()) {
        SCOPED_TRACE(handler->EntityNumber());
        EXPECT_EQ(m_handlers.ByKind(handler->EntityKind()), handler.get());
        EXPECT_EQ(TDDEventItems::EntityKindOfNumber(handler->EntityNumber()), handler->EntityKind());
        EXPECT_EQ(handler->IndexOf(TDDElement::SerialNumber) >= 0, handler->EntityKind() != kdHeader);
    }
    EXPECT_EQ(TDDHandlerSet::StoredTable(kdDeparture), S("cdsImpUtg"));
    EXPECT_EQ(TDDHandlerSet::StoredTable(kdDryOff), S("cdsImpSinSj"));
    EXPECT_EQ(TDDHandlerSet::StoredTable(kdAverage7Days), S("cdsImpMlk"));
    EXPECT_EQ(TDDHandlerSet::StoredTable(kdMilking), S("cdsImpMlk"));
    EXPECT_EQ(TDDHandlerSet::StoredTable(kdBodyCondition), S("cdsImpHull"));
    EXPECT_FALSE(TDDHandlerSet::IsStoredKind(kdCalving));

    // Resetting for an import keeps the header's definition.
    m_handlers.Header().SetDefinition(S("DH") + m_handlers.Header().DefinitionGroups(), 0, true);
    m_handlers.ByKind(kdMilking)->SetDefinition(FullDefinition(*m_handlers.ByKind(kdMilking)), 3, true);
    m_handlers.ByKind(kdMilking)->AddStored();
    m_handlers.ResetEntities();
    EXPECT_FALSE(m_handlers.Header().DefinitionLine().isEmpty());
    EXPECT_TRUE(m_handlers.ByKind(kdMilking)->DefinitionLine().isEmpty());
    EXPECT_EQ(m_handlers.ByKind(kdMilking)->StoredCount(), 0);
}

// A whole answer as a management system writes it, one case per value line (the "CN" lines in
// the file say which). Reading it with CR LF, LF or CR line ends gives the same result.
TEST_F(DDHandlers, MixedAnswerFile)
{
    QFile file(QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/answer_mixed.ads"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray crLf = file.readAll();
    QByteArray lf = crLf;
    lf.replace("\r\n", "\n");
    QByteArray cr = crLf;
    cr.replace("\r\n", "\r");
    const QStringList lines = TAdis::SplitLines(crLf);
    EXPECT_EQ(TAdis::SplitLines(lf), lines);
    EXPECT_EQ(TAdis::SplitLines(cr), lines);

    const TAdisScan scan = TAdisScan::Scan(lines);
    ASSERT_TRUE(scan.Accepted());
    EXPECT_EQ(scan.ValueLineCount(), 18);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TAdisLineCode code = TAdis::LineCode(lines[i]);
        if (TDDHandelsItems* handler = m_handlers.ByEntityNumber(TAdis::EntityNumber(lines[i]))) {
            if (code == TAdisLineCode::DH || code == TAdisLineCode::DN) {
                EXPECT_TRUE(handler->SetDefinition(lines[i], i, true));
            }
        }
    }

    struct Expected
    {
        int kind; // kdNoEntity: no handler
        bool accepted;
        int status;
        const char* error;
        const char* column; // one decoded column to look at, or nullptr
        QVariant value;
    };
    const std::vector<Expected> expected = {
        {kdDeparture, true, 0, "", "KOPSENR", S("SE654321")},
        {kdDeparture, true, 0, "", "KOPSENR", S("")},
        {kdDeparture, true, 4, "Felaktig utgångsorsak", "KOPSENR", S("")},
        {kdDeparture, true, 4, "Mottagare måste anges", nullptr, {}},
        {kdDeparture, false, 1, "Identitet saknas", nullptr, {}},
        {kdDeparture, false, 6, "", nullptr, {}},
        {kdDeparture, true, 5, "Ogiltigt utgångsdatum, större än dagens datum", "KOPSENR", S("SE654321  ")},
        {kdDryOff, true, 0, "", "DAHAND", QDate(2024, 3, 1)},
        {kdDryOff, false, 1, "Ogiltigt löpnummer", nullptr, {}},
        {kdAverage7Days, true, 0, "Koppnummer saknas", "VIMLK", 25.4},
        {kdMilking, true, 0, "", "IDPROVKNR", qlonglong(75)},
        {kdMilking, false, 1, "Löpnummer saknas", nullptr, {}},
        {kdMilking, true, 2, "Datum saknas", "KDSTMJLKN", qlonglong(1)},
        {kdMilking, true, 0, "", "TIMJLKN", S("08")},
        {kdBodyCondition, true, 0, "", "KDHULL", 3.25},
        {kdBodyCondition, true, 2, "Hullkod saknas", nullptr, {}},
        {kdTempIn, false, 1, "", nullptr, {}}, // never defined
        {kdNoEntity, false, 0, "", nullptr, {}},
    };
    std::size_t n = 0;
    for (const QString& line : lines) {
        if (TAdis::LineCode(line) != TAdisLineCode::VN)
            continue;
        ASSERT_LT(n, expected.size());
        const Expected& e = expected[n++];
        SCOPED_TRACE(line.toStdString());
        TDDHandelsItems* handler = m_handlers.ByEntityNumber(TAdis::EntityNumber(line));
        if (e.kind == kdNoEntity) {
            EXPECT_EQ(handler, nullptr);
            continue;
        }
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->EntityKind(), e.kind);
        EXPECT_EQ(handler->ReadValueLine(line), e.accepted);
        EXPECT_EQ(handler->Status(), e.status);
        EXPECT_EQ(handler->ErrorText(), S(e.error));
        if (e.column) {
            EXPECT_EQ(handler->ImportValue(S(e.column)), e.value);
        }
    }
    EXPECT_EQ(n, expected.size());
}

} // namespace
