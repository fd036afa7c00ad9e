#pragma once

// The date ranges a fetch of event data asks the management system or the web API for, from the
// test date and the days back of the fetch dialog.

#include <QDate>

namespace FetchDates {

// The start of the days-back range: the test date minus the days back.
QDate DaysBackStart(const QDate& testDate, int daysBack);
// The first day of the milkings: test date + 1 - m, and 5 days earlier when the yields are computed
// from the milkings (no 7-day averages are imported). m is "MilkTestDays", taken as 5 when it lies
// outside 0-15.
QDate FirstMilkingDate(const QDate& testDate, int milkTestDays, bool import7DaysAverage);

} // namespace FetchDates
