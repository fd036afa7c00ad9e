#pragma once

// The ADIS entities and elements this program knows (element numbers of the ADED data dictionary
// and of the national extension "ZUNPM22"), the departure-kind code list, and the small
// conversions of herd numbers, sex codes and birth identities. Class operations only.

#include "mansys/adis_syntax.h"

#include <QList>
#include <QString>

// Entity kinds: the number used inside the program for an entity and written into the import
// tables as KDHANDTYP. 19 stands for "no entity" (a number the program does not know).
enum TDDEntityKind : quint8 {
    kdHeader = 0,
    kdCalves = 1,
    kdPurchase = 2,
    kdDeparture = 3,
    kdTempOut = 4,
    kdBackFromTempOut = 5,
    kdInsemination = 6,
    kdServiceByBull = 7,
    kdPregnancyCheck = 8,
    kdDryOff = 9,
    kdDisease = 10,
    kdCalving = 11,
    kdAverage7Days = 12,
    kdMilking = 13,
    kdCowRecordingAnimal = 14,
    kdTestMilkingResults = 15,
    kdHerdTestMilkingResults = 16,
    kdBirthIdUpdate = 17,
    kdNoEntity = 19,
    kdTempIn = 20,
    kdBackFromTempIn = 21,
    kdBodyCondition = 22,
};

// Keys of the element catalogue. One entry per element, shared by every entity that uses it.
enum class TDDElement : qint16 {
    // Header entity 990001, in the order of its definition.
    HeaderRecordType,     // 0       "DD"
    HeaderAdisVersion,    // 900002  "2000"
    HeaderDate,           // 900003  creation date
    HeaderTime,           // 900004  creation time "hhnnss"
    HeaderProgram,        // 900006  sending program
    HeaderProgramVersion, // 900008  its file version
    HeaderReserved,       // 900007  left empty
    HeaderDictionary,     // 900012  dictionary identifier "ZUNPM22"
    // Animals.
    BirthId,      // 900080  birth identity "SE-123456-0789-9"
    SerialNumber, // 900070  serial number in the herd (1-9999)
    DamBirthId,   // 900082  the dam's birth identity
    CalfBirthId,  // 900083  the calf's birth identity
    // Departures and other herd events.
    DepartureDate,   // 900038
    DepartureKind,   // 50185   code of TDDItems::DepartureKinds
    DepartureCause1, // 50186
    DepartureCause2, // 50187
    SellerHerd,      // 50181   herd an animal was bought from
    ReceivingHerd,   // 50182   herd a departed animal went to
    TempOutHerd,     // 50183   herd an animal stays at temporarily
    TempInHerd,      // 50184   herd a temporarily kept animal comes from
    HerdId,          // 50011   herd identity (search criterion of the herd filter)
    DryOffDate,      // 900044
    // Milkings.
    MilkingDate,       // 900054
    MilkingTime,       // 900078  start "hhnnss"
    MilkingDuration,   // 900079  "hhnnss"
    AverageYield7Days, // 50178   kg, 1 decimal
    MilkYield,         // 900042  kg, 1 decimal
    MilkingUnit,       // 900068
    RackNumber,        // 900024
    SampleVialNumber,  // 900025
    MilkingStatus,     // 50151
    SamplePosition,    // no element number: the vial's place in its rack, worked out on import
    // Body condition.
    BodyConditionDate,  // 50040
    BodyConditionScore, // 50041   "325" = 3.25
    Count
};

struct TDDCatalogueEntry
{
    int elementNumber; // -1: no element number (never requested, never found in a definition)
    int width;
    int decimals;
    TElementKind kind;
};

// A row of the departure-kind code list.
struct TUtgOrsakKod
{
    int code;
    QString name;
    QString shortName;
    bool selectable; // accepted as a departure kind
    bool receiver;   // a receiving herd is required
};

class TDDItems
{
public:
    TDDItems() = delete;

    static const TDDCatalogueEntry& Entry(TDDElement element);
    // The 11-character element group, or empty text for an entry without element number.
    static QString ElementGroup(TDDElement element);
    static TElementKind ElementKind(TDDElement element) { return Entry(element).kind; }

    // The dictionary identifier this program writes and requires of a header it receives.
    static QString DictionaryId() { return QStringLiteral("ZUNPM22"); }

    // Departure kinds (16 rows). Only the selectable rows take part in the look-ups.
    static const QList<TUtgOrsakKod>& DepartureKinds();
    static bool DepartureKindSelectable(int code);
    static bool ReceiverRequired(int code); // false for codes that are not selectable

    // 1 for "M" or "1", 2 for "F" or "2", 255 otherwise.
    static int SexCode(const QString& text);
    // The herd number of "SE123456": the first "SE" removed and spaces trimmed, then all digits.
    // -1 for an empty text, a text containing "?", or anything that is not a number.
    static int SeNumberValue(const QString& text);
    // "SE" + the number zero-filled to 6 digits; empty text for numbers not above 0.
    static QString SeNumberText(int number);
    // Normalises a birth identity "country-herd-individual[-check digit]" to
    // "country-hhhhhh-iiii" (check digit dropped). False when the text is no birth identity.
    static bool NormaliseBirthId(const QString& text, QString* normalised);
};

class TDDEventItems
{
public:
    TDDEventItems() = delete;

    // Entity kind of a six-character entity number text; kdNoEntity (19) for anything else,
    // including text that does not convert.
    static int EntityKind(QStringView entityNumberText);
    static int EntityKindOfNumber(int entityNumber);
    // Entity number of a kind; -1 for kdNoEntity and unknown kinds.
    static int EntityNumber(int kind);
};
