/*
 * Describes each entity by the elements its records carry and judges a received record by them,
 * then gathers one handler per entity into a set that looks them up by kind or number. A
 * constructor hands the base class its entity number, kind and element list, and for the five kept
 * entities also the date that identifies a record. Validate works on the values already read into
 * those elements: it notes faults through the base class's checks and returns the resulting
 * status. The recognised entities share one check of identity and serial number and differ in
 * their fault texts. The set owns the handlers and reuses them for line after line, so a handler
 * holds one record at a time. Static functions of the set decide which kinds are stored, in which
 * table, and which are reported.
 */
#include "mansys/dd_handlers.h"

#include "platform/code_page.h"
#include "platform/version_info.h"

#include <cmath>

using E = TDDElement;

namespace {

// Third field of an element entry. The header and the five kept entities mark their elements
// kRequested, the recognised ones kNotRequested, so moving an entity from one group to the other
// means changing every entry of its list as well as StoredTable.
constexpr bool kRequested = true;
constexpr bool kNotRequested = false;

// Shared by departures, body-condition scores and nearly all recognised entities, so that the same
// fault reads the same in the error lines. Calvings have a text of their own because the identity
// there is the dam's.
QString IdentityMissing()
{
    return QStringLiteral("Identitet saknas");
}
QString InvalidSerial()
{
    return QStringLiteral("Ogiltigt löpnummer");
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

// The groups are joined without names or separators of their own, so their order must stay that of
// the constructor's element list. The reserved field is written although it has no content, which
// keeps the dictionary identifier in its place behind it. A creation time of 14:05:09 is written
// as 140509.
QString TDDHeader::ValueGroups(const QDate& createdDate, const QTime& createdTime)
{
    // The width comes from the element's dictionary entry and not from a number here, so a header
    // field follows a change of its entry. The date needs no width, as DateField formats it.
    auto text = [](E element, const QString& value) { return TAdis::TextField(value, TDDItems::Entry(element).width); };
    return TAdis::EntityNumberText(990001) + text(E::HeaderRecordType, QStringLiteral("DD"))
        + text(E::HeaderAdisVersion, QStringLiteral("2000")) + TAdis::DateField(createdDate)
        + text(E::HeaderTime, createdTime.toString(QStringLiteral("HHmmss")))
        + text(E::HeaderProgram, TVersionInfo::String(QStringLiteral("ProductName")))
        + text(E::HeaderProgramVersion, TVersionInfo::String(QStringLiteral("FileVersion")))
        + text(E::HeaderReserved, QString()) + text(E::HeaderDictionary, TDDItems::DictionaryId());
}

// The fault is set as dsNotListed, which rejects a header because this class's RejectsStatus
// counts that status beside dsRejected. An identifier equal to this program's, or sorting after
// it, passes.
quint8 TDDHeader::Validate()
{
    // BeginChecks comes before any check here and in the other handlers: the same object judges
    // one record after another, and the outcome has to be that of the present one.
    BeginChecks();
    TDDElementItem* dictionary = Find(E::HeaderDictionary);
    // Both sides are compared as code page bytes, not as numbers or by locale: of two identifiers
    // the first differing byte decides, so "9" would sort after "10". An identifier that was not
    // received counts as empty text and sorts before any that has content.
    const QByteArray received = TCodePage::FromUnicode(dictionary ? dictionary->textValue : QString());
    if (received < TCodePage::FromUnicode(TDDItems::DictionaryId())) {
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

// Checks identity, serial number, date and kind one after another without stopping at the first
// fault, then settles the receiving herd, which depends on the kind. It may change the record as
// well as judge it, so it has to run before a row is built from the values.
quint8 TDDUtgang::Validate()
{
    BeginChecks();
    CheckIdentity(E::BirthId, IdentityMissing(), dsRejected);
    CheckSerial(E::SerialNumber, InvalidSerial(), dsRejected);
    CheckPresent(E::DepartureDate, QStringLiteral("Utgångsdatum saknas"), dsMissing);
    CheckNotAfterToday(E::DepartureDate, QStringLiteral("Ogiltigt utgångsdatum, större än dagens datum"), dsFuture);
    // The kind is looked up in the list only when there is one, so a record without a kind is
    // noted as lacking it and not also as having a wrong one.
    if (CheckPresent(E::DepartureKind, QStringLiteral("Utgångsorsak saknas"), dsMissing))
        CheckDepartureKindListed(E::DepartureKind, QStringLiteral("Felaktig utgångsorsak"), dsNotListed);

    // Sold animals name the herd they went to; for any other departure the receiving herd means
    // nothing and is dropped.
    const TDDElementItem* kind = Find(E::DepartureKind);
    // Element values are kept as floating point, so the code is rounded to the nearest integer
    // before it is compared; a plain cast would turn 2.9999 into 2. A kind that is missing becomes
    // -1.
    const int code = kind && kind->IsSet() ? static_cast<int>(std::lround(kind->value)) : -1;
    // Used below without a null test, which holds as long as the constructor lists ReceivingHerd.
    // Removing the element there means removing this part too.
    TDDElementItem* receiver = Find(E::ReceivingHerd);
    if (TDDItems::ReceiverRequired(code)) {
        // The herd number is judged by its numeric value, so a text that yields 0 counts as no
        // receiver even though something was received.
        if (TDDItems::SeNumberValue(receiver->textValue) < 1)
            Fail(receiver, QStringLiteral("Mottagare måste anges"), dsNotListed);
    } else {
        // Only the text is emptied, and no fault is noted: a herd number sent with another kind of
        // departure does not cost the record its place.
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

// The birth identity is not checked, unlike for departures and body-condition scores, so its
// absence adds no fault here; the serial number and the date decide.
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

// The texts are written straight to m_errorText and not through Fail, which would also change the
// status. The status returned is therefore the one BeginChecks left, whatever is missing.
quint8 TDDMjk7Dygn::Validate()
{
    // The fault is only noted: an average is kept whatever it lacks.
    BeginChecks();
    // Serial and vial number are tested by value, not by IsSet, so a received 0 counts as missing
    // just as an absent number does. The three elements are used without a null test and must stay
    // in the constructor's list.
    const double serial = Find(E::SerialNumber)->value;
    const double vial = Find(E::SampleVialNumber)->value;
    const bool dated = Find(E::MilkingDate)->IsSet();
    if (serial > 0 && vial > 0 && dated)
        return m_status;
    // One text is noted at most, in the order serial number, vial number, date. Serial 0 with vial
    // 0 gives "Löpnummer saknas"; serial 412 with vial 0 gives "Koppnummer saknas"; serial 412
    // with vial 7 can only have come here for want of a date, so the last branch tests nothing.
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

// The birth identity is not checked here, so a milking is tied to its cow by the serial number,
// whose absence is the one fault noted as dsRejected.
quint8 TDDMjkInd::Validate()
{
    BeginChecks();
    CheckPresent(E::SerialNumber, QStringLiteral("Löpnummer saknas"), dsRejected);
    CheckPresent(E::MilkingDate, QStringLiteral("Datum saknas"), dsMissing);
    CheckNotAfterToday(E::MilkingDate, QStringLiteral("Ogiltigt datum, större än dagens datum"), dsFuture);
    // The time is required here but not for the 7-day average, though both go into the same table.
    // A cow is milked several times a day, and without a time two milkings of one day could not be
    // told apart when equal rows are looked for.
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

// The score is only required to be there; its value is not compared with a list as the departure
// kind is.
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

TDDFKalvar::TDDFKalvar()
    : TDDHandelsItems(55021, kdCalves,
                      {{E::BirthId, u"IDFODID", kNotRequested},
                       {E::SerialNumber, u"IDLOPNR", kNotRequested},
                       {E::DamBirthId, nullptr, kNotRequested}})
{}

// Identity and serial number are the calf's own in this entity, which is why the serial text names
// the calf. The dam is a separate element.
quint8 TDDFKalvar::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QStringLiteral("Kalvens löpnummer är ogiltigt"));
}

// As for the other recognised entities, no key date is passed: it serves to find an equal row in
// an import table, and no row of these kinds is built. SellerHerd names no column for the same
// reason.
TDDInkop::TDDInkop()
    : TDDHandelsItems(55022, kdPurchase,
                      {{E::BirthId, u"IDFODID", kNotRequested},
                       {E::SerialNumber, u"IDLOPNR", kNotRequested},
                       {E::SellerHerd, nullptr, kNotRequested}})
{}

quint8 TDDInkop::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), InvalidSerial());
}

TDDTillfUte::TDDTillfUte()
    : TDDHandelsItems(55026, kdTempOut,
                      {{E::BirthId, u"IDFODID", kNotRequested},
                       {E::SerialNumber, u"IDLOPNR", kNotRequested},
                       {E::TempOutHerd, nullptr, kNotRequested}})
{}

quint8 TDDTillfUte::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), InvalidSerial());
}

