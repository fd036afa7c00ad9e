/*
 * Prepares the in-memory list of sample vials: it sorts it, removes vials made obsolete by a
 * restart, counts and caps the samples per cow, and reports bad positions and missing averages.
 * Two sort orders carry the work. Working order puts samples of the same rack place side by side,
 * which the restart check and BuildRackList rely on; cow order puts a cow's samples side by side
 * for the cap. Functions that switch to cow order return the list in working order.
 */
#include "register/scan_list.h"

#include "foundation/user_port.h"
#include "platform/locale_formats.h"
#include "register/text_columns.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using TextColumns::Left;
using TextColumns::Number;
using TextColumns::Right;

namespace {

bool SamePlace(const TScanSample& a, const TScanSample& b)
{
    return a.milkingUnit == b.milkingUnit && a.rack == b.rack && a.position == b.position;
}

// "Löpnr:%4s Mjölkningar:%1u"
QString CountLine(const TScanSample& s)
{
    return u"Löpnr:"_s + Right(s.cowNumber, 4) + u" Mjölkningar:"_s + Number(s.sampleCount, 1);
}

// "%u" of a number that a 32-bit unsigned field holds, as a negative one prints there.
QString Unsigned(qint32 value, int width)
{
    // A value of -1 comes out as 4294967295.
    return Number(static_cast<quint32>(value), width);
}

// The samples a cow may carry into the list.
constexpr int kMaxSamplesPerCow = 99;

} // namespace

QString SampleLine(const TScanSample& s)
{
    return u"Löpnr:"_s + Right(s.cowNumber, 4) + u" Datum:"_s + Left(s.date, 10) + u" Tid:"_s + Left(s.startTime, 8)
        + u" Enhet:"_s + Number(s.milkingUnit, 5) + u" Kassett:"_s + Number(s.rack, 1) + u" Position:"_s
        + Number(s.position, 2);
}

int RackPosition(int rack, int sampleNumber)
{
    if (sampleNumber <= kRackPositions)
        return sampleNumber;
    // Converts when the running number belongs to the given rack. Number 120 in rack 2: 119 / 60 +
    // 1 is 2, so it fits, and the remainder 0 stands for place 60. Number 125 in rack 2 works out
    // to rack 3, so it stays 125 and CheckPositions reports it.
    if (rack == (sampleNumber - 1) / kRackPositions + 1) {
        const int place = sampleNumber % kRackPositions;
        return place == 0 ? kRackPositions : place;
    }
    return sampleNumber;
}

