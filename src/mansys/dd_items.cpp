/*
 * Answers questions about ADIS entities and elements from fixed tables, and converts herd numbers,
 * sex codes and birth identities between their text and number forms. No state changes between
 * calls: the tables are constant, and the departure-kind list is built once, on first use. An
 * element key indexes the catalogue directly, and the row found gives the layout from which an
 * element group is built. Entity numbers and kinds are translated both ways through one table. The
 * conversions report bad input through return values such as -1, 255, false or an empty text, so
 * callers must test the result.
 */
#include "mansys/dd_items.h"

#include "foundation/utils.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using K = TElementKind;

// In the order of TDDElement.
constexpr std::array<TDDCatalogueEntry, static_cast<int>(TDDElement::Count)> kCatalogue = {{
    {0, 8, 0, K::Text},          // HeaderRecordType
    {900002, 8, 0, K::Text},     // HeaderAdisVersion
    {900003, 8, 0, K::Date},     // HeaderDate
    {900004, 6, 0, K::Text},     // HeaderTime
    {900006, 24, 0, K::Text},    // HeaderProgram
    {900008, 8, 0, K::Text},     // HeaderProgramVersion
    {900007, 24, 0, K::Text},    // HeaderReserved
    {900012, 8, 0, K::Text},     // HeaderDictionary
    {900080, 16, 0, K::Text},    // BirthId
    {900070, 6, 0, K::Integer},  // SerialNumber
    {900082, 16, 0, K::Text},    // DamBirthId
    {900083, 16, 0, K::Text},    // CalfBirthId
    {900038, 8, 0, K::Date},     // DepartureDate
    {50185, 3, 0, K::Code},      // DepartureKind
    {50186, 3, 0, K::Code},      // DepartureCause1
    {50187, 3, 0, K::Code},      // DepartureCause2
    {50181, 8, 0, K::SeNumber},  // SellerHerd
    {50182, 8, 0, K::SeNumber},  // ReceivingHerd
    {50183, 8, 0, K::SeNumber},  // TempOutHerd
    {50184, 8, 0, K::SeNumber},  // TempInHerd
    {50011, 8, 0, K::SeNumber},  // HerdId
    {900044, 8, 0, K::Date},     // DryOffDate
    {900054, 8, 0, K::Date},     // MilkingDate
    {900078, 6, 0, K::Text},     // MilkingTime
    {900079, 6, 0, K::Text},     // MilkingDuration
    {50178, 3, 1, K::Decimal},   // AverageYield7Days
    {900042, 3, 1, K::Decimal},  // MilkYield
    {900068, 4, 0, K::Integer},  // MilkingUnit
    {900024, 6, 0, K::Integer},  // RackNumber
    {900025, 15, 0, K::Integer}, // SampleVialNumber
    {50151, 2, 0, K::Code},      // MilkingStatus
    {-1, 2, 0, K::Integer},      // SamplePosition
    {50040, 8, 0, K::Date},      // BodyConditionDate
    {50041, 3, 2, K::Decimal},   // BodyConditionScore
}};

// Searched by number in one direction and by kind in the other. The first match wins, so both
// columns must stay free of duplicates.
struct TEntityRow
{
    int number;
    int kind;
};

// The size is written out and must follow the rows. With a size too large the spare rows would be
// zero-filled, and entity number 0 would then be read as kdHeader, which is kind 0. kdNoEntity has
// no row on purpose of the look-ups: searching for it runs off the end and gives -1.
constexpr std::array<TEntityRow, 21> kEntities = {{
    {990001, kdHeader},
    {55021, kdCalves},
    {55022, kdPurchase},
    {55025, kdDeparture},
    {55026, kdTempOut},
    {55023, kdBackFromTempOut},
    {55031, kdInsemination},
    {55032, kdServiceByBull},
    {55033, kdPregnancyCheck},
    {55034, kdDryOff},
    {55035, kdDisease},
    {55036, kdCalving},
    {55042, kdAverage7Days},
    {55043, kdMilking},
    {55501, kdCowRecordingAnimal},
    {55502, kdTestMilkingResults},
    {55503, kdHerdTestMilkingResults},
    {55504, kdBirthIdUpdate},
    {55027, kdTempIn},
    {55024, kdBackFromTempIn},
    {55051, kdBodyCondition},
}};

// Gives null both for an unknown code and for a listed one that is not selectable: 46 is found, 42
// is not. The pointer leads into the static list, so it stays valid after the call.
const TUtgOrsakKod* FindSelectableDepartureKind(int code)
{
    for (const TUtgOrsakKod& row : TDDItems::DepartureKinds()) {
        if (row.code == code && row.selectable)
            return &row;
    }
    return nullptr;
}

