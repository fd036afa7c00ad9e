#include "foundation/fetch_dates.h"

namespace FetchDates {

QDate DaysBackStart(const QDate& testDate, int daysBack)
{
    return testDate.addDays(-daysBack);
}

QDate FirstMilkingDate(const QDate& testDate, int milkTestDays, bool import7DaysAverage)
{
    const int days = milkTestDays < 0 || milkTestDays > 15 ? 5 : milkTestDays;
    // Without the management system's 7-day averages the yields are computed from the milkings,
    // which needs five more days of them.
    return testDate.addDays(1 - days - (import7DaysAverage ? 0 : 5));
}

} // namespace FetchDates
