/*
 * Fetches a herd's departures, dry-offs and milkings and replaces the import tables' rows with
 * them. FetchDirect logs in, makes the three queries one after the other, stops at the first that
 * is not answered, and otherwise passes the answers to FillTables. There Rows parses each record
 * alone and lets a Make function fill a TRowBuilder, which converts the values to the table's
 * columns. Trouble has two levels: TRecordFault drops one record and adds a line to the fault
 * list, while a malformed answer ends the fetch with a message. Rows are replaced only when all
 * three answers have been read.
 */
#include "web_api/web_api_fetch.h"

#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "foundation/fetch_dates.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "json/json_utils.h"
#include "platform/clock.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TRows = std::vector<std::vector<TValue>>;

// A member read by name counts as present when it is neither JSON null nor absent.
bool Present(const TJsonValue& value)
{
    return !value.IsNullValue() && !value.IsNone();
}

// A record that cannot be read; the reason is a line of the fault list.
struct TRecordFault
{
    // Thrown by Fault and caught in Rows, so it ends the reading of one record and not the fetch.
    QString reason;
};

// The value as the fault list quotes it (cut when long).
QString Quote(const TJsonValue& value)
{
    constexpr qsizetype kMost = 40;
    const QString text = value.WriteText();
    return text.size() <= kMost ? text : text.left(kMost) + u"…"_s;
}

[[noreturn]] void Fault(const char* member, const TJsonValue& value, const QString& what)
{
    // One arg call fills the three places together, so a "%2" in the quoted value stays as it is.
    // A result is: "date" är ingen giltig tidpunkt: "x".
    throw TRecordFault{u"\"%1\" %2: %3"_s.arg(QLatin1String(member), what, Quote(value))};
}

// A whole number of 32 bits: a JSON number without a fraction, or a text of digits.
int IntegerOf(const TJsonValue& value, const char* member)
{
    double number = 0;
    bool ok = value.ValueType() == jvNumber;
    if (ok) {
        number = value.GetNumber();
    } else if (value.ValueType() == jvString) {
        const QString text = value.GetText();
        // The character test keeps fractions and exponents out of texts: "12" passes, "12.0" and
        // "1e3" do not, though the JSON number 12.0 does.
        ok = !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isDigit() || ch == u'-'; })
            && JsonUtils::TryTextToNumber(text, &number);
    }
    // The range is tested before the cast, which is undefined for a double outside int; NaN
    // differs from itself and fails the first comparison.
    if (!ok || number != std::trunc(number) || number < INT_MIN || number > INT_MAX)
        Fault(member, value, u"är inget heltal"_s);
    return static_cast<int>(number);
}

double NumberOf(const TJsonValue& value, const char* member)
{
    double number = 0;
    const bool ok = value.ValueType() == jvNumber
        || (value.ValueType() == jvString && JsonUtils::TryTextToNumber(value.GetText(), &number));
    if (!ok)
        Fault(member, value, u"är inget tal"_s);
    return value.ValueType() == jvNumber ? value.GetNumber() : number;
}

QDateTime DateTimeOf(const TJsonValue& value, const char* member)
{
    if (value.ValueType() == jvString && JsonUtils::IsDateTimeText(value.GetText())) {
        try {
            // A text can have the form of a date-time and still name no real one; the conversion
            // error then leads to the Fault below.
            return JsonUtils::TextToDateTime(value.GetText());
        } catch (const EConvertError&) {}
    }
    Fault(member, value, u"är ingen giltig tidpunkt"_s);
}

// A day: a date-time, or a date alone ("2024-03-01").
QDate DateOf(const TJsonValue& value, const char* member)
{
    // Ten characters is the length of "yyyy-MM-dd"; a text of that length that is no date goes on
    // to DateTimeOf, which accepts or refuses it.
    if (value.ValueType() == jvString && value.GetText().size() == 10) {
        const QDate date = QDate::fromString(value.GetText(), u"yyyy-MM-dd"_s);
        if (date.isValid())
            return date;
    }
    return DateTimeOf(value, member).date();
}

QString TextOf(const TJsonValue& value, const char* member)
{
    if (value.ValueType() == jvObject || value.ValueType() == jvArray)
        Fault(member, value, u"är ingen text"_s);
    return value.GetText();
}

bool BooleanOf(const TJsonValue& value, const char* member)
{
    if (value.ValueType() == jvObject || value.ValueType() == jvArray)
        Fault(member, value, u"är inget sanningsvärde"_s);
    return value.GetBoolean();
}

