/*
 * Keeps the elements of one ADIS entity, works out where each stands in a value line, decodes such
 * lines into them and checks the results. The constructor sets up the elements; SetDefinition or
 * DefinitionGroups must then fix their places before ReadValueLine can accept a line. Each line
 * read overwrites the same elements, runs Validate and leaves a status and an error text, which
 * the check methods fill through Fail. The getters return what the latest decoding left, so they
 * are to be read before the next line.
 */
#include "mansys/entity_handler.h"

#include "foundation/utils.h"
#include "platform/clock.h"
#include "platform/day_count.h"

#include <cmath>

namespace {

// Elements whose text may arrive with the country prefix in lower case ("se-123456-0789").
bool TakesUpperCasePrefix(int elementNumber)
{
    switch (elementNumber) {
    case 900080:
    case 900082:
    case 900083: // birth identities
    case 50181:
    case 50182:
    case 50183:
    case 50184: // herd numbers
        return true;
    default: return false;
    }
}

// Where "se" in any letter case first stands in the field; -1 for nowhere.
qsizetype FindCountryPrefix(QStringView field)
{
    // Stopping one short of the end keeps the pair inside the field, and a field of fewer than two
    // characters gives -1. The prefix need not come first: after two leading spaces it is found at
    // 2.
    for (qsizetype i = 0; i + 1 < field.size(); ++i) {
        const char16_t a = field[i].unicode();
        const char16_t b = field[i + 1].unicode();
        if ((a == u's' || a == u'S') && (b == u'e' || b == u'E'))
            return i;
    }
    return -1;
}

// Moves the text out of the decoded value and leaves the element's status alone.
void SetValue(TDDElementItem& element, TAdisValue&& value)
{
    element.value = value.value;
    element.textValue = std::move(value.text);
}

} // namespace

TDDHandelsItems::TDDHandelsItems(int entityNumber, quint8 entityKind, const std::vector<TElementSetup>& elements,
                                 TDDElement searchElement)
    : m_entityNumber(entityNumber)
    , m_entityKind(entityKind)
{
    // -1 marks an element this entity does not have, so the table must be filled before the loop
    // enters the real indexes.
    m_indexOf.fill(-1);
    m_elements.reserve(elements.size());
    for (const TElementSetup& setup : elements) {
        const TDDCatalogueEntry& entry = TDDItems::Entry(setup.entry);
        TDDElementItem item;
        item.entry = setup.entry;
        item.width = entry.width;
        item.decimals = entry.decimals;
        item.kind = entry.kind;
        item.requested = setup.requested;
        item.upperCasePrefix = TakesUpperCasePrefix(entry.elementNumber);
        // Elements set up without a field name get an empty one, which IndexOfField never matches.
        item.fieldName = setup.fieldName ? QString::fromUtf16(setup.fieldName) : QString();
        auto& index = m_indexOf[static_cast<std::size_t>(setup.entry)];
        // If an element is listed twice, the first one stays the one found by key. The size is
        // taken before push_back, when it still equals the index of the coming item. Indexes are
        // stored as qint8, so they must not pass 127.
        if (index < 0)
            index = static_cast<qint8>(m_elements.size());
        m_elements.push_back(std::move(item));
    }
    // Must follow the loop, since IndexOf reads the table filled there. Count stands for "no
    // search element".
    if (searchElement != TDDElement::Count)
        m_searchIndex = IndexOf(searchElement);
}

// --- Elements --------------------------------------------------------------------------------

int TDDHandelsItems::IndexOf(TDDElement entry) const
{
    const auto at = static_cast<std::size_t>(entry);
    // Keys beyond the table give -1, and so do negative ones, which become huge as size_t.
    return at < m_indexOf.size() ? m_indexOf[at] : -1;
}

