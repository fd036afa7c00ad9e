/*
 * Turns the code numbers of the milking list into display texts. Fixed texts come from a table
 * that is put into a hash on first use, while code 5 is worded from the row's average yield. The
 * overload for field values checks kind and range, then hands over to the one for plain numbers.
 */
#include "register/sample_codes.h"

#include "dataset/value.h"

#include <QHash>

namespace SampleCodes {

namespace {

struct TCodeItem
{
    int code;
    const char* text; // UTF-8
};

// Code 5 is not in this table: its text depends on the row.
constexpr TCodeItem kCodes[] = {
    {DryOff, "2 Sinläggning"},
    {NurseCow, "4 Amko"},
    {HealthCertificate, "6 Best H-bevis hondjur (mjölk)"},
    {CowCard, "9 Best kokort"},
    {NotPregnant, "10 Ej dräktig"},
    {NoInsemination, "11 Avser ej seminera djuret"},
    {CowChart, "19 Best kotavla (mjölk)"},
    {ConstructedContents, "20 Konstruerade halter"},
    {MastitisAnalysis, "31 PCR-/Mastitanalys"},
    {TankAnalysis1, "44 Fett/Prot/Cell"},
    {TankAnalysis2, "48 Fett/Prot/Cell"},
    {71, "71 Förebyggande mot kalvningsförlamning"},
    {72, "72 Kvarbliven efterbörd"},
    {73, "73 Mastit"},
    {74, "74 Foderleda, misstänkt acetonemi"},
    {75, "75 Klövsjukdom"},
    {76, "76 Benlidande"},
    {77, "77 Spenskada"},
    {78, "78 Sintidsbehandling"},
    {79, "79 Övrig sjukdom/behandling"},
};

const QHash<int, QString>& Texts()
{
    // Built once, on the first call; later calls share the same hash.
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> t;
        for (const TCodeItem& item : kCodes)
            t.insert(item.code, QString::fromUtf8(item.text));
        return t;
    }();
    return texts;
}

} // namespace

QString CodeText(int code, double averageYield)
{
    // Decided before the lookup, as the table has no entry for this code. A yield of exactly 0
    // gives the "may not be milked" text.
    if (code == ProductionDisturbance)
        return averageYield > 0 ? QStringLiteral("5 Produktionsstörning") : QStringLiteral("5 Får ej mjölkas");
    return Texts().value(code);
}

QString CodeText(const TValue& code, const TValue& averageYield)
{
    if (code.Kind() != TValue::TKind::Integer)
        return QString();
    const qint64 number = code.Raw();
    // Checked before the cast to int, which could turn a large number into a valid code:
    // 4294967298 would become 2.
    if (number < 0 || number > 99)
        return QString();
    return CodeText(static_cast<int>(number), averageYield.IsNumeric() ? averageYield.AsFloat() : 0.0);
}

bool IsDatedCode(int code)
{
    return code == DryOff || (code >= FirstTreatment && code <= LastTreatment);
}

} // namespace SampleCodes