void SortByWorkingOrder(TScanList& scanList)
{
    // The dates and times are parsed once per sample, not once per comparison.
    struct TKey
    {
        qint64 day;
        int msecs;
        // The sample's place in the unsorted list. Sorting moves these small keys while the
        // samples stay put, so the index remains valid throughout.
        qsizetype index;
    };
    std::vector<TKey> keys;
    keys.reserve(static_cast<std::size_t>(scanList.size()));
    for (qsizetype i = 0; i < scanList.size(); ++i) {
        const QDate d = TLocaleFormats::ParseDate(scanList[i].date);
        const QTime t = TLocaleFormats::ParseTime(scanList[i].startTime);
        // An unreadable date or time gets a value below every real one; midnight is 0, so -1 still
        // comes before it.
        keys.push_back({d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(),
                        t.isValid() ? t.msecsSinceStartOfDay() : -1, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const TKey& ka, const TKey& kb) {
        const TScanSample& a = scanList[ka.index];
        const TScanSample& b = scanList[kb.index];
        if (a.milkingUnit != b.milkingUnit)
            return a.milkingUnit < b.milkingUnit;
        if (a.rack != b.rack)
            return a.rack < b.rack;
        if (a.position != b.position)
            return a.position < b.position;
        if (ka.day != kb.day)
            return ka.day < kb.day;
        return ka.msecs < kb.msecs;
    });
    TScanList sorted;
    sorted.reserve(scanList.size());
    // The samples are moved out after sorting has ended, because the comparison still reads them.
    // Each index occurs once, so no sample is taken twice.
    for (const TKey& k : keys)
        sorted.append(std::move(scanList[k.index]));
    scanList = std::move(sorted);
}

void SortByCow(TScanList& scanList)
{
    std::stable_sort(scanList.begin(), scanList.end(), [](const TScanSample& a, const TScanSample& b) {
        // Compared as text, so "10" comes before "9". That is enough to bring the samples of one
        // cow together.
        const int c = QString::compare(a.cowNumber, b.cowNumber);
        if (c != 0)
            return c < 0;
        if (a.milkingUnit != b.milkingUnit)
            return a.milkingUnit < b.milkingUnit;
        if (a.rack != b.rack)
            return a.rack < b.rack;
        return a.position < b.position;
    });
}

void CountSamplesPerCow(TScanList& scanList)
{
    // Two passes are needed, since a cow's total is known after the last sample has been seen. The
    // result replaces whatever count the samples had.
    QHash<QString, qint32> counts;
    for (const TScanSample& s : std::as_const(scanList))
        ++counts[s.cowNumber];
    for (TScanSample& s : scanList)
        s.sampleCount = counts.value(s.cowNumber);
}

TRestartDuplicates RemoveRestartDuplicates(TScanList& scanList, QStringList& log, bool testMode)
{
    TRestartDuplicates result;
    SortByWorkingOrder(scanList);

    // A restart shows as a position that does not advance within one rack.
    for (qsizetype i = 1; i < scanList.size() && !result.restartFound; ++i) {
        const TScanSample& before = scanList[i - 1];
        const TScanSample& s = scanList[i];
        result.restartFound = s.milkingUnit == before.milkingUnit && s.rack == before.rack
            && s.position <= before.position;
    }
    // Without a restart the counts stay untouched, but the list has been put in working order.
    if (!result.restartFound)
        return result;

    // From the end backwards: p is the latest sample of the place being looked at; every earlier
    // sample of the same place is a vial the restart made obsolete.
    QStringList found;
    qsizetype p = scanList.size() - 1;
    // Places A, A, B at indexes 0 to 2: p starts at 2, and q = 1 is another place, so p becomes 1.
    // Then q = 0 matches and is removed, and p drops to 0, where the later A now stands. Going
    // backwards, a removal does not shift the samples still to be visited.
    for (qsizetype q = p - 1; q >= 0; --q) {
        if (!SamePlace(scanList[q], scanList[p])) {
            p = q;
            continue;
        }
        found.append(SampleLine(scanList[q]));
        const QString cow = scanList[q].cowNumber;
        // Runs before the removal, so the sample about to go is lowered and logged too. The counts
        // start from what the list came with, so they should have been set beforehand.
        for (TScanSample& s : scanList) {
            if (s.cowNumber != cow)
                continue;
            --s.sampleCount;
            if (testMode)
                log.append(CountLine(s));
        }
        scanList.removeAt(q);
        --p; // the reference sample moved up by one
    }
    // The lines were gathered from the end; reversed, they stand in working order.
    std::reverse(found.begin(), found.end());
    result.erasedLines = found;
    if (testMode) {
        for (const TScanSample& s : std::as_const(scanList))
            result.erasedLines.append(CountLine(s));
    }

    if (!result.erasedLines.isEmpty()) {
        TTextWindowContent content;
        content.caption = QStringLiteral("Dubbelprov som tagits bort efter omstartad provning");
        content.saveFileName = QStringLiteral("Borttagna prov");
        content.lines = log;
        content.erasedLines = result.erasedLines;
        content.erasedShown = true;
        TUserPort::Current().ShowTextWindow(content);
    }

    // The recount replaces the counts lowered one by one above, and the last sort restores working
    // order after the cow order.
    SortByCow(scanList);
    CountSamplesPerCow(scanList);
    SortByWorkingOrder(scanList);
    return result;
}

bool CheckPositions(const TScanList& scanList, QStringList& log)
{
    bool serious = false;
    for (const TScanSample& s : scanList) {
        if (s.position >= 1 && s.position <= kRackPositions)
            continue;
        // "Enhet: %5u Kassett: %1u Position: %2u ..."
        const QString place = u"Enhet: "_s + Unsigned(s.milkingUnit, 5) + u" Kassett: "_s + Unsigned(s.rack, 1)
            + u" Position: "_s + Unsigned(s.position, 2);
        // A negative position is printed as a large unsigned number, so it shares the "greater
        // than 60" text.
        log.append(place
                   + (s.position == 0 ? u" är inte en giltig position i kassett (1-60)"_s
                                      : u" är större än max position i kassett (60)"_s));
        serious = true;
    }
    return serious;
}

void ReportMissingAverages(const TScanList& scanList, QStringList& log, bool sevenDayMode)
{
    const QString missing = sevenDayMode ? u" saknar medelavkastning 7 dygn"_s
                                         : u" saknar beräknad 24 tim avkastning"_s;
    // Keyed by cow number: a cow is named if at least one of her samples lacks an average, even
    // when others have one.
    QSet<QString> reported;
    for (const TScanSample& s : scanList) {
        if (s.average != 0 || reported.contains(s.cowNumber))
            continue;
        reported.insert(s.cowNumber);
        log.append(u"Ko: "_s + Right(s.cowNumber, 4) + missing); // "Ko: %4s ..."
    }
}

TRackList BuildRackList(const TScanList& scanList)
{
    TRackList racks;
    std::optional<TRackId> previous;
    for (const TScanSample& s : scanList) {
        const TRackId rack{s.milkingUnit, s.rack};
        // Compares with the preceding sample alone, so the list must be in working order, or a
        // rack could appear twice. The first sample differs from the still empty previous and
        // begins a rack.
        if (previous == rack)
            continue;
        previous = rack;
        if (rack.rack > 0)
            racks.append(rack);
    }
    return racks;
}

TSampleCap CapSamplesPerCow(TScanList& scanList)
{
    TSampleCap cap;
    SortByCow(scanList);
    // Each round handles one cow: first to end spans her samples, and the next round starts at
    // end.
    for (qsizetype first = 0; first < scanList.size();) {
        qsizetype end = first;
        while (end < scanList.size() && scanList[end].cowNumber == scanList[first].cowNumber)
            ++end;
        // With 102 samples every one gets the count 99, and those at offsets 99, 100 and 101 are
        // flagged. Cows with 99 or fewer keep the count and flag they came with.
        if (end - first > kMaxSamplesPerCow) {
            for (qsizetype i = first; i < end; ++i) {
                scanList[i].sampleCount = kMaxSamplesPerCow;
                scanList[i].tooMany = i - first >= kMaxSamplesPerCow;
            }
        }
        first = end;
    }
    // Each sample goes into one of the two totals, so together they equal the length of the list.
    for (const TScanSample& s : std::as_const(scanList))
        ++(s.tooMany ? cap.tooMany : cap.withinLimit);
    SortByWorkingOrder(scanList);
    return cap;
}