int TDDHandelsItems::IndexOfField(const QString& fieldName) const
{
    // Without this test an empty name would match the first element that has no field name.
    if (IsBlank(fieldName))
        return -1;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QString TDDHandelsItems::SearchGroup() const
{
    if (m_searchIndex < 0)
        return {};
    return TDDItems::ElementGroup(Element(m_searchIndex).entry);
}

// Null means that the entity lacks the element. CheckNotAfterToday lets that pass, while the other
// checks fail the line.
TDDElementItem* TDDHandelsItems::Find(TDDElement entry)
{
    const int index = IndexOf(entry);
    return index >= 0 ? &m_elements[static_cast<std::size_t>(index)] : nullptr;
}

// --- Definition ------------------------------------------------------------------------------

void TDDHandelsItems::SetToday(const QDate& today)
{
    // An invalid date stores -1, which makes CheckNotAfterToday ask the clock instead.
    m_today = today.isValid() ? DayCount::FromDate(today) : -1;
}

void TDDHandelsItems::Reset()
{
    // With the text empty ReadValueLine rejects lines, so the old places, which stay in the
    // elements, are not used until a new definition comes.
    m_definitionLine.clear();
    m_definitionLineIndex = -1;
    ClearCounts();
}

void TDDHandelsItems::ResolvePositions(const QString& line, bool* widthsValid)
{
    const TAdisDefinition definition(line);
    for (TDDElementItem& element : m_elements) {
        const TDDCatalogueEntry& entry = TDDItems::Entry(element.entry);
        TAdisPlace place;
        // The search uses the catalogue's group, but the place found supplies the width and
        // decimals used for decoding.
        if (definition.Locate(TDDItems::ElementGroup(element.entry), &place)) {
            element.position = place.position;
            element.width = place.width;
            element.decimals = place.decimals;
        } else {
            // Position 0 means "not in this definition". Width and decimals go back to the
            // catalogue's, so nothing from an earlier definition lingers.
            element.position = 0;
            element.width = entry.width;
            element.decimals = entry.decimals;
        }
    }
    *widthsValid = definition.WidthsValid();
}

// True only when this line becomes the definition in force. lineIndex must not be negative, as a
// negative index means that none has been taken up.
bool TDDHandelsItems::SetDefinition(const QString& line, qsizetype lineIndex, bool resolve)
{
    // A later definition of the same entity replaces only the text that error lines repeat.
    m_definitionLine = line;
    if (m_definitionLineIndex >= 0)
        return false;
    // Without resolve the elements keep the places they have, such as those DefinitionGroups
    // worked out.
    if (resolve) {
        bool widthsValid = true;
        ResolvePositions(line, &widthsValid);
        // The index is still negative here, so a later definition can be taken up.
        if (!widthsValid)
            return false;
    }
    m_definitionLineIndex = lineIndex;
    return true;
}

// Lists the groups of the requested elements after the entity number and places the elements as if
// that text were the definition. The "DN" serves the stored line only; the returned text lacks it.
QString TDDHandelsItems::DefinitionGroups()
{
    QString groups = EntityNumberText();
    for (const TDDElementItem& element : m_elements) {
        if (element.requested)
            groups += TDDItems::ElementGroup(element.entry);
    }
    const QString line = QStringLiteral("DN") + groups;
    m_definitionLine = line;
    // Places from a definition already taken up by SetDefinition must not be overwritten by those
    // of the request.
    if (m_definitionLineIndex < 0) {
        bool widthsValid = true;
        ResolvePositions(line, &widthsValid);
    }
    return groups;
}

// --- Reading ---------------------------------------------------------------------------------

bool TDDHandelsItems::ReadValueLine(QStringView view)
{
    m_errorText.clear();
    m_status = dsOk;

    // "|" is another mark of a missing value; the decoding reads it as "?".
    if (TAdis::IsAllMissing(view.size() > TAdis::kContentPosition - 1 ? view.sliced(TAdis::kContentPosition - 1)
                                                                      : QStringView())) {
        // This return and the next come before the decoding, so the elements still hold the
        // previous line's values.
        m_status = dsAllMissing;
        return false;
    }

    if (m_definitionLine.isEmpty()) {
        m_status = dsRejected;
        return false;
    }

    for (TDDElementItem& element : m_elements) {
        element.status = dsOk;
        const TAdisPlace place{element.position, element.width, element.decimals};
        if (place.position > 0 && element.upperCasePrefix) {
            // The prefix is put right before decoding, so that an SE number sent as
            // "se123456" is not taken for a number without prefix.
            const QStringView field = view.mid(place.position - 1, place.width);
            const qsizetype at = FindCountryPrefix(field);
            // A prefix already written "SE" needs no copy and takes the ordinary path below.
            if (at >= 0 && (field[at] != u'S' || field[at + 1] != u'E')) {
                QString upper = field.toString();
                upper.replace(at, 2, QStringLiteral("SE"));
                // The field now stands alone, so its position becomes 1. Two characters replace
                // two, so the width still fits: "se123456" is read as "SE123456" with width 8.
                SetValue(element, TAdis::ReadField(upper, TAdisPlace{1, place.width, place.decimals}, element.kind));
                continue;
            }
        }
        // Elements with position 0 pass through here too, so their values from the line before are
        // replaced.
        SetValue(element, TAdis::ReadField(view, place, element.kind));
    }

    Validate();
    // RejectsStatus decides, not a comparison with dsOk.
    return !RejectsStatus(m_status);
}

int TDDHandelsItems::SerialNumber() const
{
    const int index = IndexOf(TDDElement::SerialNumber);
    if (index < 0 || !Element(index).IsSet())
        return -1;
    // Values are held as floating point, so the number is rounded rather than cut.
    return static_cast<int>(std::llround(Element(index).value));
}

// The text is as received until CheckIdentity has passed and then lacks the check digit:
// "SE-123456-0789-9" becomes "SE-123456-0789".
QString TDDHandelsItems::BirthId() const
{
    const int index = IndexOf(TDDElement::BirthId);
    return index >= 0 ? Element(index).textValue : QString();
}

double TDDHandelsItems::KeyDate() const
{
    return m_searchIndex >= 0 ? Element(m_searchIndex).value : -1.0;
}

QDate TDDHandelsItems::KeyDateValue() const
{
    const double value = KeyDate();
    // Zero and below, including the -1 for an entity without search element, give a null date.
    return value > 0 ? DayCount::ToDate(value) : QDate();
}

QVariant TDDHandelsItems::ImportValue(int index) const
{
    // Also catches the -1 from IndexOfField, so an unknown field name gives an invalid QVariant.
    if (index < 0 || static_cast<std::size_t>(index) >= m_elements.size())
        return {};
    const TDDElementItem& element = Element(index);
    // Text kinds return their text even when it is empty, whereas the others give an invalid
    // QVariant when unset. Integer, Code and Sex leave the switch to be rounded below.
    switch (element.kind) {
    case TElementKind::Text:
    case TElementKind::SeNumber:
    case TElementKind::NumericText: return element.textValue;
    case TElementKind::Date: return element.IsSet() ? QVariant(DayCount::ToDate(element.value)) : QVariant();
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing: return element.IsSet() ? QVariant(element.value) : QVariant();
    case TElementKind::Integer:
    case TElementKind::Code:
    case TElementKind::Sex: break;
    }
    return element.IsSet() ? QVariant(static_cast<qlonglong>(std::llround(element.value))) : QVariant();
}

QVariant TDDHandelsItems::ImportValue(const QString& fieldName) const
{
    return ImportValue(IndexOfField(fieldName));
}

// --- Checks ----------------------------------------------------------------------------------

void TDDHandelsItems::BeginChecks()
{
    // Fail keeps the first status and message it gets, so those of an earlier run must be cleared
    // or they would hide new ones.
    m_errorText.clear();
    m_status = dsOk;
    for (TDDElementItem& element : m_elements)
        element.status = dsOk;
}

// The line keeps its first failure, but every failing element gets its own status. A null element
// still fails the line. Status and text are kept separately, so if the first message is empty, a
// later one fills the text.
void TDDHandelsItems::Fail(TDDElementItem* element, const QString& message, quint8 status)
{
    if (element)
        element->status = status;
    if (m_status == dsOk)
        m_status = status;
    if (m_errorText.isEmpty())
        m_errorText = message;
}

bool TDDHandelsItems::CheckPresent(TDDElement entry, const QString& message, quint8 status)
{
    TDDElementItem* element = Find(entry);
    // Tests the number, so a value of 0 counts as absent; CheckFilled tests the text instead.
    if (element && element->value > 0)
        return true;
    Fail(element, message, status);
    return false;
}

bool TDDHandelsItems::CheckFilled(TDDElement entry, const QString& message, quint8 status)
{
    TDDElementItem* element = Find(entry);
    if (element && !IsBlank(element->textValue))
        return true;
    Fail(element, message, status);
    return false;
}

bool TDDHandelsItems::CheckIdentity(TDDElement entry, const QString& message, quint8 status)
{
    TDDElementItem* element = Find(entry);
    QString normalised;
    if (element && TDDItems::NormaliseBirthId(element->textValue, &normalised)) {
        // A passing check changes the element. Repeating it does no harm, since "SE-123456-0789"
        // normalises to itself. On failure the received text stays.
        element->textValue = normalised;
        return true;
    }
    Fail(element, message, status);
    return false;
}

bool TDDHandelsItems::CheckSerial(TDDElement entry, const QString& message, quint8 status)
{
    TDDElementItem* element = Find(entry);
    // Both limits are exclusive: 1 and 9999 pass, 0 and 10000 fail.
    if (element && element->value > 0 && element->value < 10000)
        return true;
    Fail(element, message, status);
    return false;
}

bool TDDHandelsItems::CheckDepartureKindListed(TDDElement entry, const QString& message, quint8 status)
{
    TDDElementItem* element = Find(entry);
    // IsSet comes first, so an unset value is never rounded into a code. 46 passes, but 42 is
    // listed without being selectable and fails.
    if (element && element->IsSet() && TDDItems::DepartureKindSelectable(static_cast<int>(std::lround(element->value))))
        return true;
    Fail(element, message, status);
    return false;
}

bool TDDHandelsItems::CheckNotAfterToday(TDDElement entry, const QString& message, quint8 status)
{
    TDDElementItem* element = Find(entry);
    if (!element)
        return true; // no date, nothing in the future
    // A date of today passes, whatever the time of day.
    if (element->value <= (m_today >= 0 ? m_today : DayCount::FromDate(TClock::Today())))
        return true;
    Fail(element, message, status);
    return false;
}

quint8 TDDHandelsItems::ValidateIdentityAndSerial(const QString& identityMessage, const QString& serialMessage)
{
    BeginChecks();
    // The identity goes first, so its message is the one kept when both checks fail. The serial
    // check still runs and marks its own element; an empty serialMessage leaves it out.
    CheckIdentity(TDDElement::BirthId, identityMessage, dsRejected);
    if (!serialMessage.isEmpty())
        CheckSerial(TDDElement::SerialNumber, serialMessage, dsRejected);
    return m_status;
}