TDDReturTUte::TDDReturTUte()
    : TDDHandelsItems(55023, kdBackFromTempOut,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDReturTUte::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), InvalidSerial());
}

TDDSeminering::TDDSeminering()
    : TDDHandelsItems(55031, kdInsemination,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDSeminering::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

TDDBeteckning::TDDBeteckning()
    : TDDHandelsItems(55032, kdServiceByBull,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDBeteckning::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), InvalidSerial());
}

TDDDrUndSokn::TDDDrUndSokn()
    : TDDHandelsItems(55033, kdPregnancyCheck,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDDrUndSokn::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), InvalidSerial());
}

TDDSjukdom::TDDSjukdom()
    : TDDHandelsItems(55035, kdDisease,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDSjukdom::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), InvalidSerial());
}

TDDKalvningar::TDDKalvningar()
    : TDDHandelsItems(55036, kdCalving,
                      {{E::BirthId, u"IDFODID", kNotRequested},
                       {E::SerialNumber, u"IDLOPNR", kNotRequested},
                       {E::CalfBirthId, nullptr, kNotRequested}})
{}

// Identity and serial number are the dam's here, the reverse of the calves entity, so both texts
// name her; the calf's identity is the separate CalfBirthId element.
quint8 TDDKalvningar::Validate()
{
    return ValidateIdentityAndSerial(QStringLiteral("Moderidentitet saknas"),
                                     QStringLiteral("Moderns löpnummer är ogiltigt"));
}

