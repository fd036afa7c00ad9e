#include "mansys/answer_import.h"

#include "dataset/database_error.h"
#include "foundation/utils.h"
#include "mansys/adis_scan.h"
#include "platform/clock.h"
#include "platform/day_count.h"

#include <QVariant>

#include <algorithm>

namespace {

// An element's value (TDDHandelsItems::ImportValue) as a table value.
TValue FromImportValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return TValue::FromText(value.toString());
    case QMetaType::QDate: return TValue::FromDate(value.toDate());
    case QMetaType::Double: return TValue::FromFloat(value.toDouble());
    case QMetaType::LongLong: return TValue::FromInteger(value.toLongLong());
    default: return {};
    }
}

// The Julian day of a key date (a whole day count above 0).
qint64 JulianDayOf(double dayCount)
{
    return DayCount::ToDate(dayCount).toJulianDay();
}

} // namespace

// The rows an import builds for one table, in the order they are stored.
struct TAnswerImport::TStaging
{
    explicit TStaging(std::shared_ptr<TTable> t)
        : table(std::move(t))
        , rows(static_cast<std::size_t>(table->FieldCount()))
    {}
    std::shared_ptr<TTable> table;
    TRowBatch rows;
    std::vector<bool> live; // by row: false when replaced by a later record
    // The milkings' table: the columns of a vial's rack, number and place.
    int rackField = -1;
    int vialField = -1;
    int positionField = -1;
};

// Where the records of one stored entity go, and their rows by equal-row key.
struct TAnswerImport::TTarget
{
    TStaging* staging = nullptr;
    bool hasDate = false; // the equal-row search compares the key date
    bool hasTime = false; // ... and the milking time (individual milkings)
    int kindField = -1;
    int identityField = -1;
    int serialField = -1;
    int importField = -1;
    int errorField = -1;
    int dateField = -1; // the column holding the key date
    int timeField = -1;
    int scoreField = -1;
    int timeElement = -1; // the handler's milking-time element
    int scoreElement = -1;
    TValue importDate;                        // the import date as its column keeps it
    bool importRefused = false;               // ... or its column refuses it
    std::vector<std::pair<int, int>> columns; // (element, column) of the elements that have a column
    std::vector<int> required;                // columns that must not stay empty
    // The staged rows with a key, by their key.
    QMultiHash<TEqualKey, int> rowsByKey;
};

TAnswerImport::TAnswerImport(TDDHandlerSet& handlers, const QDate& importDate, TProgressCallback progress)
    : m_handlers(handlers)
    , m_importDate(importDate)
    , m_progress(std::move(progress))
{}

TAnswerImport::~TAnswerImport() = default;

int TAnswerImport::StoredIndex(int kind)
{
    const auto* found = std::find(kStoredKinds.begin(), kStoredKinds.end(), kind);
    return found != kStoredKinds.end() ? static_cast<int>(found - kStoredKinds.begin()) : -1;
}

void TAnswerImport::Progress(int position, int maximum) const
{
    if (m_progress)
        m_progress(position, maximum);
}

void TAnswerImport::Import(const QStringList& lines, TImportTableSet& tables)
{
    m_result = {};
    m_identitySerials.clear();
    m_identity = {};
    m_handlers.ResetEntities();
    Scan(lines);
    if (!m_result.accepted)
        return;

    // "Today" stays the same day for the whole answer, even across midnight.
    m_handlers.SetToday(TClock::Today());
    PrepareTargets(tables);
    const int maximum = static_cast<int>(m_result.valueLineCount);
    int position = 0;
    Progress(0, maximum);
    for (qsizetype i = std::max<qsizetype>(m_result.firstValueLine, 0); i < lines.size(); ++i) {
        if (TAdis::LineCode(lines[i]) != TAdisLineCode::VN)
            continue;
        Progress(++position, maximum);
        ImportValueLine(lines[i]);
    }
    Progress(0, maximum);
    PublishRows();
}

// --- Scan ----------------------------------------------------------------------------------------

void TAnswerImport::Scan(const QStringList& lines)
{
    const TAdisScan scan = TAdisScan::Scan(lines);
    m_result.accepted = scan.Accepted();
    m_result.firstValueLine = scan.FirstValueLine();
    m_result.valueLineCount = scan.ValueLineCount();
    // The layout of each entity comes from its definition line.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TAdisLineCode code = TAdis::LineCode(lines[i]);
        if (code != TAdisLineCode::DH && code != TAdisLineCode::DN)
            continue;
        if (TDDHandelsItems* handler = m_handlers.ByKind(TDDEventItems::EntityKind(QStringView(lines[i]).mid(2, 6))))
            handler->SetDefinition(lines[i], i, true);
    }
    m_handlers.ClearCounts();
}