// Accepts ASCII digits only, so signs, spaces and the digits of other scripts fail. Empty text
// fails too, which lets callers convert straight afterwards.
bool IsDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text) {
        if (ch.unicode() < u'0' || ch.unicode() > u'9')
            return false;
    }
    return true;
}

// A number part of a birth identity: digits only, and within 32 bits as the identity's numbers
// always are. Gives the number's text without leading zeros.
// The number of a part of a birth identity: decimal digits only, not blank, within 32 bits (as
// DigitsToInt reads it).
bool BirthIdNumber(QStringView text, int* number)
{
    if (text.isEmpty())
        return false;
    qint64 value = 0;
    for (const QChar ch : text) {
        if (ch.unicode() < u'0' || ch.unicode() > u'9')
            return false;
        // The limit is tested after each digit, so the 64-bit sum cannot overflow however long the
        // text is. 2147483647 passes and 2147483648 fails, while leading zeros cost nothing. On
        // failure *number is left untouched.
        value = value * 10 + (ch.unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return false;
    }
    *number = static_cast<int>(value);
    return true;
}

// Appends the number's decimal digits cut to their first `width` and padded with leading zeros
// to `width` characters.
void AppendPadded(QString* out, int number, int width)
{
    // Room enough for the ten digits of the largest int. The number must not be negative, which
    // BirthIdNumber ensures for both callers.
    char digits[12];
    int length = 0;
    // The body runs at least once, so that 0 still yields one digit.
    do {
        digits[length++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    // digits[] holds them last first; the first `width` of the number are wanted.
    const int kept = std::min(length, width);
    // With width 4, 789 has three digits and gets one zero, giving "0789". With width 6, 1234567
    // gets no zeros and is cut to "123456".
    for (int i = kept; i < width; ++i)
        out->append(QLatin1Char('0'));
    for (int i = 0; i < kept; ++i)
        out->append(QLatin1Char(digits[length - 1 - i]));
}

} // namespace

// --- TDDItems --------------------------------------------------------------------------------

const TDDCatalogueEntry& TDDItems::Entry(TDDElement element)
{
    // The enumerator's value is the row index and is not range-checked, so TDDElement::Count must
    // not be passed. A new element needs its row at the same place in both lists.
    return kCatalogue[static_cast<std::size_t>(element)];
}

// Uses the catalogue's width and decimals, not those found in a received definition.
QString TDDItems::ElementGroup(TDDElement element)
{
    const TDDCatalogueEntry& entry = Entry(element);
    return TAdis::ElementGroup(entry.elementNumber, entry.width, entry.decimals);
}

const QList<TUtgOrsakKod>& TDDItems::DepartureKinds()
{
    static const QList<TUtgOrsakKod> kinds = {
        {1, QStringLiteral("Såld till liv"), QStringLiteral("Liv"), true, true},
        {32, QStringLiteral("Slakt"), QStringLiteral("Slakt"), true, true},
        {42, QStringLiteral("Såld till slakt"), QStringLiteral("Slakt"), false, true},
        {45, QStringLiteral("Död utan mottagare"), QStringLiteral("Död"), false, false},
        {46, QStringLiteral("Hemslakt"), QStringLiteral("Hemsl"), true, false},
        {47, QStringLiteral("Avlivning/självdöd: destruktion, hondjur"), QStringLiteral("Avl/död destr"), false, false},
        {48, QStringLiteral("Avlivning/självdöd: ej destruktion, hondjur"), QStringLiteral("Avl/död ej destr"), false,
         false},
        {51, QStringLiteral("Självdöd, destruktion"), QStringLiteral("Död destr"), true, false},
        {52, QStringLiteral("Avlivad, destruktion"), QStringLiteral("Avl destr"), true, false},
        {53, QStringLiteral("Självdöd, ej destruktion"), QStringLiteral("Död ej destr"), true, false},
        {54, QStringLiteral("Avlivad, ej destruktion"), QStringLiteral("Avl ej destr"), true, false},
        {61, QStringLiteral("Såld till liv"), QStringLiteral("Liv"), false, false},
        {62, QStringLiteral("Slakt, handjur"), QStringLiteral("Slakt"), false, false},
        {66, QStringLiteral("Hemslakt, handjur"), QStringLiteral("Hemslakt"), false, false},
        {67, QStringLiteral("Avlivning/självdöd: destruktion, handjur"), QStringLiteral("Avl/död destr"), false, false},
        {68, QStringLiteral("Avlivning/självdöd: ej destruktion, handjur"), QStringLiteral("Avl/död ej destr"), false,
         false},
    };
    return kinds;
}

bool TDDItems::DepartureKindSelectable(int code)
{
    return FindSelectableDepartureKind(code) != nullptr;
}

bool TDDItems::ReceiverRequired(int code)
{
    const TUtgOrsakKod* row = FindSelectableDepartureKind(code);
    // The receiver flag alone is not enough: 42 carries it but is not selectable, so the answer is
    // false. For 1 and 32 it is true.
    return row && row->receiver;
}

// The comparison is exact, so lower-case letters or surrounding spaces give 255.
int TDDItems::SexCode(const QString& text)
{
    if (text == QLatin1String("M") || text == QLatin1String("1"))
        return 1;
    if (text == QLatin1String("F") || text == QLatin1String("2"))
        return 2;
    return 255;
}

int TDDItems::SeNumberValue(const QString& text)
{
    if (text.isEmpty() || text.contains(QLatin1Char('?')))
        return -1;
    QString rest = text;
    ReplaceFirst(rest, QStringLiteral("SE"), QString());
    // Trimming comes after the prefix is removed, so that "SE 123456" also gives 123456.
    rest = TrimSpaces(rest);
    try {
        return DigitsToInt(rest);
    } catch (const EConvertError&) {
        return -1;
    }
}

QString TDDItems::SeNumberText(int number)
{
    // Catches the -1 that SeNumberValue gives for unusable text, so a failed conversion becomes
    // empty text. 1234 becomes "SE001234".
    if (number <= 0)
        return {};
    return QStringLiteral("SE") + PadLeftZeros(QString::number(number), 6);
}

// "SE-1234-789-9" becomes "SE-001234-0789". What follows the third dash is dropped without being
// compared with anything. *normalised is written only on success.
bool TDDItems::NormaliseBirthId(const QString& text, QString* normalised)
{
    if (IsBlank(text))
        return false;

    // Country part: one digit-code character, or two characters ("SE" or a number above 9).
    const QStringView view(text);
    const qsizetype firstDash = view.indexOf(QLatin1Char('-'));
    // A one-character country must be 1 to 9, and a two-digit one 10 to 99, so "05" is refused. A
    // dash anywhere else, or none, ends in the last branch.
    if (firstDash == 1) {
        const QStringView country = view.first(1);
        if (!IsDigits(country) || country.toInt() <= 0)
            return false;
    } else if (firstDash == 2) {
        const QStringView country = view.first(2);
        if (country != QLatin1String("SE") && (!IsDigits(country) || country.toInt() <= 9))
            return false;
    } else {
        return false;
    }

    const QStringView afterCountry = view.sliced(firstDash + 1);
    const qsizetype secondDash = afterCountry.indexOf(QLatin1Char('-'));
    if (secondDash < 0)
        return false;
    int herd = 0;
    // An empty part, as in "SE--0789", is refused here, but a herd number of zero is accepted.
    if (!BirthIdNumber(afterCountry.first(secondDash), &herd))
        return false;

    // The individual number runs to a third "-" (before the check digit); without one it is the
    // first four characters.
    const QStringView afterHerd = afterCountry.sliced(secondDash + 1);
    // Without a third dash "78901" is read as 7890. The length is limited to what is there,
    // because first() must not be asked for more characters than the view has.
    const qsizetype thirdDash = afterHerd.indexOf(QLatin1Char('-'));
    int individual = 0;
    if (!BirthIdNumber(thirdDash >= 0 ? afterHerd.first(thirdDash)
                                      : afterHerd.first(std::min<qsizetype>(4, afterHerd.size())),
                       &individual))
        return false;

    QString result;
    // The 12 is two dashes, six herd digits and four individual digits.
    result.reserve(firstDash + 12);
    result.append(view.first(firstDash));
    result.append(QLatin1Char('-'));
    AppendPadded(&result, herd, 6);
    result.append(QLatin1Char('-'));
    AppendPadded(&result, individual, 4);
    *normalised = std::move(result);
    return true;
}

// --- TDDEventItems ---------------------------------------------------------------------------

int TDDEventItems::EntityKind(QStringView entityNumberText)
{
    // Nine digits always fit an int, so toInt cannot overflow. Leading zeros do not matter:
    // "055021" becomes 55021 and gives kdCalves.
    if (!IsDigits(entityNumberText) || entityNumberText.size() > 9)
        return kdNoEntity;
    return EntityKindOfNumber(entityNumberText.toInt());
}

int TDDEventItems::EntityKindOfNumber(int entityNumber)
{
    for (const TEntityRow& row : kEntities) {
        if (row.number == entityNumber)
            return row.kind;
    }
    return kdNoEntity;
}

int TDDEventItems::EntityNumber(int kind)
{
    for (const TEntityRow& row : kEntities) {
        if (row.kind == kind)
            return row.number;
    }
    return -1;
}
