/*
 * Converts dates, times and numbers to and from text using one process-wide settings object. The
 * first access fills that object from the environment; after that Set and ResetFromEnvironment
 * replace its contents, and the formatting and parsing methods consult it at the time of the call.
 * A change therefore affects later conversions at once, and text written under one setting may not
 * parse under another. Parsing splits on the configured separators and leaves range checks to
 * QDate and QTime.
 */
#include "platform/locale_formats.h"

#include <QLocale>

namespace {

TLocaleFormatSettings FromEnvironment()
{
    if (qEnvironmentVariable("DRAVIK_LOCALE").compare(QLatin1String("system"), Qt::CaseInsensitive) != 0)
        return TLocaleFormats::Swedish();
    // The settings start with the Swedish defaults, so a system format in which no separator is
    // found keeps "-" or ":".
    const QLocale locale = QLocale::system();
    TLocaleFormatSettings s;
    s.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.longTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // The separators are the first characters of the formats that are neither letters nor digits.
    for (QChar c : s.shortDateFormat) {
        // The apostrophe is skipped because it encloses literal text in Qt formats. "dd/MM/yyyy"
        // gives "/".
        if (!c.isLetterOrNumber() && c != QLatin1Char('\'')) {
            s.dateSeparator = c;
            break;
        }
    }
    // The system's long time format serves only to find the separator; the format itself is
    // rebuilt below with 24-hour fields.
    for (QChar c : s.longTimeFormat) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('\'')) {
            s.timeSeparator = c;
            break;
        }
    }
    // Keep the long time format to hours, minutes and seconds (no time zone names).
    s.longTimeFormat = QStringLiteral("HH") + s.timeSeparator + QStringLiteral("mm") + s.timeSeparator
        + QStringLiteral("ss");
    const QString decimal = locale.decimalPoint();
    s.decimalSeparator = decimal.isEmpty() ? QLatin1Char('.') : decimal.front();
    return s;
}

TLocaleFormatSettings& CurrentSettings()
{
    // Initialised on first use, so a later change of the environment variable has no effect until
    // ResetFromEnvironment.
    static TLocaleFormatSettings settings = FromEnvironment();
    return settings;
}

// Order of year, month and day in the short date format: a permutation of "ymd".
QString PartOrder(const QString& format)
{
    // Only the first occurrence of a letter counts: "dd/MM/yyyy" gives "dmy". Falling back to
    // "ymd" guarantees three characters, which ParseDate relies on when it indexes the result.
    QString order;
    for (QChar c : format) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('y') || l == QLatin1Char('m') || l == QLatin1Char('d')) && !order.contains(l))
            order += l;
    }
    return order.size() == 3 ? order : QStringLiteral("ymd");
}

bool ToNumber(const QString& text, int* value)
{
    const QString t = text.trimmed();
    // Four digits are enough for a year and keep toInt from overflowing. Signs are rejected below,
    // and on failure the caller's value stays untouched.
    if (t.isEmpty() || t.size() > 4)
        return false;
    for (QChar c : t) {
        if (!c.isDigit())
            return false;
    }
    *value = t.toInt();
    return true;
}

} // namespace

const TLocaleFormatSettings& TLocaleFormats::Current()
{
    return CurrentSettings();
}

void TLocaleFormats::Set(const TLocaleFormatSettings& settings)
{
    CurrentSettings() = settings;
}

TLocaleFormatSettings TLocaleFormats::Swedish()
{
    return TLocaleFormatSettings{};
}

void TLocaleFormats::ResetFromEnvironment()
{
    CurrentSettings() = FromEnvironment();
}

QString TLocaleFormats::FormatDate(const QDate& date)
{
    return date.isValid() ? date.toString(Current().shortDateFormat) : QString();
}

QString TLocaleFormats::FormatTime(const QTime& time)
{
    return time.isValid() ? time.toString(Current().longTimeFormat) : QString();
}

QString TLocaleFormats::FormatDateTime(const QDate& date, const QTime& time)
{
    return FormatDate(date) + QLatin1Char(' ') + FormatTime(time);
}

QDate TLocaleFormats::ParseDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(Current().dateSeparator);
    if (parts.size() != 3)
        return {};
    // The format decides only the order of the parts, not their width: under "yyyy-MM-dd" the text
    // "24-3-7" reads as 7 March 2024.
    const QString order = PartOrder(Current().shortDateFormat);
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        if (!ToNumber(parts[i], &v))
            return {};
        const QChar which = order[i];
        if (which == QLatin1Char('y')) {
            // The typed length decides, not the value: "49" becomes 2049 and "50" becomes 1950,
            // while "0049" stays year 49.
            if (parts[i].trimmed().size() <= 2)
                v += v < 50 ? 2000 : 1900;
            y = v;
        } else if (which == QLatin1Char('m')) {
            m = v;
        } else {
            d = v;
        }
    }
    // An impossible date such as 30 February comes out as an invalid QDate.
    return QDate(y, m, d);
}

QTime TLocaleFormats::ParseTime(const QString& text)
{
    const QString t = text.trimmed();
    QString main = t;
    int ms = 0;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        main = t.left(dot);
        const QString frac = t.mid(dot + 1);
        if (frac.isEmpty() || frac.size() > 3)
            return {};
        int v = 0;
        if (!ToNumber(frac, &v))
            return {};
        // Scales the fraction to milliseconds by its length: ".5" is 500, ".25" is 250 and ".125"
        // is 125.
        ms = v * (frac.size() == 1 ? 100 : frac.size() == 2 ? 10 : 1);
    }
    const QStringList parts = main.split(Current().timeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int h = 0, m = 0, s = 0;
    if (!ToNumber(parts[0], &h) || !ToNumber(parts[1], &m))
        return {};
    if (parts.size() == 3 && !ToNumber(parts[2], &s))
        return {};
    // ToNumber lets four digits through, so the two-digit limit for time parts is enforced here.
    if (parts[0].trimmed().size() > 2 || parts[1].trimmed().size() > 2
        || (parts.size() == 3 && parts[2].trimmed().size() > 2))
        return {};
    return QTime(h, m, s, ms);
}

bool TLocaleFormats::ParseDateTime(const QString& text, QDate* date, QTime* time)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QDate d = ParseDate(blank < 0 ? t : t.left(blank));
    if (!d.isValid())
        return false;
    // A date without a time means midnight. The outputs are assigned only after both parts have
    // parsed, so a failure leaves them unchanged.
    QTime tm(0, 0);
    if (blank >= 0) {
        tm = ParseTime(t.mid(blank + 1));
        if (!tm.isValid())
            return false;
    }
    *date = d;
    *time = tm;
    return true;
}

QString TLocaleFormats::FormatFloat(double value, int decimals)
{
    // QString::number writes a point and no group separators, so one replacement is enough: 1234.5
    // with two decimals becomes "1234,50".
    QString text = QString::number(value, 'f', decimals);
    if (Current().decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), Current().decimalSeparator);
    return text;
}

bool TLocaleFormats::ParseFloat(const QString& text, double* value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (Current().decimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(Current().decimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}
