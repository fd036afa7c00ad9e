#pragma once

#include <functional>

class TTestMilking;
class TYieldCalculation;

// What follows a build that produced rows.
struct TListBuildSaves
{
    // SaveHeaderSettings with the test-milking keys: done by whoever holds the header (the main
    // window's counterpart); nothing when empty.
    std::function<void()> saveHeaderSettings;
    // SaveMilkingList and SaveBcsData, so that the built list survives a restart.
    bool saveFiles = true;
};

// Fills the milking list (cdsData) from the fetched data, after the rows already in it (cows and
// tank samples typed in before the fetch, which keep their LastIds): in an ordinary test milking
// one row per vial of the scan list; in a test milking without analysis (and whenever there is no
// scan list or it is empty) one row per cow from the imported milkings, with its latest 7-day
// average of the period or its 24-hour yield at its last milking with milk on the test date. Then
// the dry-offs up to the test date mark listed cows without yield (or, in an ordinary test,
// without a read barcode) as dry and add the dry cows that have not left the herd. The test
// period, the header values and (in 24-hour mode) cdsMilkings come from `yields`. The list ends
// ordered by LastId; true when it has rows, and then it is saved.
bool BuildMilkingList(TTestMilking& milking, TYieldCalculation& yields, const TListBuildSaves& saves = {});

// Undoes the rows of the latest build from the scan list: the imported rows from its first row's
// LastId on (the scan rows and the dry cows appended after them) are deleted; rows entered earlier
// and the rows typed in or added by the cow-recording check after the build stay.
void RemoveScanRows(TTestMilking& milking);
