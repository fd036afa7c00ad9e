#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The scan list of an ordinary test milking: one record per sample vial that a milking robot
// filled, with the milking unit, the rack ("kassett", 60 positions) and the position of the vial.
// It lives in memory only and is rebuilt from the imported milkings for every test milking; the
// milking list is later filled from it.

// One sampled milking: one vial in one rack position. The texts keep the forms the list shows
// (short date, long time) and the lengths the records always had (date up to 10, times up to 8,
// info up to 255).
struct TScanSample
{
    QString cowNumber;             // the cow's running number as text -> CowId
    QString date;                  // date of the milking in the short date format -> StartDate
    QString startTime;             // long time format, empty when unreadable -> StartTime
    QString endTime;               // start time plus duration, modulo 24 hours -> EndTime
    QString duration;              // long time format, empty when unreadable -> Duration
    qint32 milkingUnit = 0;        // -> MilkingUnit
    qint32 rack = 0;               // -> Rack
    qint32 position = 0;           // 1..60 -> Position
    double average = 0;            // 24-hour yield or 7-day average, 0 when missing -> AverageYield
    double yield = 0;              // kilograms of this milking -> Yield
    quint8 incompleteMilkings = 0; // in the last 4 days -> MilkingStatus
    qint32 sampleCount = 0;        // samples of this cow in the racks, at most 99 -> Milkings
    qint32 barCode = 0;            // number read from the vial, 0 while unread -> BarCode
    bool empty = false;            // vial marked empty -> Empty (and Code1 20)
    bool reclamed = false;         // always false -> Reclamed
    bool tooMany = false;          // beyond the 99th sample of the cow -> TooManyMilkings
    QString info;                  // formula of the 24-hour yield -> Info
};

using TScanList = QList<TScanSample>;

// One rack of one milking unit, as the rack navigation steps through them.
struct TRackId
{
    qint32 milkingUnit = 0;
    qint32 rack = 0;
    bool operator==(const TRackId& other) const = default;
};

// The distinct (milking unit, rack) pairs of the scan list in scan-list order.
using TRackList = QList<TRackId>;

// Positions in a rack.
constexpr int kRackPositions = 60;

// The position of a vial in its rack from its running sample number n: a number up to 60 is the
// position itself; a number that counts on across racks (61..120 in rack 2, 121..180 in rack 3,
// ...) gives its place in that rack; any other number stays as it is, and the position check
// refuses it as beyond the rack.
int RackPosition(int rack, int sampleNumber);

// Working order: milking unit, rack, position, then date and start time (compared as dates and
// times; an unreadable one comes first). Stable.
void SortByWorkingOrder(TScanList& scanList);
// Cow order: cow number as text, then milking unit, rack, position. Stable.
void SortByCow(TScanList& scanList);
// Gives every sample the number of samples of its cow in the list.
void CountSamplesPerCow(TScanList& scanList);

// What RemoveRestartDuplicates found.
struct TRestartDuplicates
{
    bool restartFound = false;
    // The lines of the removed-samples list, as the text window shows them.
    QStringList erasedLines;
};

// A test milking that was restarted refills rack positions, and only the latest vial of a position
// is valid. When some position of a rack holds more than one sample, the earlier ones (by date and
// start time) are removed from the list and listed, every removal lowering the sample count of the
// cow's samples by one, and the list is shown in the text window ("Dubbelprov som tagits bort
// efter omstartad provning"). In test mode the counts are listed as well: after each removal into
// `log` (the lines of the log window), and for every remaining sample at the end of the list.
// Afterwards the samples are counted anew per cow and the list is in working order.
TRestartDuplicates RemoveRestartDuplicates(TScanList& scanList, QStringList& log, bool testMode);

// A sample as the log windows name it: "Löpnr:%4s Datum:%-10s Tid:%-8s Enhet:%5u Kassett:%1u Position:%2u".
QString SampleLine(const TScanSample& s);

// Adds a log line for every sample whose position lies outside the rack (1..60); true when there
// was one, which is a serious error: the racks cannot be shown and read.
bool CheckPositions(const TScanList& scanList, QStringList& log);

// Adds a log line for every cow whose sample has no average (exactly 0), once per cow, at its
// first such sample in the list's order.
void ReportMissingAverages(const TScanList& scanList, QStringList& log, bool sevenDayMode);

// The racks of the list in its order: every change to another (milking unit, rack) with a rack
// number above 0.
TRackList BuildRackList(const TScanList& scanList);

// What CapSamplesPerCow flagged.
struct TSampleCap
{
    int tooMany = 0;     // samples beyond the 99th of their cow
    int withinLimit = 0; // the others
};

// The list counts at most 99 samples per cow: of a cow with 100 or more samples, those after the
// 99th in cow order are flagged "too many", and every sample of the cow gets the count 99. The
// list is in working order afterwards.
TSampleCap CapSamplesPerCow(TScanList& scanList);
