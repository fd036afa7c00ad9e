/*
 * Lists, for each ADIS entity the program knows, the elements its handler carries and the checks
 * run on a record just read. Each constructor hands entity number, kind and element list to the
 * base class, whose ReadValueLine decodes a line and then calls the Validate defined here.
 * Validate reads the decoded values and leaves its outcome in m_status and m_errorText; where Fail
 * records the faults, the order of the checks decides which one is kept. The handler set builds
 * the handlers once, sorts them, and fills one table by kind that both lookups share.
 */
#include "mansys/handler_set.h"

#include "platform/code_page.h"
#include "platform/version_info.h"

#include <algorithm>
#include <cmath>

using E = TDDElement;

namespace {

// An element with kRequested goes into the request lines that DefinitionGroups writes; one with
// kNotRequested is still decoded from an answer but never asked for.
constexpr bool kRequested = true;
constexpr bool kNotRequested = false;

// Plain UTF-16 literals, because the table of recognised entities holds pointers to them; the two
// functions below turn them into QString for the checks.
constexpr const char16_t* kIdentityMissing = u"Identitet saknas";
constexpr const char16_t* kInvalidSerial = u"Ogiltigt löpnummer";

QString IdentityMissing()
{
    return QString::fromUtf16(kIdentityMissing);
}
QString InvalidSerial()
{
    return QString::fromUtf16(kInvalidSerial);
}

} // namespace

// --- 990001 header ---------------------------------------------------------------------------

TDDHeader::TDDHeader()
    : TDDHandelsItems(990001, kdHeader,
                      {{E::HeaderRecordType, nullptr, kRequested},
                       {E::HeaderAdisVersion, nullptr, kRequested},
                       {E::HeaderDate, nullptr, kRequested},
                       {E::HeaderTime, nullptr, kRequested},
                       {E::HeaderProgram, nullptr, kRequested},
                       {E::HeaderProgramVersion, nullptr, kRequested},
                       {E::HeaderReserved, nullptr, kRequested},
                       {E::HeaderDictionary, nullptr, kRequested}})
{}

// The fields must follow the order of the constructor's element list, since the "DH" line written
// from that list tells a reader where each value lies. Text fields take their width from the
// catalogue. A creation time of 07:04:09 is written as "070409".
QString TDDHeader::ValueGroups(const QDate& createdDate, const QTime& createdTime)
{
    auto text = [](E element, const QString& value) { return TAdis::TextField(value, TDDItems::Entry(element).width); };
    return TAdis::EntityNumberText(990001) + text(E::HeaderRecordType, QStringLiteral("DD"))
        + text(E::HeaderAdisVersion, QStringLiteral("2000")) + TAdis::DateField(createdDate)
        + text(E::HeaderTime, createdTime.toString(QStringLiteral("HHmmss")))
        + text(E::HeaderProgram, TVersionInfo::String(QStringLiteral("ProductName")))
        + text(E::HeaderProgramVersion, TVersionInfo::String(QStringLiteral("FileVersion")))
        + text(E::HeaderReserved, QString()) + text(E::HeaderDictionary, TDDItems::DictionaryId());
}

quint8 TDDHeader::Validate()
{
    BeginChecks();
    TDDElementItem* dictionary = Find(E::HeaderDictionary);
    // Both identifiers are converted to code-page bytes first, so the comparison goes by byte
    // value and not by QString's own order. Equal identifiers pass, and a header without the
    // element compares as an empty text.
    const QByteArray received = TCodePage::FromUnicode(dictionary ? dictionary->textValue : QString());
    if (received < TCodePage::FromUnicode(TDDItems::DictionaryId())) {
        // dsNotListed rejects the record here only because TDDHeader overrides RejectsStatus; with
        // the base rule the same status would let it through.
        Fail(dictionary,
             QStringLiteral("ADED version: ") + TDDItems::DictionaryId() + QStringLiteral(" eller högre krävs."),
             dsNotListed);
    }
    return m_status;
}

// --- 55025 departure -------------------------------------------------------------------------

