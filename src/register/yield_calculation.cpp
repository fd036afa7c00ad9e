#include "register/yield_calculation.h"

#include "dataset/display_format.h"
#include "dataset/filter_expression.h"
#include "dataset/table.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "platform/day_count.h"
#include "platform/locale_formats.h"
#include "register/import_tables.h"
#include "register/milking_tables.h"
#include "register/text_columns.h"

#include <QDateTime>
#include <QHash>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = TValue::kMSecsPerDay;
constexpr qint64 kHour = kDay / 24;
// A 24-hour yield looks back 4 days minus 1 hour from the cow's milking.
constexpr qint64 kLookBack = 4 * kDay - kHour;
// The milkings read before the first day of the period, for the intervals of its first days.
constexpr int kDaysBeforePeriod = 5;

qint64 MSecsAt(const QDate& date, const QTime& time)
{
    return date.toJulianDay() * kDay + time.msecsSinceStartOfDay();
}

void Inform(const QString& text)
{
    ShowMessageDialog(text, TMsgDlgType::Information, TMsgDlgBtn::OK);
}

// A number as the formula writes a value that has none: "0,0" with the locale's separator.
QString ZeroText()
{
    return u"0"_s + TLocaleFormats::Current().decimalSeparator + u"0"_s;
}

// The columns of an imported milking (cdsImpMlk) and of its row in cdsMilkings.
struct TMilkingColumns
{
    TMilkingColumns(const TTable& imp, const TTable& milkings)
        : idLopnr(imp.FindField(u"IDLOPNR"_s))
        , daMjlkn(imp.FindField(u"DAMJLKN"_s))
        , tiMjlkn(imp.FindField(u"TIMJLKN"_s))
        , tiMlkDur(imp.FindField(u"TIMLKDUR"_s))
        , idUnitNr(imp.FindField(u"IDUNITNR"_s))
        , idRackNr(imp.FindField(u"IDRACKNR"_s))
        , idProvkNr(imp.FindField(u"IDPROVKNR"_s))
        , idProvkPos(imp.FindField(u"IDPROVKPOS"_s))
        , viMlk(imp.FindField(u"VIMLK"_s))
        , kdStMjlkn(imp.FindField(u"KDSTMJLKN"_s))
        , cowId(Column(milkings, ListField::CowId))
        , startDate(Column(milkings, ListField::StartDate))
        , startTime(Column(milkings, ListField::StartTime))
        , duration(Column(milkings, ListField::Duration))
        , milkingUnit(Column(milkings, ListField::MilkingUnit))
        , rack(Column(milkings, ListField::Rack))
        , position(Column(milkings, ListField::Position))
        , yield(Column(milkings, ListField::Yield))
        , milkingStatus(Column(milkings, ListField::MilkingStatus))
        , milkingDateTime(Column(milkings, u"MilkingDateTime"_s))
        , prevMilkingDateTime(Column(milkings, u"PrevMilkingDateTime"_s))
        , yieldBetweenMilkings(Column(milkings, u"YieldBetweenMilkings"_s))
    {}
    static std::size_t Column(const TTable& table, const QString& name)
    {
        return static_cast<std::size_t>(table.FieldByName(name).Index());
    }

    int idLopnr, daMjlkn, tiMjlkn, tiMlkDur, idUnitNr, idRackNr, idProvkNr, idProvkPos, viMlk, kdStMjlkn;
    std::size_t cowId, startDate, startTime, duration, milkingUnit, rack, position, yield, milkingStatus,
        milkingDateTime, prevMilkingDateTime, yieldBetweenMilkings;
};

// What the bookkeeping between complete milkings needs of a copied milking.
struct TCopiedMilking
{
    TValue start; // MilkingDateTime; null when the time does not convert
    double yield = 0;
    bool complete = false;
};