// One row of a table from one record, each value converted and range-checked as a post would do
// it; a member that cannot be read raises TRecordFault.
class TRowBuilder
{
public:
    // Table and record are held by reference and must outlive the builder. The row has one value
    // for each field, and a column that is not set keeps the default TValue.
    TRowBuilder(const TTable& table, TJsonObject& record)
        : m_table(table)
        , m_record(record)
        , m_values(static_cast<std::size_t>(table.FieldCount()))
    {}
    TJsonValue& Member(const char* name) { return m_record.ValueOf(QLatin1String(name)); }
    void Set(const QString& column, const TValue& value, const char* member = nullptr)
    {
        const TField& field = m_table.FieldByName(column);
        try {
            const TValue converted = field.Convert(value);
            field.CheckRange(converted);
            m_values[static_cast<std::size_t>(field.Index())] = converted;
        } catch (const EDatabaseError&) {
            // Without a member name there is nothing to quote, so the database error is passed on
            // and ends the fetch.
            if (!member)
                throw;
            Fault(member, Member(member), u"ligger utanför det tillåtna"_s);
        }
    }
    void SetInteger(const QString& column, const char* member)
    {
        if (Present(Member(member)))
            Set(column, TValue::FromInteger(IntegerOf(Member(member), member)), member);
    }
    void SetDate(const QString& column, const char* member)
    {
        if (Present(Member(member)))
            Set(column, TValue::FromDate(DateOf(Member(member), member)), member);
    }
    void SetText(const QString& column, const char* member)
    {
        // Unlike numbers and dates, the text is set also when the member is absent.
        Set(column, TValue::FromText(TextOf(Member(member), member)), member);
    }
    std::vector<TValue> Take() { return std::move(m_values); }

private:
    const TTable& m_table;
    TJsonObject& m_record;
    std::vector<TValue> m_values;
};

// "hhnnss" of a time.
QString CompactTime(const QTime& time)
{
    return time.toString(u"HHmmss"_s);
}

// DAIMPORT is the day of the import and DAHAND the day of the event from the record.
void MakeDeparture(TRowBuilder& row, const QDate& today)
{
    row.Set(u"KDHANDTYP"_s, TValue::FromInteger(ImportTables::KindDeparture));
    row.SetText(u"IDFODID"_s, "animalID");
    row.SetInteger(u"IDLOPNR"_s, "serialNumberInHerd");
    row.Set(u"DAIMPORT"_s, TValue::FromDate(today));
    row.SetDate(u"DAHAND"_s, "date");
    row.SetInteger(u"KDUTGH"_s, "departureCode");
    row.SetInteger(u"KDUTGB1"_s, "departureSubCauseCode1");
    row.SetInteger(u"KDUTGB2"_s, "departureSubCauseCode2");
}

void MakeDryOff(TRowBuilder& row, const QDate& today)
{
    row.Set(u"KDHANDTYP"_s, TValue::FromInteger(ImportTables::KindDryOff));
    row.SetText(u"IDFODID"_s, "animalID");
    row.SetInteger(u"IDLOPNR"_s, "serialNumberInHerd");
    row.Set(u"DAIMPORT"_s, TValue::FromDate(today));
    row.SetDate(u"DAHAND"_s, "dryingOffDate");
}