TDDUtgang::TDDUtgang()
    : TDDHandelsItems(55025, kdDeparture,
                      {{E::BirthId, u"IDFODID", kRequested},
                       {E::SerialNumber, u"IDLOPNR", kRequested},
                       {E::DepartureDate, u"DAHAND", kRequested},
                       {E::DepartureKind, u"KDUTGH", kRequested},
                       {E::DepartureCause1, u"KDUTGB1", kRequested},
                       {E::DepartureCause2, u"KDUTGB2", kRequested},
                       {E::ReceivingHerd, u"KOPSENR", kRequested}},
                      E::DepartureDate)
{}

// Identity and serial number are checked first because the first failure fixes the status: a
// record with serial number 0 and no date must end as dsRejected (1), not as dsMissing (2). The
// later checks still run after a failure, so each faulty element gets a status of its own.
quint8 TDDUtgang::Validate()
{
    BeginChecks();
    CheckIdentity(E::BirthId, IdentityMissing(), dsRejected);
    CheckSerial(E::SerialNumber, InvalidSerial(), dsRejected);
    CheckPresent(E::DepartureDate, QStringLiteral("Utgångsdatum saknas"), dsMissing);
    CheckNotAfterToday(E::DepartureDate, QStringLiteral("Ogiltigt utgångsdatum, större än dagens datum"), dsFuture);
    // The list check runs only on a kind that is present. Otherwise a missing kind would fail both
    // checks, and the element's own status would change from dsMissing to dsNotListed.
    if (CheckPresent(E::DepartureKind, QStringLiteral("Utgångsorsak saknas"), dsMissing))
        CheckDepartureKindListed(E::DepartureKind, QStringLiteral("Felaktig utgångsorsak"), dsNotListed);

    // Sold animals name the herd they went to; for any other departure the receiving herd means
    // nothing and is dropped.
    const TDDElementItem* kind = Find(E::DepartureKind);
    // Codes are decoded as doubles, so the value is rounded before it is used as an int. An unset
    // kind gives -1.
    const int code = kind && kind->IsSet() ? static_cast<int>(std::lround(kind->value)) : -1;
    // Used below without a null test, which holds because the constructor lists ReceivingHerd.
    // Taking it out of that list means changing these lines too.
    TDDElementItem* receiver = Find(E::ReceivingHerd);
    if (TDDItems::ReceiverRequired(code)) {
        // The number is tested, not the text, so a receiver that reads as 0 counts as missing. The
        // status dsNotListed keeps the record, since the base class rejects on dsRejected alone.
        if (TDDItems::SeNumberValue(receiver->textValue) < 1)
            Fail(receiver, QStringLiteral("Mottagare måste anges"), dsNotListed);
    } else {
        // Validate runs inside ReadValueLine, before the exchange object asks ImportValue for the
        // KOPSENR column, so the cleared text is what the import table gets.
        receiver->textValue.clear();
    }
    return m_status;
}

// --- 55034 drying off ------------------------------------------------------------------------

TDDSinlaggning::TDDSinlaggning()
    : TDDHandelsItems(55034, kdDryOff,
                      {{E::BirthId, u"IDFODID", kRequested},
                       {E::SerialNumber, u"IDLOPNR", kRequested},
                       {E::DryOffDate, u"DAHAND", kRequested}},
                      E::DryOffDate)
{}

// The birth identity is listed and has a column but is not checked here: a record with a usable
// serial number and a blank identity passes, and the identity keeps the form in which it was read.
quint8 TDDSinlaggning::Validate()
{
    BeginChecks();
    CheckSerial(E::SerialNumber, InvalidSerial(), dsRejected);
    CheckPresent(E::DryOffDate, QStringLiteral("Sinläggningsdatum saknas"), dsMissing);
    CheckNotAfterToday(E::DryOffDate, QStringLiteral("Ogiltigt sinläggningsdatum, större än dagens datum"), dsFuture);
    return m_status;
}

// --- 55042 7-day average yield ---------------------------------------------------------------