// Copies the imported milking at the cursor into a row of cdsMilkings, all but the fields of the
// previous complete milking. Empty numbers read as 0, as the import leaves the status code 0 of a
// complete milking unset.
TCopiedMilking CopyMilking(const TCursor& imp, const TMilkingColumns& c, std::vector<TValue>& row)
{
    TCopiedMilking m;
    const QDate day = imp.Value(c.daMjlkn).AsDate();
    row[c.cowId] = TValue::FromInteger(imp.Value(c.idLopnr).AsInteger());
    row[c.startDate] = TValue::FromDate(day);
    const QTime start = CompactToTimeOrNone(imp.Value(c.tiMjlkn).AsText());
    row[c.startTime] = TValue::FromTime(start);
    if (start.isValid())
        m.start = TValue::FromDateTimeMSecs(MSecsAt(day, start));
    row[c.milkingDateTime] = m.start;
    row[c.duration] = TValue::FromTime(CompactToTimeOrNone(imp.Value(c.tiMlkDur).AsText()));
    row[c.milkingUnit] = TValue::FromFloat(static_cast<double>(imp.Value(c.idUnitNr).AsInteger()));
    const qint64 rack = imp.Value(c.idRackNr).AsInteger();
    row[c.rack] = TValue::FromInteger(rack);
    const qint64 sampleNumber = imp.Value(c.idProvkNr).AsInteger();
    const qint64 place = imp.Value(c.idProvkPos).AsInteger();
    if (rack > 0 && sampleNumber > 0)
        row[c.position] = TValue::FromInteger(RackPosition(static_cast<int>(rack), static_cast<int>(sampleNumber)));
    else if (rack > 0 && place > 0)
        row[c.position] = TValue::FromInteger(place);
    const double kilograms = imp.Value(c.viMlk).AsFloat();
    m.yield = kilograms > 0 && kilograms <= 99.9 ? kilograms : 0.0;
    row[c.yield] = TValue::FromFloat(m.yield);
    const qint64 status = imp.Value(c.kdStMjlkn).AsInteger();
    row[c.milkingStatus] = TValue::FromInteger(status);
    m.complete = status == 0;
    return m;
}

} // namespace

TYieldCalculation::TYieldCalculation(TTestMilking& milking, const TYieldSettings& settings)
    : m_milking(milking)
    , m_settings(settings)
{}

bool TYieldCalculation::ResolveTestPeriod()
{
    m_sevenDayReady = false;
    if (m_settings.testDate.isValid())
        m_to = m_settings.testDate;
    else if (m_settings.withoutAnalysis)
        m_to = TClock::Today().addDays(-1);
    else
        m_to = QDate();
    m_from = QDate();
    if (!m_milking.cdsImpMlk.IsAttached())
        return false;

    // The earliest and the latest imported day, of every kind of row.
    TCursor rows;
    rows.CloneCursor(m_milking.cdsImpMlk, true);
    rows.SetIndexFieldNames(u"DAMJLKN;TIMJLKN"_s);
    const int day = rows.FindField(u"DAMJLKN"_s);
    // A row whose date could not be read tells nothing about the days imported.
    rows.SetFilter(u"DAMJLKN <> NULL"_s);
    rows.SetFiltered(true);
    rows.First();
    const QDate earliest = rows.Value(day).AsDate();
    rows.Last();
    const QDate latest = rows.Value(day).AsDate();

    // The earliest (and without a test date the latest) usable milking: with milk in a test
    // without analysis, with a vial in an ordinary one.
    QString usable = u"DAMJLKN <> NULL AND KDHANDTYP = 13"_s;
    usable += m_settings.withoutAnalysis ? u" AND VIMLK > 0"_s : u" AND IDRACKNR > 0 AND IDPROVKPOS > 0"_s;
    if (m_to.isValid())
        usable += u" AND DAMJLKN <= "_s + FilterLiteral::Of(m_to);
    rows.SetFilter(usable);
    rows.SetFiltered(true);
    rows.First();
    m_from = rows.Value(day).AsDate();
    if (!m_settings.testDate.isValid()) {
        rows.Last();
        m_to = rows.Value(day).AsDate();
    }
    if (m_settings.withoutAnalysis)
        m_from = m_to;
    // At most MilkTestDays days, ending on the test date.
    const QDate firstDay = DayCount::OrDayZero(m_to).addDays(1 - m_settings.milkTestDays);
    if (firstDay > DayCount::OrDayZero(m_from))
        m_from = firstDay;
    return CheckPeriodData(earliest, latest);
}