void TAnswerImport::PrepareTargets(TImportTableSet& tables)
{
    const std::shared_ptr<TTable> staged[] = {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull};
    for (std::size_t i = 0; i < m_staging.size(); ++i)
        m_staging[i] = std::make_unique<TStaging>(staged[i]);
    TStaging& milkings = *m_staging[2];
    milkings.rackField = milkings.table->FindField(QStringLiteral("IDRACKNR"));
    milkings.vialField = milkings.table->FindField(QStringLiteral("IDPROVKNR"));
    milkings.positionField = milkings.table->FindField(QStringLiteral("IDPROVKPOS"));

    for (std::size_t i = 0; i < kStoredKinds.size(); ++i) {
        const int kind = kStoredKinds[i];
        auto target = std::make_unique<TTarget>();
        QString dateColumn = QStringLiteral("DAHAND");
        switch (kind) {
        case kdDeparture: target->staging = m_staging[0].get(); break;
        case kdDryOff: target->staging = m_staging[1].get(); break;
        case kdBodyCondition: target->staging = m_staging[3].get(); break;
        case kdAverage7Days:
            target->staging = m_staging[2].get();
            dateColumn = QStringLiteral("DAMJLKN");
            break;
        default: // individual milkings
            target->staging = m_staging[2].get();
            dateColumn = QStringLiteral("DAMJLKN");
            target->hasTime = true;
            break;
        }
        // A 7-day average replaces the cow's earlier one whatever its date.
        target->hasDate = kind != kdAverage7Days;
        const TTable& table = *target->staging->table;
        target->kindField = table.FindField(QStringLiteral("KDHANDTYP"));
        target->identityField = table.FindField(QStringLiteral("IDFODID"));
        target->serialField = table.FindField(QStringLiteral("IDLOPNR"));
        target->importField = table.FindField(QStringLiteral("DAIMPORT"));
        target->errorField = table.FindField(QStringLiteral("FELTEXT"));
        target->dateField = table.FindField(dateColumn);
        target->timeField = table.FindField(QStringLiteral("TIMJLKN"));
        target->scoreField = table.FindField(QStringLiteral("KDHULL"));
        // Every row gets the same import date: converted and checked once.
        if (target->importField >= 0 && !table.Field(target->importField).IsCalculated()) {
            try {
                target->importDate = ColumnValue(table.Field(target->importField), TValue::FromDate(m_importDate));
            } catch (const EDatabaseError&) {
                target->importRefused = true;
            }
        }

        const TDDHandelsItems& handler = *m_handlers.ByKind(kind);
        target->timeElement = handler.IndexOf(TDDElement::MilkingTime);
        target->scoreElement = handler.IndexOf(TDDElement::BodyConditionScore);
        // Elements 0 and 1 are the identity and the serial number, stored apart.
        for (int e = 2; e <= handler.HighestElementIndex(); ++e) {
            const QString& name = handler.Element(e).fieldName;
            const int column = name.isEmpty() ? -1 : table.FindField(name);
            if (column >= 0)
                target->columns.emplace_back(e, column);
        }
        for (int c = 0; c < table.FieldCount(); ++c) {
            if (table.Field(c).Required() && !table.Field(c).IsCalculated())
                target->required.push_back(c);
        }
        m_targets[i] = std::move(target);
    }
}

// --- One value line --------------------------------------------------------------------------------

void TAnswerImport::ImportValueLine(const QString& line)
{
    const int kind = TDDEventItems::EntityKind(QStringView(line).mid(2, 6));
    TDDHandelsItems* handler = m_handlers.ByKind(kind);
    if (!handler)
        return;
    const bool accepted = handler->ReadValueLine(line);
    if (kind == kdHeader) {
        // A header inside the records: refused when its dictionary is too old.
        if (!accepted && handler->Rejected())
            m_result.errorLines << QStringLiteral("F") + line.mid(1);
    } else if (TDDHandlerSet::IsReportedKind(kind)) {
        // Cow-recording entities are read and checked, but neither kept nor reported.
        const int index = StoredIndex(kind);
        if (accepted) {
            // A value the table cannot hold (for example a vial number beyond its column): the line
            // is listed with the faulty ones rather than lost without a word.
            if (index >= 0 && StoreRecord(*handler, *m_targets[static_cast<std::size_t>(index)])) {
                m_result.errorLines << TAdis::ErrorDefinitionLine(handler->DefinitionLine())
                                    << TAdis::ErrorValueLine(line);
            }
        } else if (handler->Status() != dsAllMissing) {
            m_result.errorLines << TAdis::ErrorDefinitionLine(handler->DefinitionLine()) << TAdis::ErrorValueLine(line);
            AddIdentityError(*handler);
        }
    }
    // The count grows for every line of the entity once one of its records was stored.
    const int index = StoredIndex(kind);
    if (index >= 0 && handler->StoredCount() > 0)
        ++m_result.importedCounts[static_cast<std::size_t>(index)];
}

