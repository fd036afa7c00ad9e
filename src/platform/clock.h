#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "today" and "now". Values are wall-clock readings as the farm's clock shows
// them, carried as QDateTime labelled Qt::UTC so that no time-zone or daylight-saving rule ever
// shifts them in arithmetic. Tests fix the clock so that nothing depends on the real date.
class TClock
{
public:
    static QDate Today();
    static QDateTime Now();

    // From now on Now() returns `now` (its date and time as given, labelled UTC) and Today() its
    // date, until Reset().
    static void SetFixed(const QDateTime& now);
    // Fixes the clock at noon of `today`.
    static void SetFixed(const QDate& today);
    // Back to the wall clock.
    static void Reset();
};