bool TYieldCalculation::CheckPeriodData(const QDate& earliest, const QDate& latest)
{
    if (DayCount::OrDayZero(m_to) > DayCount::OrDayZero(latest)) {
        Inform(u"Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!"_s);
        return false;
    }
    if (m_settings.sevenDayMode) {
        QString averages = u"KDHANDTYP = 12"_s;
        if (m_from.isValid())
            averages += u" AND DAMJLKN >= "_s + FilterLiteral::Of(m_from);
        if (m_to.isValid())
            averages += u" AND DAMJLKN = "_s + FilterLiteral::Of(m_to);
        TCursor rows;
        rows.CloneCursor(m_milking.cdsImpMlk, true);
        rows.SetFilter(averages);
        rows.SetFiltered(true);
        if (rows.IsEmpty()) {
            Inform(u"Data för medelavkastning 7 dygn saknas!"_s);
            return false;
        }
        return true;
    }
    // The intervals of the period's first day reach back into the days before it.
    if (DayCount::OrDayZero(m_from).addDays(-kDaysBeforePeriod) < DayCount::OrDayZero(earliest)) {
        QString text = u"Det saknas nödvändig data för att beräkna 24 tim avkastning!"_s;
        if (m_from.isValid() && m_to.isValid())
            text += u"\r\r"_s
                + u"Det måste finnas mjölkningar fr o m %1 t o m %2"_s.arg(
                    TLocaleFormats::FormatDate(m_from.addDays(-kDaysBeforePeriod)), TLocaleFormats::FormatDate(m_to));
        Inform(text);
        return false;
    }
    return true;
}

bool TYieldCalculation::BuildMilkings()
{
    TCursor& milkings = m_milking.cdsMilkings;
    milkings.Table().EmptyTable();
    milkings.SetFiltered(false);
    milkings.SetFilter(QString());
    if (!m_milking.cdsImpMlk.IsAttached())
        return false;

    TCursor imp;
    imp.CloneCursor(m_milking.cdsImpMlk, true);
    imp.SetIndexFieldNames(u"IDLOPNR;DAMJLKN;TIMJLKN"_s);
    imp.SetFilter(u"KDHANDTYP = 13 AND DAMJLKN >= "_s
                  + FilterLiteral::Of(DayCount::OrDayZero(m_from).addDays(-kDaysBeforePeriod)) + u" AND DAMJLKN <= "_s
                  + FilterLiteral::Of(DayCount::OrDayZero(m_to)));
    imp.SetFiltered(true);
    const TMilkingColumns c(imp.Table(), milkings.Table());

    std::vector<std::vector<TValue>> rows;
    rows.reserve(static_cast<std::size_t>(imp.RecordCount()));
    // Per cow: the start of the previous complete milking, the milk since then, and whether a
    // complete milking has been seen (the milk before the first one belongs to no interval).
    TValue previousCow;
    bool firstRow = true;
    TValue previousStart; // null: none
    double milk = 0;
    bool completeSeen = false;
    for (imp.First(); !imp.Eof(); imp.Next()) {
        const TValue cow = imp.Value(c.idLopnr);
        if (firstRow || cow != previousCow) {
            previousStart.SetNull();
            milk = 0;
            completeSeen = false;
        }
        firstRow = false;
        previousCow = cow;
        if (cow.IsNull() || imp.Value(c.daMjlkn).IsNull() || imp.Value(c.tiMjlkn).TextView().isEmpty())
            continue;

        std::vector<TValue> row(static_cast<std::size_t>(milkings.FieldCount()));
        const TCopiedMilking m = CopyMilking(imp, c, row);
        if (completeSeen)
            milk += m.yield;
        else if (m.complete)
            completeSeen = true;
        if (m.complete) {
            if (!previousStart.IsNull()) {
                row[c.prevMilkingDateTime] = previousStart;
                row[c.yieldBetweenMilkings] = TValue::FromFloat(milk);
            }
            // A complete milking closes the interval even without a start of its own: its milk and
            // the milk before it belong to no interval that can be timed.
            milk = 0;
            previousStart = m.start;
        }
        rows.push_back(std::move(row));
    }
    milkings.Table().ReplaceRows(std::move(rows));
    milkings.First();
    m_milking.cdsImpMlk.First();
    return true;
}