TDDMjk7Dygn::TDDMjk7Dygn()
    : TDDHandelsItems(55042, kdAverage7Days,
                      {{E::BirthId, u"IDFODID", kRequested},
                       {E::SerialNumber, u"IDLOPNR", kRequested},
                       {E::MilkingDate, u"DAMJLKN", kRequested},
                       {E::MilkingTime, u"TIMJLKN", kRequested},
                       {E::AverageYield7Days, u"VIMLK", kRequested},
                       {E::MilkingUnit, u"IDUNITNR", kRequested},
                       {E::RackNumber, u"IDRACKNR", kRequested},
                       {E::SampleVialNumber, u"IDPROVKNR", kRequested}},
                      E::MilkingDate)
{}

quint8 TDDMjk7Dygn::Validate()
{
    // The fault is only noted: an average is kept whatever it lacks.
    BeginChecks();
    // An unset number is -1, so the tests against 0 catch a missing value and a zero alike. Find
    // is used without null tests because the constructor lists all three elements.
    const double serial = Find(E::SerialNumber)->value;
    const double vial = Find(E::SampleVialNumber)->value;
    const bool dated = Find(E::MilkingDate)->IsSet();
    if (serial > 0 && vial > 0 && dated)
        return m_status;
    // The text is set directly and not through Fail, which would also change the status and so
    // affect whether the record is kept. Only one fault is named, in the order serial number,
    // vial, date: serial 12 with neither vial nor date gives "Koppnummer saknas".
    if (serial <= 0)
        m_errorText = QStringLiteral("Löpnummer saknas");
    else if (vial <= 0)
        m_errorText = QStringLiteral("Koppnummer saknas");
    else
        m_errorText = QStringLiteral("Mjölkningsdatum saknas");
    return m_status;
}

// --- 55043 individual milking ----------------------------------------------------------------

TDDMjkInd::TDDMjkInd()
    : TDDHandelsItems(55043, kdMilking,
                      {{E::BirthId, u"IDFODID", kRequested},
                       {E::SerialNumber, u"IDLOPNR", kRequested},
                       {E::MilkingDate, u"DAMJLKN", kRequested},
                       {E::MilkingTime, u"TIMJLKN", kRequested},
                       {E::MilkingDuration, u"TIMLKDUR", kRequested},
                       {E::MilkYield, u"VIMLK", kRequested},
                       {E::MilkingUnit, u"IDUNITNR", kRequested},
                       {E::RackNumber, u"IDRACKNR", kRequested},
                       {E::SampleVialNumber, u"IDPROVKNR", kRequested},
                       {E::MilkingStatus, u"KDSTMJLKN", kRequested}},
                      E::MilkingDate)
{}

// The serial number only has to be above 0; the upper limit of CheckSerial does not apply. Serial
// 12000 passes here but would reject a departure.
quint8 TDDMjkInd::Validate()
{
    BeginChecks();
    CheckPresent(E::SerialNumber, QStringLiteral("Löpnummer saknas"), dsRejected);
    CheckPresent(E::MilkingDate, QStringLiteral("Datum saknas"), dsMissing);
    CheckNotAfterToday(E::MilkingDate, QStringLiteral("Ogiltigt datum, större än dagens datum"), dsFuture);
    // The milking time is tested as text, because CheckFilled looks for a non-blank text where
    // CheckPresent looks for a number above 0.
    CheckFilled(E::MilkingTime, QStringLiteral("Tid saknas"), dsMissing);
    return m_status;
}

// --- 55051 body-condition score --------------------------------------------------------------

TDDHull::TDDHull()
    : TDDHandelsItems(55051, kdBodyCondition,
                      {{E::BirthId, u"IDFODID", kRequested},
                       {E::SerialNumber, u"IDLOPNR", kRequested},
                       {E::BodyConditionDate, u"DAHAND", kRequested},
                       {E::BodyConditionScore, u"KDHULL", kRequested}},
                      E::BodyConditionDate)
{}

