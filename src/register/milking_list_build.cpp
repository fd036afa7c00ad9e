#include "register/milking_list_build.h"

#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "dataset/filter_expression.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "platform/day_count.h"
#include "register/milking_tables.h"
#include "register/scan_list.h"
#include "register/text_columns.h"
#include "register/yield_calculation.h"

using namespace Qt::StringLiterals;

namespace {

const QString kNoYield = u"Saknar 24 tim avkastning"_s;
// The line of the build's listing for a row that cannot be in the list.
const QString kNoCowNumber = u" har inget giltigt löpnummer (1-9999) och är inte med i listan"_s;
// Diverse code 1 of a dry cow and of an empty vial ("Konstruerade halter").
constexpr int kCodeDry = 2;
constexpr int kCodeEmptyVial = 20;

// While the list is built: marked as being built and not repainted, on every way out.
class TBuildingMark
{
public:
    explicit TBuildingMark(TTestMilking& milking)
        : m_milking(milking)
    {
        m_milking.SetListBuilding(true);
        m_milking.cdsData.DisableControls();
    }
    ~TBuildingMark()
    {
        m_milking.cdsData.EnableControls();
        m_milking.SetListBuilding(false);
    }
    TBuildingMark(const TBuildingMark&) = delete;
    TBuildingMark& operator=(const TBuildingMark&) = delete;

private:
    TTestMilking& m_milking;
};

// Posts the row or, when an error leaves before, drops it.
class TOpenRow
{
public:
    explicit TOpenRow(TCursor& rows)
        : m_rows(rows)
    {}
    ~TOpenRow()
    {
        if (m_rows.State() != TDataSetState::Browse)
            m_rows.Cancel();
    }
    TOpenRow(const TOpenRow&) = delete;
    TOpenRow& operator=(const TOpenRow&) = delete;
    void Post() { m_rows.Post(); }

private:
    TCursor& m_rows;
};

// A value the field's range refuses (a yield above 99.9) leaves the field empty.
void SetIfAccepted(const TFieldRef& field, const TValue& value)
{
    try {
        field.SetValue(value);
    } catch (const EDatabaseError&) {
        field.Clear();
    }
}

// A yield the field cannot hold (above 99.9 kg) leaves the cell empty with the note of a missing
// yield, never an empty cell without a word.
void SetYieldOrNote(TCursor& rows, double yield)
{
    try {
        rows.Field(ListField::AverageYield).SetFloat(yield);
    } catch (const EDatabaseError&) {
        rows.Field(ListField::AverageYield).Clear();
        rows.Field(ListField::Notes).SetString(kNoYield);
    }
}

// A running number the list holds as a cow: 1..9999 (none, 0 or a longer number names no cow).
bool IsCowNumber(const TValue& number)
{
    return !number.IsNull() && number.AsFloat() >= 1 && number.AsFloat() <= TTestMilking::MaxCowId;
}

// "Löpnr:%4s Datum:%-10s" of an imported row.
QString CowDayLine(const TValue& cow, const TValue& day)
{
    return u"Löpnr:"_s + TextColumns::Right(LocaleText::Of(cow), 4) + u" Datum:"_s
        + TextColumns::Left(LocaleText::Of(day), 10);
}

// A text field takes an empty text as no value, as the list's fields always did.
void SetTextOrNull(const TFieldRef& field, const QString& text)
{
    if (text.isEmpty())
        field.Clear();
    else
        field.SetString(text);
}

// A compact time "hhmmss" as a time; invalid when it does not convert.
QTime CompactTime(const TValue& compact)
{
    return CompactToTimeOrNone(compact.AsText());
}

// Test without analysis, 7-day mode: each cow with the values of its latest 7-day row in the period.
void TakeSevenDayAverages(TCursor& cows, TTestMilking& milking, const TYieldCalculation& yields, QStringList& log)
{
    QString filter = u"KDHANDTYP = 12"_s;
    if (yields.TestPeriodFrom().isValid())
        filter += u" AND DAMJLKN >= "_s + FilterLiteral::Of(yields.TestPeriodFrom());
    if (yields.TestPeriodTo().isValid())
        filter += u" AND DAMJLKN <= "_s + FilterLiteral::Of(yields.TestPeriodTo());
    TCursor imp;
    imp.CloneCursor(milking.cdsImpMlk, true);
    imp.SetIndexFieldNames(u"IDLOPNR;DAMJLKN"_s);
    imp.SetFilter(filter);
    imp.SetFiltered(true);
    QSet<qint64> leftOut;
    for (imp.First(); !imp.Eof(); imp.Next()) {
        const TValue number = imp.Value(u"IDLOPNR"_s);
        if (!IsCowNumber(number)) {
            const qint64 key = number.IsNull() ? -1 : number.AsInteger(); // one line per number
            if (!leftOut.contains(key))
                log.append(CowDayLine(number, imp.Value(u"DAMJLKN"_s)) + kNoCowNumber);
            leftOut.insert(key);
            continue;
        }
        const TValue cow = TValue::FromInteger(number.AsInteger());
        TOpenRow row(cows);
        if (cows.FindKey({cow}))
            cows.Edit();
        else
            cows.Append();
        cows.Field(ListField::CowId).SetValue(cow);
        const TValue day = imp.Value(u"DAMJLKN"_s);
        if (!day.IsNull())
            cows.Field(ListField::StartDate).SetValue(day);
        cows.Field(ListField::StartTime).SetTime(CompactTime(imp.Value(u"TIMJLKN"_s)));
        const TValue average = imp.Value(u"VIMLK"_s);
        if (!average.IsNull())
            SetYieldOrNote(cows, average.AsFloat());
        cows.Field(ListField::Imported).SetBoolean(true);
        row.Post();
    }
}

// Test without analysis, 24-hour mode: a cow not yet listed gets its yield at its last milking.
void AddYield24h(TCursor& cows, TYieldCalculation& yields, qint64 cowId, const QDate& day, const TValue& time)
{
    const TValue cow = TValue::FromInteger(cowId);
    if (cows.FindKey({cow}))
        return;
    TOpenRow row(cows);
    cows.Append();
    cows.Field(ListField::CowId).SetValue(cow);
    cows.Field(ListField::StartDate).SetDate(day);
    const QTime start = CompactTime(time);
    if (start.isValid())
        cows.Field(ListField::StartTime).SetTime(start);
    try {
        const TYield24h r = yields.CalcYield24h(static_cast<int>(cowId), time.AsText(), day);
        if (r.yield) {
            SetYieldOrNote(cows, *r.yield);
        } else {
            cows.Field(ListField::AverageYield).Clear();
            cows.Field(ListField::Notes).SetString(kNoYield);
        }
        if (r.incompleteMilkings > 0)
            cows.Field(ListField::MilkingStatus).SetInteger(r.incompleteMilkings);
        if (yields.Settings().KeepsFormula())
            SetTextOrNull(cows.Field(ListField::Info), CutTo(r.formula, 255));
    } catch (const std::exception&) {
        // One cow's milkings that cannot be computed must not stop the list for the herd: the
        // empty yield shows the farmer which cow to fill in by hand.
        cows.Field(ListField::AverageYield).Clear(); // this cow goes without a yield; the build goes on
    }
    cows.Field(ListField::Imported).SetBoolean(true);
    row.Post();
}

// Test without analysis, 24-hour mode: every cow milked with milk on the test date.
void TakeYields24h(TCursor& cows, TTestMilking& milking, TYieldCalculation& yields, QStringList& log)
{
    QString filter = u"KDHANDTYP = 13"_s;
    if (yields.TestPeriodTo().isValid())
        filter += u" AND DAMJLKN = "_s + FilterLiteral::Of(yields.TestPeriodTo());
    filter += u" AND VIMLK > 0"_s;
    TCursor imp;
    imp.CloneCursor(milking.cdsImpMlk, true);
    imp.SetIndexFieldNames(u"IDLOPNR;DAMJLKN;TIMJLKN"_s);
    imp.SetFilter(filter);
    imp.SetFiltered(true);
    const int cowField = imp.FindField(u"IDLOPNR"_s);
    const int dayField = imp.FindField(u"DAMJLKN"_s);
    const int timeField = imp.FindField(u"TIMJLKN"_s);
    // A cow's rows follow each other; its last one is its last milking of the day.
    for (imp.First(); !imp.Eof();) {
        const TValue cow = imp.Value(cowField);
        QDate day = imp.Value(dayField).AsDate();
        TValue time = imp.Value(timeField);
        for (imp.Next(); !imp.Eof() && imp.Value(cowField) == cow; imp.Next()) {
            day = imp.Value(dayField).AsDate();
            time = imp.Value(timeField);
        }
        if (IsCowNumber(cow))
            AddYield24h(cows, yields, cow.AsInteger(), day, time);
        else
            log.append(CowDayLine(cow, TValue::FromDate(day)) + kNoCowNumber);
    }
}

// Ordinary test milking: one row per vial of the scan list, in its order.
void TakeScanList(TCursor& rows, TTestMilking& milking, const TScanList& scanList, QStringList& log)
{
    for (const TScanSample& s : scanList) {
        // The vial of no cow stays in the rack view (its barcode can be read) but not in the list.
        bool isNumber = false;
        const int cowId = s.cowNumber.toInt(&isNumber);
        if (!isNumber || cowId < 1 || cowId > TTestMilking::MaxCowId) {
            log.append(SampleLine(s) + kNoCowNumber);
            continue;
        }
        TOpenRow row(rows);
        rows.Append();
        if (!milking.FirstScanLastId())
            milking.SetFirstScanLastId(static_cast<int>(rows.Value(ListField::LastId).AsInteger()));
        rows.Field(ListField::CowId).SetInteger(cowId);
        const auto setText = [&rows](const QString& field, const QString& text) {
            if (!IsBlank(text))
                rows.Field(field).SetText(text);
        };
        setText(ListField::StartDate, s.date);
        setText(ListField::StartTime, s.startTime);
        setText(ListField::EndTime, s.endTime);
        setText(ListField::Duration, s.duration);
        if (s.milkingUnit > 0)
            rows.Field(ListField::MilkingUnit).SetFloat(s.milkingUnit);
        if (s.rack > 0)
            rows.Field(ListField::Rack).SetInteger(s.rack);
        if (s.position > 0)
            rows.Field(ListField::Position).SetInteger(s.position);
        if (s.yield > 0 && s.yield < 100)
            SetIfAccepted(rows.Field(ListField::Yield), TValue::FromFloat(s.yield));
        if (s.average == 0)
            rows.Field(ListField::Notes).SetString(kNoYield);
        else
            SetYieldOrNote(rows, s.average);
        if (s.barCode > 0)
            rows.Field(ListField::BarCode).SetInteger(s.barCode);
        if (s.incompleteMilkings != 0)
            rows.Field(ListField::MilkingStatus).SetInteger(s.incompleteMilkings);
        if (s.sampleCount > 0)
            rows.Field(ListField::Milkings).SetInteger(s.sampleCount);
        if (s.empty) {
            rows.Field(ListField::Empty).SetBoolean(true);
            rows.Field(ListField::Code1).SetInteger(kCodeEmptyVial);
        }
        if (s.reclamed)
            rows.Field(ListField::Reclamed).SetBoolean(true);
        if (s.tooMany)
            rows.Field(ListField::TooManyMilkings).SetBoolean(true);
        SetTextOrNull(rows.Field(ListField::Info), s.info);
        rows.Field(ListField::Imported).SetBoolean(true);
        row.Post();
    }
}

// A cursor on an import table's events up to the end of the test period, by cow.
void EventsUpTo(TCursor& events, const TCursor& table, const QDate& to)
{
    events.CloneCursor(table, true);
    events.SetIndexFieldNames(u"IDLOPNR"_s);
    events.SetFilter(u"DAHAND <= "_s + FilterLiteral::Of(DayCount::OrDayZero(to)));
    events.SetFiltered(true);
}

// The dry-offs up to the test date: a listed cow without yield (or, in an ordinary test, without
// a barcode) becomes a dry cow; a dry cow not listed is added unless it has left the herd.
void MarkDryCows(TCursor& cows, TTestMilking& milking, const TYieldCalculation& yields, QStringList& log)
{
    const QDate to = yields.TestPeriodTo();
    const bool ordinary = !yields.Settings().withoutAnalysis;
    TCursor departures;
    EventsUpTo(departures, milking.cdsImpUtg, to);
    TCursor dryOffs;
    EventsUpTo(dryOffs, milking.cdsImpSinSj, to);
    for (dryOffs.First(); !dryOffs.Eof(); dryOffs.Next()) {
        const TValue cowNumber = dryOffs.Value(u"IDLOPNR"_s);
        const TValue day = dryOffs.Value(u"DAHAND"_s);
        if (!IsCowNumber(cowNumber)) {
            log.append(u"Sinläggning "_s + CowDayLine(cowNumber, day) + kNoCowNumber);
            continue;
        }
        const TValue cow = TValue::FromInteger(cowNumber.AsInteger());
        TOpenRow row(cows);
        if (cows.FindKey({cow})) {
            if (!cows.Value(ListField::AverageYield).IsNull() && !(ordinary && cows.Value(ListField::BarCode).IsNull()))
                continue; // milked (and sampled): not dry
            cows.Edit();
        } else {
            const bool departed = departures.FindKey({cow}) && !departures.Value(u"DAHAND"_s).IsNull();
            if (departed || day.IsNull() || day.AsDate() > DayCount::OrDayZero(to))
                continue;
            cows.Append();
            cows.Field(ListField::CowId).SetValue(cow);
            cows.Field(ListField::Imported).SetBoolean(true);
        }
        cows.Field(ListField::Code1).SetInteger(kCodeDry);
        cows.Field(ListField::Code1Date).SetValue(day);
        cows.Field(ListField::Notes).Clear();
        row.Post();
    }
}

} // namespace