TYield24h TYieldCalculation::CalcYield24h(int cowId, const QString& timeText, const QDate& date)
{
    TYield24h result;
    const QTime time = CompactToTimeOrNone(timeText);
    if (!time.isValid() || !date.isValid())
        return result;
    const qint64 end = MSecsAt(date, time);
    const qint64 start = end - kLookBack;

    TCursor& window = m_window;
    if (!window.IsAttached() || window.TablePtr() != m_milking.cdsMilkings.TablePtr()) {
        window.CloneCursor(m_milking.cdsMilkings, true);
        window.SetIndexFieldNames(u"CowId;MilkingDateTime"_s);
    }
    // The cow's milkings that started in the window, by an index range (never a pass over the
    // table per cow).
    const TValue cow = TValue::FromInteger(cowId);
    window.SetRange({cow, TValue::FromDateTimeMSecs(start)}, {cow, TValue::FromDateTimeMSecs(end)});
    const int now = window.FindField(u"MilkingDateTime"_s);
    const int before = window.FindField(u"PrevMilkingDateTime"_s);
    const int between = window.FindField(u"YieldBetweenMilkings"_s);
    const int status = window.FindField(ListField::MilkingStatus);

    bool started = false;
    qint64 span = 0;
    double milk = 0;
    QString yields;
    QString hours;
    for (window.First(); !window.Eof(); window.Next()) {
        const TValue at = window.Value(now);
        const TValue previous = window.Value(before);
        const bool timed = !at.IsNull() && !previous.IsNull();
        const qint64 interval = timed ? at.Raw() - previous.Raw() : 0;
        // The calculation starts at the first interval of at most a day.
        if (!started && !(timed && interval <= kDay))
            continue;
        started = true;
        span += interval;
        const TValue kilograms = window.Value(between);
        milk += kilograms.AsFloat();
        if (window.Value(status).AsInteger() > 0)
            ++result.incompleteMilkings;
        if (!yields.isEmpty())
            yields += u'+';
        yields += kilograms.IsNull() ? ZeroText() : LocaleText::Of(TValue::FromFloat(kilograms.AsFloat()));
        if (!hours.isEmpty())
            hours += u'+';
        hours += DisplayFormat::FormatFloat(u"#0.0"_s, static_cast<double>(interval) / kHour);
    }
    if (span < kDay)
        return result;
    const double yield = RoundToDecimals(1, milk / (static_cast<double>(span) / kDay));
    result.yield = yield;
    result.formula = u"("_s + yields + u")/("_s + hours + u")*24="_s + DisplayFormat::FormatFloat(u"#0.0"_s, yield);
    return result;
}