// Both presence checks come before the date check, so a record with a future date and no score is
// reported as lacking its score, with dsMissing and not dsFuture.
quint8 TDDHull::Validate()
{
    BeginChecks();
    CheckIdentity(E::BirthId, IdentityMissing(), dsRejected);
    CheckSerial(E::SerialNumber, InvalidSerial(), dsRejected);
    CheckPresent(E::BodyConditionDate, QStringLiteral("Hulldatum saknas"), dsMissing);
    CheckPresent(E::BodyConditionScore, QStringLiteral("Hullkod saknas"), dsMissing);
    CheckNotAfterToday(E::BodyConditionDate, QStringLiteral("Ogiltigt hulldatum, större än dagens datum"), dsFuture);
    return m_status;
}

// --- Recognised entities ---------------------------------------------------------------------
// Only the animal's identity and serial number matter; a few further identities and herd
// numbers are listed so that their country prefix is read the same way as everywhere.

const std::array<TDDRecognisedEntity, 15>& TDDRecognised::Entities()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The size must match the rows: a larger one would leave zeroed rows at the end, and
    // the handler set would make handlers for entity 0 from them. Change the 15 here and in the
    // header together with the rows.
    static const std::array<TDDRecognisedEntity, 15> entities = {{
        {55021, kdCalves, E::DamBirthId, kIdentityMissing, u"Kalvens löpnummer är ogiltigt"},
        {55022, kdPurchase, E::SellerHerd, kIdentityMissing, kInvalidSerial},
        {55023, kdBackFromTempOut, E::Count, kIdentityMissing, kInvalidSerial},
        {55024, kdBackFromTempIn, E::Count, kIdentityMissing, nullptr},
        {55026, kdTempOut, E::TempOutHerd, kIdentityMissing, kInvalidSerial},
        {55027, kdTempIn, E::TempInHerd, kIdentityMissing, nullptr},
        {55031, kdInsemination, E::Count, kIdentityMissing, nullptr},
        {55032, kdServiceByBull, E::Count, kIdentityMissing, kInvalidSerial},
        {55033, kdPregnancyCheck, E::Count, kIdentityMissing, kInvalidSerial},
        {55035, kdDisease, E::Count, kIdentityMissing, kInvalidSerial},
        {55036, kdCalving, E::CalfBirthId, u"Moderidentitet saknas", u"Moderns löpnummer är ogiltigt"},
        // Cow-recording entities: read, but a rejected line of them is neither kept nor reported.
        {55501, kdCowRecordingAnimal, E::Count, kIdentityMissing, nullptr},
        {55502, kdTestMilkingResults, E::Count, kIdentityMissing, nullptr},
        {55503, kdHerdTestMilkingResults, E::Count, kIdentityMissing, nullptr},
        {55504, kdBirthIdUpdate, E::Count, kIdentityMissing, nullptr},
    }};
    return entities;
}

namespace {

// A free function, because it runs while the base class is being initialised, before the handler's
// own members exist.
std::vector<TDDHandelsItems::TElementSetup> RecognisedElements(const TDDRecognisedEntity& entity)
{
    std::vector<TDDHandelsItems::TElementSetup> elements = {{E::BirthId, u"IDFODID", kNotRequested},
                                                            {E::SerialNumber, u"IDLOPNR", kNotRequested}};
    // Entity 55022 thus gets three elements and 55023 two. The further element has no import
    // column, so nothing can be looked up for it by column name.
    if (entity.otherElement != E::Count)
        elements.push_back({entity.otherElement, nullptr, kNotRequested});
    return elements;
}

} // namespace

// The messages are copied into strings, so the table row is not needed afterwards. A nullptr
// serial message becomes an empty string, which makes ValidateIdentityAndSerial leave out the
// serial check.
TDDRecognised::TDDRecognised(const TDDRecognisedEntity& entity)
    : TDDHandelsItems(entity.entityNumber, entity.entityKind, RecognisedElements(entity))
    , m_identityMessage(QString::fromUtf16(entity.identityMessage))
    , m_serialMessage(entity.serialMessage ? QString::fromUtf16(entity.serialMessage) : QString())
{}

quint8 TDDRecognised::Validate()
{
    return ValidateIdentityAndSerial(m_identityMessage, m_serialMessage);
}

// --- TDDHandlerSet ---------------------------------------------------------------------------

