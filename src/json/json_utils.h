#pragma once

// Number and date-time texts of the JSON model. Numbers are read and written with "." as the
// decimal separator whatever the user's locale; date-times are ISO 8601 texts.

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace JsonUtils {

// Blanks and control characters (codes up to 32) removed at both ends.
QStringView Trim(QStringView text);

// A number text: an optional sign, digits with an optional ".", an optional exponent ("E" or "e",
// optional sign, digits); blanks around it are ignored. False when the text is no such number or
// lies outside the range of a double.
bool TryTextToNumber(QStringView text, double* value);
// The same; raises EConvertError "'%s' is not a valid floating point value".
double TextToNumber(QStringView text);
// A whole number of 32 bits: optional leading blanks, an optional sign and digits. Raises
// EConvertError "'%s' is not a valid integer value".
int TextToInteger(QStringView text);
// A number truncated toward zero; raises EConvertError when it does not fit 32 bits.
int TruncToInteger(double value);

// The general format: up to 15 significant digits, fixed notation when the number has at most 15
// digits before the point and is at least 0.00001 in size, else "E" notation ("1E20", "1.5E-7").
QString NumberToText(double value);

// An ISO 8601 date-time "2024-01-31T06:05:04", optionally followed by a fraction of one to seven
// digits (".1" … ".1234567") and a time-zone designator ("Z", "+01:00", "-05:30"); every field
// made of digits.
bool IsDateTimeText(QStringView text);
// The date-time of such a text, composed from its fields as written: the clock time the service
// wrote, labelled UTC, whatever designator followed it (no time-zone conversion; the fraction's
// first three digits are the milliseconds). Raises EConvertError for fields that make no date or
// time (month 13, 30 February, hour 24). Callers check the shape first.
QDateTime TextToDateTime(QStringView text);

} // namespace JsonUtils