bool BuildMilkingList(TTestMilking& milking, TYieldCalculation& yields, const TListBuildSaves& saves)
{
    const TYieldSettings& settings = yields.Settings();
    bool hasRows = false;
    QStringList log; // the rows left out
    {
        TBuildingMark mark(milking);
        milking.SetListBuilt(false);
        milking.SetAverageYieldLabel(settings.sevenDayMode);
        milking.cdsImpHull.SetIndexFieldNames(u"IDLOPNR"_s);
        milking.cdsData.SetFiltered(false);
        milking.cdsData.SetFilter(QString());
        TCursor rows;
        rows.CloneCursor(milking.cdsData, true);
        rows.SetReadOnlyChecks(false);
        rows.SetIndexName(ListField::CowId);

        milking.SetFirstScanLastId(std::nullopt);
        const TScanList* scanList = milking.ScanList();
        if (settings.withoutAnalysis || !scanList || scanList->isEmpty()) {
            if (settings.sevenDayMode)
                TakeSevenDayAverages(rows, milking, yields, log);
            else
                TakeYields24h(rows, milking, yields, log);
        } else {
            TakeScanList(rows, milking, *scanList, log);
        }
        MarkDryCows(rows, milking, yields, log);

        milking.cdsData.SetIndexFieldNames(ListField::LastId);
        milking.cdsData.First();
        hasRows = !milking.cdsData.IsEmpty();
        milking.SetListBuilt(hasRows);
    }
    if (!log.isEmpty()) {
        TTextWindowContent window;
        window.caption = u"Information"_s;
        window.saveFileName = u"Loggfil"_s;
        window.lines = log;
        TUserPort::Current().ShowTextWindow(window);
    }
    if (hasRows) {
        if (saves.saveHeaderSettings)
            saves.saveHeaderSettings();
        if (saves.saveFiles) {
            milking.SaveMilkingList();
            milking.SaveBcsData();
        }
    }
    return hasRows;
}

void RemoveScanRows(TTestMilking& milking)
{
    const std::optional<int> first = milking.FirstScanLastId();
    if (!first)
        return;
    milking.cdsData.DisableControls();
    TCursor rows;
    rows.CloneCursor(milking.cdsData, true);
    rows.SetIndexFieldNames(ListField::LastId);
    rows.FindNearest({TValue::FromInteger(*first)});
    const int imported = rows.FindField(ListField::Imported);
    while (!rows.Eof()) {
        // Rows typed in after the build and rows the cow-recording check added are not imported.
        const TValue built = rows.Value(imported);
        if (rows.Value(ListField::LastId).AsInteger() >= *first && !built.IsNull() && built.AsBoolean())
            rows.Delete();
        else
            rows.Next();
    }
    milking.cdsData.EnableControls();
}