void MakeMilking(TRowBuilder& row, const QDate& today)
{
    row.Set(u"KDHANDTYP"_s, TValue::FromInteger(ImportTables::KindMilking));
    row.SetText(u"IDFODID"_s, "animalId");
    row.SetInteger(u"IDLOPNR"_s, "serialNumberInHerd");
    row.Set(u"DAIMPORT"_s, TValue::FromDate(today));
    // A milking has a start; without one it has no day in the test period.
    TJsonValue& startMember = row.Member("milkingStartTime");
    if (!Present(startMember))
        Fault("milkingStartTime", startMember, u"saknas"_s);
    const QDateTime start = DateTimeOf(startMember, "milkingStartTime");
    TJsonValue& endMember = row.Member("milkingEndTime");
    // A missing end gives an invalid time, which leaves the duration out; an end that is there but
    // unreadable drops the record.
    const QDateTime end = Present(endMember) ? DateTimeOf(endMember, "milkingEndTime") : QDateTime();
    row.Set(u"DAMJLKN"_s, TValue::FromDate(start.date()));
    row.Set(u"TIMJLKN"_s, TValue::FromText(CompactTime(start.time())));
    // A milking that ends before it starts has no duration.
    if (end.isValid() && start <= end) {
        // From 23:58:00 to 00:06:30 the next day is 510 seconds, written "000830". Parts of a
        // second are dropped, and the remainder keeps the value inside one day: 25 hours give
        // "010000".
        const qint64 seconds = (start.msecsTo(end) / 1000) % 86400;
        row.Set(u"TIMLKDUR"_s, TValue::FromText(CompactTime(QTime(0, 0).addSecs(static_cast<int>(seconds)))));
    }
    TJsonValue& unit = row.Member("milkingBoxNumber");
    if (Present(unit) && IntegerOf(unit, "milkingBoxNumber") > 0)
        row.Set(u"IDUNITNR"_s, TValue::FromInteger(IntegerOf(unit, "milkingBoxNumber")), "milkingBoxNumber");
    row.SetInteger(u"IDRACKNR"_s, "rackNumber");
    row.SetInteger(u"IDPROVKPOS"_s, "bottlePosition");
    // The column is the reverse of the member: success gives 0, failure 1.
    row.Set(u"KDSTMJLKN"_s, TValue::FromInteger(BooleanOf(row.Member("milkingSuccess"), "milkingSuccess") ? 0 : 1));
    TJsonValue& weight = row.Member("milkingMilkWeight");
    if (Present(weight))
        row.Set(u"VIMLK"_s, TValue::FromFloat(NumberOf(weight, "milkingMilkWeight")), "milkingMilkWeight");
}

// The record's animal as the fault list names it: " (SE-1-2, löpnummer 12)", as far as it can be read.
QString AnimalOf(TJsonObject& record, const char* idMember)
{
    // Runs while a fault is being handled, so it tests the types itself instead of calling TextOf,
    // which could throw a second TRecordFault.
    QStringList parts;
    const TJsonValue& id = record.ValueOf(QLatin1String(idMember));
    if (id.ValueType() == jvString && !id.GetText().isEmpty())
        parts << id.GetText();
    const TJsonValue& serial = record.ValueOf(u"serialNumberInHerd"_s);
    if (serial.ValueType() == jvNumber || serial.ValueType() == jvString)
        parts << u"löpnummer "_s + Quote(serial).remove(u'"');
    return parts.isEmpty() ? QString() : u" ("_s + parts.join(u", "_s) + u')';
}

// The rows of an answer's records, one record parsed at a time. A record that cannot be read is
// left out with a line in `faults`; a record text that is no JSON raises (a malformed answer).
TRows Rows(const TWebApiAnswer& answer, const TTable& table, void (*make)(TRowBuilder&, const QDate&),
           const QDate& today, const QString& kind, const char* idMember, QStringList& faults)
{
    TRows rows;
    rows.reserve(static_cast<std::size_t>(answer.Records().size()));
    for (qsizetype i = 0; i < answer.Records().size(); ++i) {
        TJsonValue record;
        // Parsed outside the try block: a text that is no JSON raises through Rows and ends the
        // fetch.
        record.ParseText(answer.Records()[i]);
        // Counted from 1 over all records of the answer, left-out ones too, so the number finds
        // the record in the answer.
        const QString name = u"%1 nr %2"_s.arg(kind).arg(i + 1);
        if (record.ValueType() != jvObject) {
            faults << name + u": posten är inget objekt utan "_s + Quote(record);
            continue;
        }
        TJsonObject& object = record.GetObject();
        try {
            TRowBuilder row(table, object);
            make(row, today);
            // Reached only when make has finished without a fault, so a half-filled row is never
            // added.
            rows.push_back(row.Take());
        } catch (const TRecordFault& fault) {
            faults << name + AnimalOf(object, idMember) + u": "_s + fault.reason;
        }
    }
    return rows;
}

