#include "register/scan_list_build.h"

#include "dataset/filter_expression.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "platform/day_count.h"
#include "platform/locale_formats.h"
#include "register/listings.h"
#include "register/milking_tables.h"
#include "register/yield_calculation.h"

using namespace Qt::StringLiterals;

namespace {

// A compact time text "hhmmss" in the long time format; empty when it does not convert.
QString TimeText(const TValue& compact, QTime* time)
{
    *time = CompactToTimeOrNone(compact.AsText());
    return time->isValid() ? TLocaleFormats::FormatTime(*time) : QString();
}

// The sample of the imported milking at the cursor.
TScanSample SampleOf(const TCursor& imp, TYieldCalculation& yields)
{
    const auto value = [&imp](const QString& name) { return imp.Value(name); };
    TScanSample s;
    const TValue cow = value(u"IDLOPNR"_s);
    // The running number whole: cut to the four characters of a cow number, a longer one would
    // name another cow; the list then refuses it instead.
    s.cowNumber = LocaleText::Of(cow);
    const QDate day = value(u"DAMJLKN"_s).AsDate();
    s.date = CutTo(TLocaleFormats::FormatDate(day), 10);
    QTime start;
    QTime duration;
    s.startTime = TimeText(value(u"TIMJLKN"_s), &start);
    s.duration = TimeText(value(u"TIMLKDUR"_s), &duration);
    // The end of a milking needs both its start and its length.
    if (start.isValid() && duration.isValid())
        s.endTime = TLocaleFormats::FormatTime(start.addMSecs(duration.msecsSinceStartOfDay()));
    s.milkingUnit = static_cast<qint32>(value(u"IDUNITNR"_s).AsInteger());
    s.rack = static_cast<qint32>(value(u"IDRACKNR"_s).AsInteger());
    const qint64 sampleNumber = value(u"IDPROVKNR"_s).AsInteger();
    s.position = s.rack > 0 && sampleNumber > 0 ? RackPosition(s.rack, static_cast<int>(sampleNumber))
                                                : static_cast<qint32>(value(u"IDPROVKPOS"_s).AsInteger());
    s.yield = value(u"VIMLK"_s).AsFloat();
    const TSampleAverage average = yields.AverageOfSample(static_cast<int>(cow.AsInteger()), day,
                                                          value(u"TIMJLKN"_s).AsText());
    s.average = average.average;
    s.incompleteMilkings = static_cast<quint8>(average.incompleteMilkings);
    s.info = average.info;
    return s;
}

// The sampled milkings of the test period and the days before it, one sample each.
void FillScanList(TScanList& scanList, TTestMilking& milking, TYieldCalculation& yields)
{
    const QDate to = DayCount::OrDayZero(yields.TestPeriodTo());
    TCursor imp;
    imp.CloneCursor(milking.cdsImpMlk, true);
    imp.SetIndexFieldNames(u"IDUNITNR;IDRACKNR;IDPROVKPOS;IDLOPNR"_s);
    // A vial whose number does not fit its rack has no position from the import; it is taken all
    // the same, so that CheckPositions reports it instead of the vial disappearing without a word.
    imp.SetFilter(u"KDHANDTYP = 13"_s + u" AND IDRACKNR > 0 AND (IDPROVKPOS > 0 OR IDPROVKNR > 0)"_s
                  + u" AND DAMJLKN <= "_s + FilterLiteral::Of(to));
    imp.SetFiltered(true);
    scanList.reserve(imp.RecordCount());
    for (imp.First(); !imp.Eof(); imp.Next())
        scanList.append(SampleOf(imp, yields));
}

void ShowLog(const QStringList& log, const QString& caption, const QString& saveFileName)
{
    TTextWindowContent content;
    content.caption = caption;
    content.saveFileName = saveFileName;
    content.lines = log;
    TUserPort::Current().ShowTextWindow(content);
}

} // namespace

TScanListBuild BuildScanList(TTestMilking& milking, TYieldCalculation& yields, bool testMode)
{
    TScanListBuild build;
    QStringList log;
    const TYieldSettings& settings = yields.Settings();
    if (settings.sevenDayMode)
        yields.PrepareSevenDayLookup();

    TScanList& scanList = milking.NewScanList();
    FillScanList(scanList, milking, yields);
    if (scanList.isEmpty()) {
        ShowMessageDialog(u"Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!"_s, TMsgDlgType::Information,
                          TMsgDlgBtn::OK);
        return build;
    }

    SortByCow(scanList);
    CountSamplesPerCow(scanList);
    SortByWorkingOrder(scanList);
    build.seriousError = CheckPositions(scanList, log);
    if (!build.seriousError) {
        RemoveRestartDuplicates(scanList, log, testMode);
        // A cow misses a yield only when its latest sample has none, which its others then share.
        UseLatestAverage(scanList);
        ReportMissingAverages(scanList, log, settings.sevenDayMode);
        milking.RackList() = BuildRackList(scanList);
    }
    if (!log.isEmpty())
        ShowLog(log, build.seriousError ? u"Allvarliga fel"_s : u"Information"_s, u"Loggfil"_s);
    if (build.seriousError)
        return build; // the caller ends the program now that the log has been seen
    if (testMode)
        ShowUsableSamples(scanList);

    build.shownRack = {scanList.front().milkingUnit, scanList.front().rack};
    build.cap = CapSamplesPerCow(scanList);
    if (!settings.withoutAnalysis) {
        // "%u " and " lästa provkoppar": two blanks before the words.
        ShowMessageDialog(QString::number(scanList.size()) + u" "_s + u" lästa provkoppar"_s, TMsgDlgType::Information,
                          TMsgDlgBtn::OK);
    }
    build.ok = true;
    return build;
}
