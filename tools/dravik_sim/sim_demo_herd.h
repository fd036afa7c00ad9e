#pragma once

// The simulator's demo herd, dated from the simulator's day: the cow-recording data of the SOAP
// service and the departures, dry-offs and milkings of the web API are made from the same cows.

struct TDemoCow
{
    int cow;
    int calvedDaysAgo;
    int lactation;
    const char* avkast; // KDAVKAST
    int driedDaysAgo;   // 0: no drying-off date
    const char* divmas; // KDDIVMAS
    const char* div2;   // KDDIV2
    int kdhkat;
    int departedDaysAgo; // 0: still in the herd
    bool milked;         // milked by the robots now (since its calving)
};

// One cow of each reconciliation category 2-8 on the simulator's day, and two the check leaves
// out (a departed cow and one of a category not checked).
inline constexpr TDemoCow kDemoHerd[] = {
    {1, 10, 1, "05", 0, "1", "  ", 1, 0, true},    // newly calved heifer
    {2, 20, 3, "01", 80, "2", "1 ", 1, 0, true},   // newly calved cow
    {3, 200, 2, "01", 0, "1", "  ", 1, 0, true},   // other lactating cow
    {4, 300, 2, "01", 30, "1", "  ", 1, 0, false}, // dried off
    {5, 250, 4, "03", 0, "2", "2 ", 1, 0, false},  // dried off without a drying-off date
    {6, 1, 2, "01", 0, "1", "  ", 1, 0, true},     // calved too recently to be test-milked
    {7, 400, 5, "01", 0, "4", "  ", 1, 0, false},  // nurse cow
    {8, 150, 2, "01", 0, "1", "  ", 1, 20, false}, // departed
    {9, 150, 2, "01", 0, "1", "  ", 2, 0, true},   // a category the check leaves out
};