TSampleAverage TYieldCalculation::AverageOfSample(int cowId, const QDate& date, const QString& timeText)
{
    TSampleAverage result;
    if (m_settings.sevenDayMode) {
        if (!m_sevenDayReady || !m_sevenDay.IsAttached() || m_sevenDay.TablePtr() != m_milking.cdsImpMlk.TablePtr())
            PrepareSevenDayLookup();
        if (m_sevenDay.FindKey({TValue::FromInteger(cowId), TValue::FromDate(date)}))
            result.average = m_sevenDay.Value(u"VIMLK"_s).AsFloat();
        return result;
    }
    const TYield24h yield = CalcYield24h(cowId, timeText, date);
    result.average = yield.yield.value_or(0.0);
    result.incompleteMilkings = yield.incompleteMilkings;
    if (m_settings.KeepsFormula())
        result.info = CutTo(yield.formula, 255);
    return result;
}

void TYieldCalculation::PrepareSevenDayLookup()
{
    QString filter = u"KDHANDTYP = 12"_s;
    if (m_from.isValid())
        filter += u" AND DAMJLKN >= "_s + FilterLiteral::Of(m_from);
    if (m_to.isValid())
        filter += u" AND DAMJLKN <= "_s + FilterLiteral::Of(m_to);
    m_sevenDay.CloneCursor(m_milking.cdsImpMlk, true);
    m_sevenDay.SetIndexFieldNames(u"IDLOPNR;DAMJLKN"_s);
    m_sevenDay.SetFilter(filter);
    m_sevenDay.SetFiltered(true);
    m_sevenDayReady = true;
}

void UseLatestAverage(TScanList& scanList)
{
    QHash<QString, int> samplesOfCow;
    for (const TScanSample& s : scanList)
        ++samplesOfCow[s.cowNumber];
    // The latest sample of every cow with more than one, by date and start time; a sample must be
    // later than the start of 1980 to count.
    const qint64 floor = MSecsAt(QDate(1980, 1, 1), QTime(0, 0));
    QHash<QString, qsizetype> latest;
    QHash<QString, qint64> latestAt;
    for (qsizetype i = 0; i < scanList.size(); ++i) {
        const TScanSample& s = scanList[i];
        if (samplesOfCow.value(s.cowNumber) < 2)
            continue;
        const QDate date = TLocaleFormats::ParseDate(s.date);
        if (!date.isValid())
            continue;
        const QTime time = TLocaleFormats::ParseTime(s.startTime);
        const qint64 at = MSecsAt(date, time.isValid() ? time : QTime(0, 0));
        if (at > latestAt.value(s.cowNumber, floor)) {
            latestAt.insert(s.cowNumber, at);
            latest.insert(s.cowNumber, i);
        }
    }
    // The average goes with what it was computed from: its formula and its incomplete milkings.
    for (TScanSample& s : scanList) {
        const auto it = latest.constFind(s.cowNumber);
        if (it == latest.constEnd())
            continue;
        const TScanSample& source = scanList[*it];
        s.average = source.average;
        s.info = source.info;
        s.incompleteMilkings = source.incompleteMilkings;
    }
}

void ShowYieldCalculations(const TCursor& list)
{
    using TextColumns::Right;
    TBusyCursor busy;
    TCursor rows;
    rows.CloneCursor(list, true);
    rows.SetIndexFieldNames(u"StartDate;StartTime;CowId"_s);
    rows.SetFilter(u"StartDate <> NULL AND StartTime <> NULL"_s);
    rows.SetFiltered(true);
    QStringList lines;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // "Ko: %4s %8s %6s %s"
        lines.append(u"Ko: "_s + Right(rows.Field(ListField::CowId).AsString(), 4) + u' '
                     + Right(rows.Field(ListField::StartDate).AsString(), 8) + u' '
                     + Right(rows.Field(ListField::StartTime).AsString(), 6) + u' '
                     + rows.Field(ListField::Info).AsString());
    }
    if (lines.isEmpty())
        return;
    TTextWindowContent content;
    content.caption = u"Beräkning av 24 tim avkastning"_s;
    content.saveFileName = u"AverageYieldCalculation"_s;
    content.lines = lines;
    TUserPort::Current().ShowTextWindow(content);
}