bool Answered(int status)
{
    // 204 counts as an answer without records; Query has then emptied the stored answer.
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
    // An empty text means no error. Status 0 is what TWebApiAnswer gives when "httpStatus" is
    // absent, and 404 also stands for a login answer that could not be read.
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
        m_client.BaseURI = m_globals.BaseURI;
        result.status = m_client.Authenticate(m_globals.UserId, m_globals.Password);
        // Only 200 gives a token, so 204 is not enough here as it is for the queries.
        bool answered = result.status == 200;
        if (answered)
            answered = Answered(result.status = m_client.GetDepartures(herd, start, request.testDate));
        // A step runs only if the one before was answered, so status and m_client.Path stay those
        // of the call that failed and StatusMessage names its address.
        if (answered)
            answered = Answered(result.status = m_client.GetDryOffs(herd, start, request.testDate));
        if (answered)
            answered = Answered(result.status = m_client.GetMilkings(herd, firstMilking, request.testDate));
        if (answered)
            FillTables(m_client.DepartureAnswer(), m_client.DryOffAnswer(), m_client.MilkingAnswer(),
                       m_globals.DataFolder(), request.testMode, tables, result);
        else if (!Answered(result.status))
            result.message = StatusMessage(result.status, m_globals.ForNr, herd,
                                           CoApiProxyService::JoinAddress(m_client.BaseURI, m_client.Path));
        else // an authentication answered 204: no token, nothing fetched
            result.message = OtherStatusMessage(result.status);
    } catch (const EDravikError& e) {
        // When a call raises, status is still that of the call before it, so the message is what
        // tells the failure.
        result.message = ShortMessage(e.Message());
    } catch (const EDatabaseError& e) {
        result.message = ShortMessage(e.Message());
    }
    if (!result.message.isEmpty())
        ShowMessageDialog(result.message, TMsgDlgType::Error, TMsgDlgBtn::OK);
    return result;
}

void TWebApiFetch::FillTables(const TWebApiAnswer& departures, const TWebApiAnswer& dryOffs,
                              const TWebApiAnswer& milkings, const QString& dataFolder, bool testMode,
                              TImportTableSet& tables, TWebApiFetchResult& result)
{
    tables.CreateMissing();
    // Read once, so that the rows of one import share the same day also around midnight.
    const QDate today = TClock::Today();
    const QDir folder(dataFolder);
    struct TSource
    {
        const TWebApiAnswer& answer;
        TTable& table;
        void (*make)(TRowBuilder&, const QDate&);
        const char* name; // of the test-mode files
        int* count;
        // Follows the count in the memo, hence the leading blank: "12 utgångar inlästa".
        const char* line;
        const char* kind; // of the fault list
        const char* idMember;
    };
    // rows[i] below belongs to sources[i], so both loops must keep this order.
    const TSource sources[] = {
        {departures, *tables.impUtg, MakeDeparture, "utg", &result.departures, " utgångar inlästa", "Utgång",
         "animalID"},
        {dryOffs, *tables.impSinSj, MakeDryOff, "sinsj", &result.dryOffs, " sinläggningar inlästa", "Sinläggning",
         "animalID"},
        {milkings, *tables.impMlk, MakeMilking, "mjolk", &result.milkings, " individuella mjölkningar inlästa",
         "Mjölkning", "animalId"},
    };
    // Every record is read before a table is touched: an answer that cannot be read leaves the
    // tables as they were. A record that cannot be read is left out and named in the fault list.
    std::vector<TRows> rows;
    for (const TSource& s : sources) {
        // Written before the records are parsed, so the file is there also when Rows raises.
        if (testMode) {
            TJson document;
            s.answer.ToDocument(document);
            const QString body = document.ValueOf(u"body"_s).WriteText();
            SaveTextToFile(body, folder.filePath(u"json_%1.txt"_s.arg(QLatin1String(s.name))));
        }
        rows.push_back(
            Rows(s.answer, s.table, s.make, today, QString::fromUtf8(s.kind), s.idMember, result.faultLines));
    }
    // From here the tables' rows change; the reading of the answers, which can raise, is already
    // behind.
    tables.impHull->EmptyTable();
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        const TSource& s = sources[i];
        *s.count = static_cast<int>(rows[i].size());
        // The count is taken before the rows are moved away. An empty set still replaces the
        // table's old rows.
        s.table.ReplaceRows(std::move(rows[i]));
        if (testMode)
            DataPacket::Save(s.table, folder.filePath(u"json_%1.xml"_s.arg(QLatin1String(s.name))));
        if (*s.count > 0)
            result.memoLines << QString::number(*s.count) + QString::fromUtf8(s.line);
    }
    // Decided while memoLines holds only the lines of counts above 0; the texts added below must
    // come after.
    result.imported = !result.memoLines.isEmpty();
    if (!result.imported)
        result.memoLines << u"Inga poster inlästa"_s;
    // With 0 rows and 2 faults the memo reads "Inga poster inlästa" and "2 felaktiga poster".
    const qsizetype faulty = result.faultLines.size();
    if (faulty > 0)
        result.memoLines << (faulty == 1 ? u"1 felaktig post"_s : QString::number(faulty) + u" felaktiga poster"_s);
    // Set last: it says that the tables were replaced, also when nothing was imported.
    result.filled = true;
}