bool TAnswerImport::StoreRecord(TDDHandelsItems& handler, TTarget& target)
{
    // The identity is stored and compared in the form rows are stored with: normalised.
    // Departures and body-condition scores are normalised by their checks already; dryings-off,
    // milkings and 7-day averages arrive as read (a 16-character field with blanks or a check
    // digit), which would never equal a stored identity.
    // An answer lists a cow's records together: the last identity is remembered.
    const QString birthId = handler.BirthId();
    if (!m_identity.known || birthId != m_identity.birthId) {
        m_identity.known = true;
        m_identity.birthId = birthId;
        m_identity.normalised.clear();
        if (!TDDItems::NormaliseBirthId(birthId, &m_identity.normalised))
            m_identity.normalised.clear();
        // The rows of the cow share the text.
        m_identity.value = m_identity.normalised.isEmpty() ? TValue() : TValue::FromText(m_identity.normalised);
    }
    TEqualKey key;
    key.identity = m_identity.normalised;
    const bool hasKey = !key.identity.isEmpty() && EqualKeyOf(handler, target, &key);
    const int equal = hasKey ? FindEqual(target, key, handler.SerialNumber()) : -1;
    if (equal < 0) {
        handler.AddStored();
        return StageRow(handler, target, hasKey ? &key : nullptr) == TStageResult::ValueRefused;
    }
    if (!Replaces(handler, target, equal)) {
        handler.AddDuplicate();
        return false;
    }
    // The newer record takes the place of the older one: the older row goes once the newer one
    // could be stored, so that a record the table refuses loses nothing.
    handler.AddStored();
    const TStageResult result = StageRow(handler, target, &key);
    if (result == TStageResult::Staged)
        target.staging->live[static_cast<std::size_t>(equal)] = false;
    return result == TStageResult::ValueRefused;
}

bool TAnswerImport::EqualKeyOf(const TDDHandelsItems& handler, const TTarget& target, TEqualKey* key) const
{
    // An empty column equals nothing: a record without key date has no equal.
    const double keyDate = handler.KeyDate();
    if (target.hasDate) {
        if (keyDate <= 0)
            return false;
        key->day = JulianDayOf(keyDate);
    }
    if (target.hasTime && target.timeElement >= 0) {
        // The milking time as the column keeps it.
        key->time = handler.Element(target.timeElement).textValue;
        const int size = target.timeField >= 0 ? target.staging->table->Field(target.timeField).Size() : 0;
        if (size > 0 && key->time.size() > size)
            key->time.truncate(size);
    }
    return true;
}

int TAnswerImport::FindEqual(const TTarget& target, const TEqualKey& key, int serial) const
{
    const TStaging& staging = *target.staging;
    int first = -1;
    // The serial number counts when the record has one.
    for (auto [it, end] = target.rowsByKey.equal_range(key); it != end; ++it) {
        const int row = *it;
        if (!staging.live[static_cast<std::size_t>(row)] || (first >= 0 && row > first))
            continue;
        const TValue* values = staging.rows.Row(static_cast<std::size_t>(row));
        const TValue& stored = values[target.serialField];
        if ((!target.hasDate || values[target.dateField].Raw() == key.day)
            && (!target.hasTime || values[target.timeField].TextView() == key.time)
            && values[target.identityField].TextView() == key.identity
            && (serial == -1 || (!stored.IsNull() && stored.AsFloat() == serial)))
            first = row;
    }
    return first;
}

bool TAnswerImport::Replaces(const TDDHandelsItems& handler, const TTarget& target, int equal) const
{
    const TValue* old = target.staging->rows.Row(static_cast<std::size_t>(equal));
    switch (handler.EntityKind()) {
    case kdBodyCondition: {
        // A record without score cannot be stored; it must not remove the score already there.
        const int score = target.scoreElement;
        const TValue& stored = old[target.scoreField];
        return score >= 0 && handler.Element(score).IsSet()
            && (stored.IsNull() || stored.AsFloat() != handler.Element(score).value);
    }
    case kdAverage7Days: {
        // The newer average replaces the older; a row without milking date is older than any
        // dated record of the cow.
        const double keyDate = handler.KeyDate();
        const TValue& stored = old[target.dateField];
        return keyDate > 0 && (stored.IsNull() || DayCount::ToDate(keyDate) >= stored.AsDate());
    }
    default: return false;
    }
}

