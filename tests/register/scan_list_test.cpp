/*
 * Exercises the list functions on small hand-made scan lists: counting samples per cow, removing
 * the older vials of a position after a restart, sorting by cow and turning running sample numbers
 * into rack positions. CountSamplesPerCow has to run before RemoveRestartDuplicates, which lowers
 * the counts it finds and leaves the list in unit, rack and position order. The removal also shows
 * a text window when it finds something, so the scripted port must exist before the call.
 */
#include "platform/locale_formats.h"
#include "register/scan_list.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sets only what identifies a vial. The sample count keeps its default until CountSamplesPerCow
// fills it in.
TScanSample Sample(const char* cow, const char* date, const char* time, int unit, int rack, int position)
{
    TScanSample s;
    s.cowNumber = QString::fromLatin1(cow);
    s.date = QString::fromLatin1(date);
    s.startTime = QString::fromLatin1(time);
    s.milkingUnit = unit;
    s.rack = rack;
    s.position = position;
    return s;
}

QStringList Places(const TScanList& list)
{
    QStringList places;
    for (const TScanSample& s : list)
        places.append(u"%1/%2/%3 %4 %5 n=%6"_s.arg(s.milkingUnit)
                          .arg(s.rack)
                          .arg(s.position)
                          .arg(s.cowNumber, s.date)
                          .arg(s.sampleCount));
    return places;
}

} // namespace

// Position 2 was filled twice: by cow 12 on the 14th at 06:10 and by cow 15 on the 15th at 05:00.
// The date is compared before the time, so the earlier hour on the later day wins, and the count
// of cow 12 drops from 2 to 1.
TEST(RestartDuplicates, OnlyTheLatestVialOfAPositionStays)
{
    TScriptedUserPort port;
    TScanList list = {
        Sample("20", "2024-03-15", "07:00:00", 1, 2, 3),
        Sample("15", "2024-03-15", "05:00:00", 1, 2, 2),
        Sample("12", "2024-03-15", "06:00:00", 1, 2, 1),
        Sample("12", "2024-03-14", "06:10:00", 1, 2, 2),
    };
    CountSamplesPerCow(list);
    // A line from an earlier step, to show that the caller's log is passed on to the window
    // unchanged.
    QStringList log = {u"Ko:   7 saknar beräknad 24 tim avkastning"_s};

    const TRestartDuplicates r = RemoveRestartDuplicates(list, log, false);

    EXPECT_TRUE(r.restartFound);
    const QStringList removed = {u"Löpnr:  12 Datum:2024-03-14 Tid:06:10:00 Enhet:    1 Kassett:2 Position: 2"_s};
    EXPECT_EQ(r.erasedLines, removed);
    EXPECT_EQ(Places(list),
              (QStringList{u"1/2/1 12 2024-03-15 n=1"_s, u"1/2/2 15 2024-03-15 n=1"_s, u"1/2/3 20 2024-03-15 n=1"_s}));
    EXPECT_EQ(log.size(), 1); // counts are listed only in test mode

    ASSERT_EQ(port.TextWindows().size(), 1);
    const TTextWindowContent& w = port.TextWindows().front();
    EXPECT_EQ(w.caption, u"Dubbelprov som tagits bort efter omstartad provning"_s);
    EXPECT_EQ(w.saveFileName, u"Borttagna prov"_s);
    EXPECT_TRUE(w.erasedShown);
    EXPECT_EQ(w.erasedLines, removed);
    EXPECT_EQ(w.lines, log);
}

TEST(RestartDuplicates, ThreeSamplingsOfOnePositionInTestMode)
{
    TScriptedUserPort port;
    TScanList list = {
        Sample("5", "2024-03-15", "09:00:00", 3, 1, 8),
        Sample("5", "2024-03-15", "08:00:00", 3, 1, 7),
        Sample("6", "2024-03-14", "08:00:00", 3, 1, 7),
        Sample("5", "2024-03-13", "08:00:00", 3, 1, 7),
    };
    // Gives cow 5 a count of 3 and cow 6 a count of 1, which the two removals bring down to 2 and
    // 0.
    CountSamplesPerCow(list);
    QStringList log;

    const TRestartDuplicates r = RemoveRestartDuplicates(list, log, true);

    // The two earlier vials, in ascending order; then the counts of the samples that remain.
    EXPECT_EQ(r.erasedLines,
              (QStringList{
                  u"Löpnr:   5 Datum:2024-03-13 Tid:08:00:00 Enhet:    3 Kassett:1 Position: 7"_s,
                  u"Löpnr:   6 Datum:2024-03-14 Tid:08:00:00 Enhet:    3 Kassett:1 Position: 7"_s,
                  u"Löpnr:   5 Mjölkningar:2"_s,
                  u"Löpnr:   5 Mjölkningar:2"_s,
              }));
    // Each removal lists the lowered count of every sample of its cow.
    EXPECT_EQ(log,
              (QStringList{u"Löpnr:   6 Mjölkningar:0"_s, u"Löpnr:   5 Mjölkningar:2"_s, u"Löpnr:   5 Mjölkningar:2"_s,
                           u"Löpnr:   5 Mjölkningar:2"_s}));
    EXPECT_EQ(Places(list), (QStringList{u"3/1/7 5 2024-03-15 n=2"_s, u"3/1/8 5 2024-03-15 n=2"_s}));
    ASSERT_EQ(port.TextWindows().size(), 1);
    EXPECT_EQ(port.TextWindows().front().lines, log);
}