TDDHandlerSet::TDDHandlerSet()
{
    auto header = std::make_unique<TDDHeader>();
    // Taken before the move, after which the local pointer is empty. Growing and sorting the
    // vector moves the owning pointers, not the handlers, so this raw pointer and those in
    // m_byKind stay valid.
    m_header = header.get();
    m_handlers.push_back(std::move(header));
    m_handlers.push_back(std::make_unique<TDDUtgang>());
    m_handlers.push_back(std::make_unique<TDDSinlaggning>());
    m_handlers.push_back(std::make_unique<TDDMjk7Dygn>());
    m_handlers.push_back(std::make_unique<TDDMjkInd>());
    m_handlers.push_back(std::make_unique<TDDHull>());
    for (const TDDRecognisedEntity& entity : TDDRecognised::Entities())
        m_handlers.push_back(std::make_unique<TDDRecognised>(entity));
    // The header (kind 0) first, then in entity-kind order.
    std::stable_sort(m_handlers.begin(), m_handlers.end(),
                     [](const auto& a, const auto& b) { return a->EntityKind() < b->EntityKind(); });
    // Filled after the sort, which is stable, so that if two handlers had the same kind the one
    // created first would keep the slot. Kinds beyond the table and kdNoEntity get no slot, which
    // is why ByKind answers nullptr for them.
    for (const auto& handler : m_handlers) {
        const int kind = handler->EntityKind();
        if (kind >= 0 && kind < static_cast<int>(m_byKind.size()) && kind != kdNoEntity
            && !m_byKind[static_cast<std::size_t>(kind)])
            m_byKind[static_cast<std::size_t>(kind)] = handler.get();
    }
}

TDDHandlerSet::~TDDHandlerSet() = default;

// The set keeps ownership of the handler returned; callers must not delete it or use it after the
// set is gone.
TDDHandelsItems* TDDHandlerSet::ByKind(int kind) const
{
    if (kind < 0 || kind >= static_cast<int>(m_byKind.size()))
        return nullptr;
    return m_byKind[static_cast<std::size_t>(kind)];
}

TDDHandelsItems* TDDHandlerSet::ByEntityNumber(int entityNumber) const
{
    // The kind found for the number goes through ByKind, so its range check covers this lookup as
    // well.
    return ByKind(TDDEventItems::EntityKindOfNumber(entityNumber));
}

void TDDHandlerSet::ResetEntities()
{
    // Reset empties definition, line index and counts but leaves the element values, so values of
    // the last record read stay in place until the next line is decoded.
    for (const auto& handler : m_handlers) {
        if (handler.get() != m_header)
            handler->Reset();
    }
}

void TDDHandlerSet::ClearCounts()
{
    // Unlike ResetEntities this includes the header and leaves the definitions alone.
    for (const auto& handler : m_handlers)
        handler->ClearCounts();
}

void TDDHandlerSet::SetToday(const QDate& today)
{
    for (const auto& handler : m_handlers)
        handler->SetToday(today);
}

bool TDDHandlerSet::IsStoredKind(int kind)
{
    // Derived from StoredTable, so a newly kept entity needs its table named in one place only.
    return !StoredTable(kind).isEmpty();
}

QString TDDHandlerSet::StoredTable(int kind)
{
    // Averages and single milkings share one table, so five kinds fill four tables and a table
    // name alone does not tell the kind.
    switch (kind) {
    case kdDeparture: return QStringLiteral("cdsImpUtg");
    case kdDryOff: return QStringLiteral("cdsImpSinSj");
    case kdAverage7Days:
    case kdMilking: return QStringLiteral("cdsImpMlk");
    case kdBodyCondition: return QStringLiteral("cdsImpHull");
    default: return {};
    }
}

bool TDDHandlerSet::IsReportedKind(int kind)
{
    // A kind outside the listed ones is reported only when it has an entity number; an unknown
    // kind therefore gives false.
    switch (kind) {
    case kdHeader:
    case kdNoEntity:
    case kdCowRecordingAnimal:
    case kdTestMilkingResults:
    case kdHerdTestMilkingResults:
    case kdBirthIdUpdate: return false;
    default: return TDDEventItems::EntityNumber(kind) > 0;
    }
}
