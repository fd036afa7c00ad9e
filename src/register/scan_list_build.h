#pragma once

#include "register/scan_list.h"

class TTestMilking;
class TYieldCalculation;

// What BuildScanList leaves for its caller: the result, whether the program must end, and what
// the rack view starts from.
struct TScanListBuild
{
    bool ok = false;
    // A sample lay outside its rack: the log "Allvarliga fel" has been shown and the program ends
    // (the window that called the build closes it).
    bool seriousError = false;
    // The rack view starts on the first sample's rack, at its first position.
    TRackId shownRack;
    TSampleCap cap; // the samples beyond the 99th of their cow, and the others
};

// Builds the scan list of an ordinary test milking from the sampled milkings up to the end of the
// test period (cdsImpMlk): one sample per vial with its unit, rack and position, its cow's
// average (7-day average or 24-hour yield, the latest sample's for all samples of a cow) and the
// number of samples of its cow; obsolete vials of a restarted test milking removed; cows without
// an average reported; the racks listed. The test period and, in 24-hour mode, cdsMilkings must
// have been made by `yields` first. Logs and messages go through the user port; the scan list and
// the racks are the test milking's.
TScanListBuild BuildScanList(TTestMilking& milking, TYieldCalculation& yields, bool testMode);
