/*
 * Fetches departures, dry-offs and milkings from the web API and replaces the contents of the
 * import tables with them. FetchDirect authenticates and sends the three queries, each only if the
 * step before it succeeded; the answers stay in m_client as JSON documents. FillTables then turns
 * every record into a row through a Make function and a TRowBuilder, and writes the tables only
 * when all three documents have been converted. Errors raised on the way are caught in FetchDirect
 * and end in its single message dialog.
 */
#include "services/web_api_fetch.h"

#include "app/fetch_dates.h"
#include "app/globals.h"
#include "app/start_up.h"
#include "app/utils.h"
#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "platform/clock.h"

#include <QDir>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TRows = std::vector<std::vector<TValue>>;

// A member read by name counts as present when it is neither JSON null nor absent.
bool Present(const TJsonValue& value)
{
    return !value.IsNullValue() && !value.IsNone();
}

// One row of a table, each value converted and range-checked as a post would do it.
class TRowBuilder
{
public:
    explicit TRowBuilder(const TTable& table)
        : m_table(table)
        , m_values(static_cast<std::size_t>(table.FieldCount()))
    {}
    // The value is stored at the field's index, so the order of the calls does not matter.
    // Conversion and range check come first; if either raises, the row is left unchanged.
    void Set(const QString& column, const TValue& value)
    {
        const TField& field = m_table.FieldByName(column);
        const TValue converted = field.Convert(value);
        field.CheckRange(converted);
        m_values[static_cast<std::size_t>(field.Index())] = converted;
    }
    // A null or absent member leaves the column as it was built, so a missing number is not turned
    // into 0.
    void SetInteger(const QString& column, TJsonValue& member)
    {
        if (Present(member))
            Set(column, TValue::FromInteger(member.GetInteger()));
    }
    void SetDate(const QString& column, TJsonValue& member)
    {
        if (Present(member))
            Set(column, TValue::FromDate(member.GetDateTime().date()));
    }
    std::vector<TValue> Take() { return std::move(m_values); }

private:
    const TTable& m_table;
    std::vector<TValue> m_values;
};

// "hhnnss" of a time.
QString CompactTime(const QTime& time)
{
    return time.toString(u"HHmmss"_s);
}

// The records of a document's "Body" when it is an array (empty otherwise).
template <class MakeRow>
TRows Rows(TJson& document, const TTable& table, MakeRow makeRow)
{
    TRows rows;
    TJsonValue& body = document.ValueOf(u"body"_s);
    // An answer without an array gives no rows and no error; its table is then emptied like that
    // of an empty array.
    if (body.ValueType() != jvArray)
        return rows;
    const TJsonArray& records = body.GetArray();
    for (int i = 0; i < records.ValueCount(); ++i) {
        // A new builder per record, so that a column one record leaves out cannot keep the
        // previous record's value.
        TRowBuilder row(table);
        makeRow(row, records.ValueAt(i).GetObject());
        rows.push_back(row.Take());
    }
    return rows;
}

void MakeDeparture(TRowBuilder& row, TJsonObject& record, const QDate& today)
{
    row.Set(u"KDHANDTYP"_s, TValue::FromInteger(ImportTables::KindDeparture));
    row.Set(u"IDFODID"_s, TValue::FromText(record.ValueOf(u"animalID"_s).GetText()));
    row.SetInteger(u"IDLOPNR"_s, record.ValueOf(u"serialNumberInHerd"_s));
    row.Set(u"DAIMPORT"_s, TValue::FromDate(today));
    row.SetDate(u"DAHAND"_s, record.ValueOf(u"date"_s));
    row.SetInteger(u"KDUTGH"_s, record.ValueOf(u"departureCode"_s));
    row.SetInteger(u"KDUTGB1"_s, record.ValueOf(u"departureSubCauseCode1"_s));
    row.SetInteger(u"KDUTGB2"_s, record.ValueOf(u"departureSubCauseCode2"_s));
}

void MakeDryOff(TRowBuilder& row, TJsonObject& record, const QDate& today)
{
    row.Set(u"KDHANDTYP"_s, TValue::FromInteger(ImportTables::KindDryOff));
    row.Set(u"IDFODID"_s, TValue::FromText(record.ValueOf(u"animalID"_s).GetText()));
    row.SetInteger(u"IDLOPNR"_s, record.ValueOf(u"serialNumberInHerd"_s));
    row.Set(u"DAIMPORT"_s, TValue::FromDate(today));
    row.SetDate(u"DAHAND"_s, record.ValueOf(u"dryingOffDate"_s));
}

