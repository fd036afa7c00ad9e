#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Display formats of fields, written the way a desktop database writes them.
namespace DisplayFormat {

// A number with a numeric format: '0' is a digit that is always shown, '#' a digit shown only when
// significant, '.' the decimal point (shown as the locale's decimal separator); other characters,
// and text in single or double quotes, are copied. Only the first section of a format with ';' is
// used; there is no digit grouping. Rounds halves away from zero on the number's 15-digit decimal
// form, as desktop databases do: "#0.0" gives 12.25 → "12,3", 0.15 → "0,2", -0.04 → "0,0".
QString FormatFloat(const QString& format, double value);

// A date and time with a date-time format (letter case ignored): yyyy, yy; m, mm (month, or
// minutes right after h/hh); mmm, mmmm (Swedish month names); d, dd; h, hh; n, nn (minutes);
// s, ss; z, zzz (milliseconds); '/' the locale's date separator, ':' its time separator; text in
// single or double quotes is copied, any other character too. "nn:ss" gives the minutes and
// seconds of a time.
QString FormatDateTime(const QString& format, const QDate& date, const QTime& time);

} // namespace DisplayFormat
