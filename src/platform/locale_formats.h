#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

// The locale's formats wherever the program formats or parses dates, times and numbers "in the
// locale". Default: Swedish. $DRAVIK_LOCALE=system takes the system locale. Tests fix it with Set().
// Formats use Qt's notation ("yyyy-MM-dd", "HH:mm:ss").
struct TLocaleFormatSettings
{
    QString shortDateFormat = QStringLiteral("yyyy-MM-dd");
    QChar dateSeparator = QLatin1Char('-');
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QChar timeSeparator = QLatin1Char(':');
    QChar decimalSeparator = QLatin1Char(',');
};

class TLocaleFormats
{
public:
    static const TLocaleFormatSettings& Current();
    static void Set(const TLocaleFormatSettings& settings);
    static TLocaleFormatSettings Swedish();
    // Reads $DRAVIK_LOCALE again (Swedish unless it says "system").
    static void ResetFromEnvironment();

    static QString FormatDate(const QDate& date);                        // short date; empty for an invalid date
    static QString FormatTime(const QTime& time);                        // long time
    static QString FormatDateTime(const QDate& date, const QTime& time); // date, blank, time
    // Parses a date in the short format the way the desktop conversions do: the parts in the
    // order of the format, separated by the date separator; a one- or two-digit year is taken as
    // 2000-2049 / 1950-1999. Invalid QDate when the text is no date.
    static QDate ParseDate(const QString& text);
    // "H:mm", "H:mm:ss" with the time separator (optionally ".zzz"); invalid QTime when no time.
    static QTime ParseTime(const QString& text);
    // A date, optionally followed by a blank and a time.
    static bool ParseDateTime(const QString& text, QDate* date, QTime* time);
    // A number with the locale's decimal separator.
    static QString FormatFloat(double value, int decimals);
    static bool ParseFloat(const QString& text, double* value);
};