void MakeMilking(TRowBuilder& row, TJsonObject& record, const QDate& today)
{
    row.Set(u"KDHANDTYP"_s, TValue::FromInteger(ImportTables::KindMilking));
    row.Set(u"IDFODID"_s, TValue::FromText(record.ValueOf(u"animalId"_s).GetText()));
    row.SetInteger(u"IDLOPNR"_s, record.ValueOf(u"serialNumberInHerd"_s));
    row.Set(u"DAIMPORT"_s, TValue::FromDate(today));
    TJsonValue& startMember = record.ValueOf(u"milkingStartTime"_s);
    TJsonValue& endMember = record.ValueOf(u"milkingEndTime"_s);
    const QDateTime start = Present(startMember) ? startMember.GetDateTime() : QDateTime();
    const QDateTime end = Present(endMember) ? endMember.GetDateTime() : QDateTime();
    if (start.isValid()) {
        row.Set(u"DAMJLKN"_s, TValue::FromDate(start.date()));
        row.Set(u"TIMJLKN"_s, TValue::FromText(CompactTime(start.time())));
    }
    // A milking that ends before it starts has no duration.
    if (start.isValid() && end.isValid() && start <= end) {
        // From 06:10:00 to 06:17:30 is 450 seconds, written "000730". The remainder keeps the
        // value within one day, as a QTime needs: 25 hours become "010000". Equal times give
        // "000000".
        const qint64 seconds = (start.msecsTo(end) / 1000) % 86400;
        row.Set(u"TIMLKDUR"_s, TValue::FromText(CompactTime(QTime(0, 0).addSecs(static_cast<int>(seconds)))));
    }
    TJsonValue& unit = record.ValueOf(u"milkingBoxNumber"_s);
    // A box number of zero or less is treated like a missing one, and the column is not set.
    if (Present(unit) && unit.GetInteger() > 0)
        row.Set(u"IDUNITNR"_s, TValue::FromInteger(unit.GetInteger()));
    row.SetInteger(u"IDRACKNR"_s, record.ValueOf(u"rackNumber"_s));
    row.SetInteger(u"IDPROVKPOS"_s, record.ValueOf(u"bottlePosition"_s));
    // The meaning is turned round: a successful milking is stored as 0, an unsuccessful one as 1.
    row.Set(u"KDSTMJLKN"_s, TValue::FromInteger(record.ValueOf(u"milkingSuccess"_s).GetBoolean() ? 0 : 1));
    TJsonValue& weight = record.ValueOf(u"milkingMilkWeight"_s);
    if (Present(weight))
        row.Set(u"VIMLK"_s, TValue::FromFloat(weight.GetNumber()));
}

// 204 means there was no content to send, which for a query is a valid answer with no records.
bool Answered(int status)
{
    return status == 200 || status == 204;
}

// A long error text (a whole answer quoted by a parse error) is cut for the message box.
QString ShortMessage(const QString& text)
{
    constexpr qsizetype kMost = 300;
    return text.size() <= kMost ? text : text.left(kMost) + u"…"_s;
}

} // namespace

TWebApiFetch::TWebApiFetch(const TGlobals& globals)
    : m_globals(globals)
{
    m_client.BaseURI = globals.BaseURI;
}

QString TWebApiFetch::StatusMessage(int status, int forNr, int besNr, const QString& address)
{
    switch (status) {
    case 200:
    case 204: return QString();
    case 0: return u"Webb-service returnerade ingen status!"_s;
    case 400: return u"Felaktig fråga till webb-service!"_s;
    case 401: return u"Felaktig användaridentitet eller felaktigt lösenord!"_s;
    case 403: return u"Det saknas behörighet för besättning: %1-%2"_s.arg(forNr).arg(besNr);
    case 404: return u"Webb-service: %1 hittas inte!"_s.arg(u'\'' + address + u'\'');
    default: return OtherStatusMessage(status);
    }
}

QString TWebApiFetch::OtherStatusMessage(int status)
{
    return u"Webb-service returnerade status: %1"_s.arg(status);
}