TValue TAnswerImport::ColumnValue(const TField& field, const TValue& value)
{
    TValue converted = value.IsNull() ? TValue() : field.Convert(value);
    field.CheckRange(converted);
    return converted;
}

void TAnswerImport::PutValue(const TTable& table, TValue* row, int column, const TValue& value)
{
    if (column >= 0 && !table.Field(column).IsCalculated())
        row[column] = ColumnValue(table.Field(column), value);
}

TAnswerImport::TStageResult TAnswerImport::StageRow(const TDDHandelsItems& handler, TTarget& target,
                                                    const TEqualKey* key)
{
    TStaging& staging = *target.staging;
    const TTable& table = *staging.table;
    // The row is built at the end of the table's rows and taken back when the table would refuse
    // it.
    TValue* row = staging.rows.Append();
    const auto drop = [&](TStageResult result) {
        staging.rows.RemoveLast();
        return result;
    };
    try {
        PutValue(table, row, target.kindField, TValue::FromInteger(handler.EntityKind()));
        if (target.importRefused)
            return drop(TStageResult::ValueRefused);
        if (target.importField >= 0)
            row[target.importField] = target.importDate;
        if (!m_identity.value.IsNull())
            PutValue(table, row, target.identityField, m_identity.value);
        const int serial = handler.SerialNumber();
        if (serial >= 0)
            PutValue(table, row, target.serialField, TValue::FromInteger(serial));
        if (!IsBlank(handler.ErrorText()) || handler.Status() != dsOk)
            PutValue(table, row, target.errorField, TValue::FromText(handler.ErrorText()));
        for (const auto& [element, column] : target.columns)
            PutValue(table, row, column, FromImportValue(handler.ImportValue(element)));
        for (const int column : target.required) {
            if (row[column].IsNull())
                return drop(TStageResult::MissingRequired);
        }
        if (&staging == m_staging[2].get())
            SetSamplePosition(staging, row);
    } catch (const EDatabaseError&) {
        return drop(TStageResult::ValueRefused);
    }
    const int index = static_cast<int>(staging.live.size());
    staging.live.push_back(true);
    if (key)
        target.rowsByKey.insert(*key, index);
    return TStageResult::Staged;
}

void TAnswerImport::SetSamplePosition(const TStaging& impMlk, TValue* row)
{
    // A vial's place in its 60-place rack: vials are numbered on through the racks of a milking
    // unit, so vial 75 is place 15 of rack 2. A vial number that does not belong to the row's rack
    // gives no place.
    if (impMlk.rackField < 0 || impMlk.vialField < 0 || impMlk.positionField < 0)
        return;
    const qint64 rack = row[impMlk.rackField].AsInteger();
    const qint64 vial = row[impMlk.vialField].AsInteger();
    qint64 position = 0;
    if (vial <= 60)
        position = vial;
    else if (rack == (vial - 1) / 60 + 1)
        position = vial % 60 == 0 ? 60 : vial % 60;
    if (position > 0)
        row[impMlk.positionField].SetInteger(position);
}

void TAnswerImport::PublishRows()
{
    for (const std::unique_ptr<TStaging>& staging : m_staging) {
        // The replaced rows leave; the others keep their order.
        staging->rows.Compact([&](std::size_t row) { return static_cast<bool>(staging->live[row]); });
        staging->table->ReplaceRows(std::move(staging->rows));
    }
}

void TAnswerImport::AddIdentityError(const TDDHandelsItems& handler)
{
    // A line of an entity without definition was never decoded: the values the handler holds are
    // those of an earlier record and name another animal.
    if (handler.DefinitionLine().isEmpty())
        return;
    const int serial = handler.SerialNumber();
    if (serial < 0 || m_identitySerials.contains(serial))
        return;
    m_identitySerials.insert(serial);
    const QString birthId = handler.BirthId();
    if (IsBlank(birthId)) {
        m_result.identityErrors << QStringLiteral("Identitet saknas för löpnummer: ") + QString::number(serial);
    } else {
        m_result.identityErrors << QStringLiteral("Felaktigt identitet: ") + birthId
                + QStringLiteral(" för löpnummer: ") + QString::number(serial);
    }
}
