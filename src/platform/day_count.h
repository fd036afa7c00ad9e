#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <cmath>

// The desktop-database convention for dates and times where a number is needed: days counted from
// 1899-12-30, the time of day as the fraction. 0 means "no date". Wall-clock values: no time zone.
namespace DayCount {

inline const QDate& Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// A date that is not set counts as day 0 (1899-12-30), where a date is compared or quoted.
inline QDate OrDayZero(const QDate& date)
{
    return date.isValid() ? date : Epoch();
}

// Day 0 and the days before it are no date: the day count cannot tell 1899-12-30 from "none".
inline QDate DateOrNone(const QDate& date)
{
    return date.isValid() && date > Epoch() ? date : QDate();
}

inline double FromDate(const QDate& date)
{
    return date.isValid() ? static_cast<double>(Epoch().daysTo(date)) : 0.0;
}

inline double FromTime(const QTime& time)
{
    return time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
}

inline QTime ToTime(double days)
{
    const double fraction = days - std::floor(days);
    const qint64 ms = std::llround(fraction * 86400000.0) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

inline double FromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    return FromDate(dt.date()) + FromTime(dt.time());
}

// Invalid for 0 (no date). The time is rounded to the millisecond first, so that a value a hair
// below midnight (45382.99999999 after adding hours as fractions) is midnight of the next day.
inline QDateTime ToDateTime(double days)
{
    if (days == 0.0)
        return {};
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86400000.0);
    QDate date = Epoch().addDays(static_cast<qint64>(whole));
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

// Invalid QDate for 0 (no date); the day of ToDateTime, so both agree about values near midnight.
inline QDate ToDate(double days)
{
    if (days == 0.0)
        return {};
    const double whole = std::floor(days);
    qint64 day = static_cast<qint64>(whole);
    if (std::llround((days - whole) * 86400000.0) >= 86400000)
        ++day;
    return Epoch().addDays(day);
}

} // namespace DayCount