TWebApiFetchResult TWebApiFetch::FetchDirect(const TWebApiFetchRequest& request, TImportTableSet& tables)
{
    const TBusyCursor busy;
    TWebApiFetchResult result;
    const int herd = m_globals.BesNr;
    const QDate start = FetchDates::DaysBackStart(request.testDate, request.daysBack);
    const QDate firstMilking = FetchDates::FirstMilkingDate(request.testDate, m_globals.MilkTestDays,
                                                            request.import7DaysAverage);
    try {
        // Taken from the settings again for each fetch, so an address changed since construction
        // is used.
        m_client.BaseURI = m_globals.BaseURI;
        result.status = m_client.Authenticate(m_globals.UserId, m_globals.Password);
        // Stricter than Answered: a 204 would pass there but brings no token, and the queries need
        // one.
        bool answered = result.status == 200;
        // Each step stores its status and tests it in one expression. The chain stops at the first
        // failure, so result.status and m_client.Path both belong to the request that failed: if
        // the dry-offs answer 500, the milkings are not asked for and the message reports 500.
        if (answered)
            answered = Answered(result.status = m_client.GetDepartures(herd, start, request.testDate));
        if (answered)
            answered = Answered(result.status = m_client.GetDryOffs(herd, start, request.testDate));
        if (answered)
            answered = Answered(result.status = m_client.GetMilkings(herd, firstMilking, request.testDate));
        if (answered)
            FillTables(tables, result);
        else if (!Answered(result.status))
            result.message = StatusMessage(result.status, m_globals.ForNr, herd,
                                           CoApiProxyService::JoinAddress(m_client.BaseURI, m_client.Path));
        else // an authentication answered 204: no token, nothing fetched
            result.message = OtherStatusMessage(result.status);
    } catch (const EDravikError& e) {
        // When a request itself raises, its status is never assigned and result.status still holds
        // the previous one, possibly 200. Callers should therefore judge success by filled or
        // message, not by status.
        result.message = ShortMessage(e.Message());
    } catch (const EDatabaseError& e) {
        result.message = ShortMessage(e.Message());
    }
    if (!result.message.isEmpty())
        ShowMessageDialog(result.message, TMsgDlgType::Error, TMsgDlgBtn::OK);
    return result;
}

void TWebApiFetch::FillTables(TImportTableSet& tables, TWebApiFetchResult& result)
{
    // Has to come first, because the source list below dereferences the table pointers.
    tables.CreateMissing();
    // Read once, so all rows of a fetch carry the same import date even if it runs past midnight.
    const QDate today = TClock::Today();
    const QDir folder(m_globals.DataFolder());
    struct TSource
    {
        TJson& document;
        TTable& table;
        void (*make)(TRowBuilder&, TJsonObject&, const QDate&);
        const char* name; // of the test-mode files
        int* count;
        const char* line;
    };
    // rows[i] below belongs to sources[i], and the memo lines follow this order too. The count
    // pointers write straight into the result.
    const TSource sources[] = {
        {m_client.Departures(), *tables.impUtg, MakeDeparture, "utg", &result.departures, " utgångar inlästa"},
        {m_client.DryOffs(), *tables.impSinSj, MakeDryOff, "sinsj", &result.dryOffs, " sinläggningar inlästa"},
        {m_client.Milkings(), *tables.impMlk, MakeMilking, "mjolk", &result.milkings,
         " individuella mjölkningar inlästa"},
    };
    // Every record is read before a table is touched: a record that cannot be read leaves the
    // tables as they were.
    std::vector<TRows> rows;
    for (const TSource& s : sources) {
        // The raw body is saved before its records are converted, so the file is there to look at
        // even when a record cannot be read.
        if (TestModeOn()) {
            const QString body = s.document.ValueOf(u"body"_s).WriteText();
            SaveTextToFile(body, folder.filePath(u"json_%1.txt"_s.arg(QLatin1String(s.name))));
        }
        rows.push_back(
            Rows(s.document, s.table, [&](TRowBuilder& row, TJsonObject& record) { s.make(row, record, today); }));
    }
    // None of the three answers fills this table, so its old rows would otherwise remain beside
    // the new import. It is emptied only after all the records have been read.
    tables.impHull->EmptyTable();
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        const TSource& s = sources[i];
        *s.count = static_cast<int>(rows[i].size());
        // The rows are moved out here, which is why their number is taken beforehand.
        s.table.ReplaceRows(std::move(rows[i]));
        if (TestModeOn())
            DataPacket::Save(s.table, folder.filePath(u"json_%1.xml"_s.arg(QLatin1String(s.name))));
        if (*s.count > 0)
            result.memoLines << QString::number(*s.count) + QString::fromUtf8(s.line);
    }
    // Must be decided before the "no records" line is added; afterwards the list is never empty
    // and imported would always be true.
    result.imported = !result.memoLines.isEmpty();
    if (!result.imported)
        result.memoLines << u"Inga poster inlästa"_s;
    // Set last, so an error raised above leaves it false. It is also true when no record came: the
    // tables are then filled but empty, and imported stays false.
    result.filled = true;
}