TDDTillfInne::TDDTillfInne()
    : TDDHandelsItems(55027, kdTempIn,
                      {{E::BirthId, u"IDFODID", kNotRequested},
                       {E::SerialNumber, u"IDLOPNR", kNotRequested},
                       {E::TempInHerd, nullptr, kNotRequested}})
{}

quint8 TDDTillfInne::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

TDDReturTInne::TDDReturTInne()
    : TDDHandelsItems(55024, kdBackFromTempIn,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDReturTInne::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

TDDAktDjUppKK::TDDAktDjUppKK()
    : TDDHandelsItems(55501, kdCowRecordingAnimal,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDAktDjUppKK::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

TDDIndPrMjUpp::TDDIndPrMjUpp()
    : TDDHandelsItems(55502, kdTestMilkingResults,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDIndPrMjUpp::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

TDDBesMjUpp::TDDBesMjUpp()
    : TDDHandelsItems(55503, kdHerdTestMilkingResults,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDBesMjUpp::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

TDDUpdFodidMan::TDDUpdFodidMan()
    : TDDHandelsItems(55504, kdBirthIdUpdate,
                      {{E::BirthId, u"IDFODID", kNotRequested}, {E::SerialNumber, u"IDLOPNR", kNotRequested}})
{}

quint8 TDDUpdFodidMan::Validate()
{
    return ValidateIdentityAndSerial(IdentityMissing(), QString());
}

// --- TDDHandlerSet ---------------------------------------------------------------------------

TDDHandlerSet::TDDHandlerSet()
{
    auto header = std::make_unique<TDDHeader>();
    // The pointer has to be taken before the move, which leaves the local one empty. It stays
    // valid when the vector grows, since only the owning pointers are moved and not the handlers
    // themselves.
    m_header = header.get();
    m_handlers.push_back(std::move(header));
    // A new handler class must be added to this list, or ByKind answers nullptr for its kind and
    // its lines find no handler.
    m_handlers.push_back(std::make_unique<TDDFKalvar>());
    m_handlers.push_back(std::make_unique<TDDInkop>());
    m_handlers.push_back(std::make_unique<TDDUtgang>());
    m_handlers.push_back(std::make_unique<TDDTillfUte>());
    m_handlers.push_back(std::make_unique<TDDReturTUte>());
    m_handlers.push_back(std::make_unique<TDDSeminering>());
    m_handlers.push_back(std::make_unique<TDDBeteckning>());
    m_handlers.push_back(std::make_unique<TDDDrUndSokn>());
    m_handlers.push_back(std::make_unique<TDDSinlaggning>());
    m_handlers.push_back(std::make_unique<TDDSjukdom>());
    m_handlers.push_back(std::make_unique<TDDKalvningar>());
    m_handlers.push_back(std::make_unique<TDDMjk7Dygn>());
    m_handlers.push_back(std::make_unique<TDDMjkInd>());
    m_handlers.push_back(std::make_unique<TDDAktDjUppKK>());
    m_handlers.push_back(std::make_unique<TDDIndPrMjUpp>());
    m_handlers.push_back(std::make_unique<TDDBesMjUpp>());
    m_handlers.push_back(std::make_unique<TDDUpdFodidMan>());
    m_handlers.push_back(std::make_unique<TDDTillfInne>());
    m_handlers.push_back(std::make_unique<TDDReturTInne>());
    m_handlers.push_back(std::make_unique<TDDHull>());
    // Fills the lookup by kind from what the handlers say of themselves, so the list above is the
    // only place to maintain. A kind outside the array (0 to 31) is left out instead of written
    // past its end, kdNoEntity never gets a handler, and of two handlers with the same kind the
    // first one added is kept.
    for (const auto& handler : m_handlers) {
        const int kind = handler->EntityKind();
        if (kind >= 0 && kind < static_cast<int>(m_byKind.size()) && kind != kdNoEntity
            && !m_byKind[static_cast<std::size_t>(kind)])
            m_byKind[static_cast<std::size_t>(kind)] = handler.get();
    }
}

// The handlers go with the set, so references and pointers from Header, ByKind and ByEntityNumber
// must not outlive it.
TDDHandlerSet::~TDDHandlerSet() = default;

// The bounds are tested before the array is read because the kind may come from a received entity
// number. Callers have to test the result: a kind within range but without a handler gives nullptr
// too.
TDDHandelsItems* TDDHandlerSet::ByKind(int kind) const
{
    if (kind < 0 || kind >= static_cast<int>(m_byKind.size()))
        return nullptr;
    return m_byKind[static_cast<std::size_t>(kind)];
}

// Goes by way of the kind, so a number that EntityKindOfNumber maps to kdNoEntity or outside the
// array ends as nullptr.
TDDHandelsItems* TDDHandlerSet::ByEntityNumber(int entityNumber) const
{
    return ByKind(TDDEventItems::EntityKindOfNumber(entityNumber));
}

void TDDHandlerSet::ResetEntities()
{
    for (const auto& handler : m_handlers) {
        if (handler.get() != m_header)
            handler->Reset();
    }
}

// Includes the header, which ResetEntities passes over.
void TDDHandlerSet::ClearCounts()
{
    for (const auto& handler : m_handlers)
        handler->ClearCounts();
}

// Every handler, the header included, gets the same day, so an import that runs past midnight
// judges its first and last lines alike. The day stays in force until the next call.
void TDDHandlerSet::SetToday(const QDate& today)
{
    for (const auto& handler : m_handlers)
        handler->SetToday(today);
}

// Derived from StoredTable so that the two cannot disagree. TAnswerImport::kStoredKinds and the
// arrays sized by it list the stored kinds separately and must be extended together with that
// switch.
bool TDDHandlerSet::IsStoredKind(int kind)
{
    return !StoredTable(kind).isEmpty();
}

QString TDDHandlerSet::StoredTable(int kind)
{
    switch (kind) {
    case kdDeparture: return QStringLiteral("cdsImpUtg");
    case kdDryOff: return QStringLiteral("cdsImpSinSj");
    // Averages and single milkings share one table, so the five stored kinds make four tables.
    // Rows of both kinds meet there, and code that works on this table cannot take its kind for
    // granted.
    case kdAverage7Days:
    case kdMilking: return QStringLiteral("cdsImpMlk");
    case kdBodyCondition: return QStringLiteral("cdsImpHull");
    default: return {};
    }
}

// Wider than IsStoredKind: a calving is reported when faulty although it has no table. The
// exceptions are named, and any other kind is reported only if it has an entity number, so a value
// that is no kind at all gives false.
bool TDDHandlerSet::IsReportedKind(int kind)
{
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