TEST(RestartDuplicates, AdvancingPositionsChangeNothing)
{
    TScriptedUserPort port;
    TScanList list = {
        Sample("9", "2024-03-15", "06:00:00", 2, 1, 1),
        Sample("8", "2024-03-15", "06:00:00", 1, 2, 1),
        Sample("7", "2024-03-15", "07:00:00", 1, 1, 2),
        Sample("7", "2024-03-15", "06:00:00", 1, 1, 1),
    };
    CountSamplesPerCow(list);
    QStringList log;
    // The log stays empty even in test mode, because counts are listed only when a restart was
    // found. The list is sorted all the same.
    const TRestartDuplicates r = RemoveRestartDuplicates(list, log, true);
    EXPECT_FALSE(r.restartFound);
    EXPECT_TRUE(r.erasedLines.isEmpty());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(port.TextWindows().isEmpty());
    EXPECT_EQ(Places(list),
              (QStringList{u"1/1/1 7 2024-03-15 n=2"_s, u"1/1/2 7 2024-03-15 n=2"_s, u"1/2/1 8 2024-03-15 n=1"_s,
                           u"2/1/1 9 2024-03-15 n=1"_s}));
}

TEST(RestartDuplicates, DatesAndTimesAreComparedAsValues)
{
    // A locale whose date text does not sort like the date: 15 March comes before 14 April.
    struct TLocaleGuard
    {
        // Restoring in the destructor puts the Swedish formats back however the test ends, which
        // later tests rely on.
        ~TLocaleGuard() { TLocaleFormats::Set(TLocaleFormats::Swedish()); }
    } guard;
    TLocaleFormatSettings german = TLocaleFormats::Swedish();
    german.shortDateFormat = u"dd.MM.yyyy"_s;
    german.dateSeparator = u'.';
    TLocaleFormats::Set(german);

    TScriptedUserPort port;
    // Compared as text, "15.03.2024" would be later than "14.04.2024" and "9:05:00" later than
    // "10:00:00". Compared as values, cow 2 and cow 3 have the older vials and are the ones
    // removed.
    TScanList list = {
        Sample("1", "14.04.2024", "06:00:00", 12345, 12, 60),
        Sample("2", "15.03.2024", "06:00:00", 12345, 12, 60),
        Sample("3", "14.04.2024", "9:05:00", 12345, 12, 59),
        Sample("4", "14.04.2024", "10:00:00", 12345, 12, 59),
    };
    CountSamplesPerCow(list);
    QStringList log;
    const TRestartDuplicates r = RemoveRestartDuplicates(list, log, false);
    // The short time is padded to eight characters, so the columns after it stay aligned.
    EXPECT_EQ(r.erasedLines,
              (QStringList{u"Löpnr:   3 Datum:14.04.2024 Tid:9:05:00  Enhet:12345 Kassett:12 Position:59"_s,
                           u"Löpnr:   2 Datum:15.03.2024 Tid:06:00:00 Enhet:12345 Kassett:12 Position:60"_s}));
    EXPECT_EQ(Places(list), (QStringList{u"12345/12/59 4 14.04.2024 n=1"_s, u"12345/12/60 1 14.04.2024 n=1"_s}));
}

TEST(ScanListOrder, CowOrderComparesTheNumberAsText)
{
    TScanList list = {Sample("9", "", "", 1, 1, 1), Sample("10", "", "", 2, 1, 1), Sample("10", "", "", 1, 3, 1)};
    SortByCow(list);
    // As text "10" sorts before "9". For the same cow the unit decides before the rack, so 1/3/1
    // precedes 2/1/1. The counts are 0 because nothing has counted the samples here.
    EXPECT_EQ(Places(list), (QStringList{u"1/3/1 10  n=0"_s, u"2/1/1 10  n=0"_s, u"1/1/1 9  n=0"_s}));
}

TEST(RackPosition, SampleNumbersThatCountOnAcrossRacks)
{
    struct TCase
    {
        int rack;
        int sampleNumber;
        int position;
    };
    // Rack r owns the numbers from (r - 1) * 60 + 1 to r * 60, and within that range the position
    // is the number minus (r - 1) * 60: 121 in rack 3 gives 121 - 120 = 1. Any other number is
    // returned unchanged.
    const TCase cases[] = {
        {2, 75, 15},   // 61..120 belong to rack 2
        {1, 75, 75},   // not rack 1's number: kept, and refused later as beyond 60
        {2, 120, 60},  // the last of rack 2
        {3, 120, 120}, // rack 2's number in rack 3: kept
        {5, 12, 12},   // up to 60 the number is the position in any rack
        {3, 121, 1},   {1, 60, 60},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RackPosition(c.rack, c.sampleNumber), c.position) << "rack " << c.rack << " n " << c.sampleNumber;
}
