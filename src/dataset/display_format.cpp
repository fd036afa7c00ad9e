/*
 * Turns numbers, dates and times into text by a format string. For a number the format is first
 * broken down into prefix, suffix and digit counts; then the value is written as 15 decimal
 * digits, which are rounded, split at the point and padded as text, so that binary fractions do
 * not disturb the rounding. Dates and times are written in one pass over the format, where a flag
 * tells minutes from months. Separators come from the current TLocaleFormats, while month and day
 * names are Swedish whatever the locale.
 */
#include "dataset/display_format.h"

#include "platform/locale_formats.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace DisplayFormat {

namespace {

// The parts of a numeric format. "0.0#" gives intZeros 1 (fewest digits before the point), decMax
// 2 (most decimals) and decZeros 1 (decimals kept even when zero).
struct TNumberPattern
{
    QString prefix;
    QString suffix;
    int intZeros = 0;
    int decZeros = 0;
    int decMax = 0;
    bool point = false;
};

// Literals go to the prefix until a digit sign or the point is seen and to the suffix from then
// on, so a literal between digit signs is shown after the number: "0-0" shows 12 as "12-".
TNumberPattern ParseNumberPattern(const QString& format)
{
    TNumberPattern p;
    bool seenDigit = false;
    bool afterPoint = false;
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // Inside quotes ';', '0' and '#' are plain text too. A quote that is not closed makes the
        // rest of the format literal.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? p.suffix : p.prefix) += c;
            continue;
        }
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (afterPoint) {
                ++p.decMax;
                // The last '0' decides: "0.#0" gives decZeros 2, as the place before a required
                // digit has to be shown too.
                if (c == QLatin1Char('0'))
                    p.decZeros = p.decMax;
            } else if (c == QLatin1Char('0')) {
                ++p.intZeros;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            // The point ends the prefix even when no digit sign came before it. A second point no
            // longer gets here and is copied as a literal.
            afterPoint = true;
            p.point = true;
            seenDigit = true;
        } else if (c == QLatin1Char(',') && seenDigit && !afterPoint) {
            // grouping is not used
        } else {
            (seenDigit ? p.suffix : p.prefix) += c;
        }
    }
    return p;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const TNumberPattern p = ParseNumberPattern(format);

    // The 15 significant digits of the value and the position of the decimal point in them.
    char buf[64];
    // The sign is left out here and put back at the end, once it is known whether anything but
    // zeros is shown.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    QString mantissa;
    int exponent = 0;
    {
        const QString text = QString::fromLatin1(buf);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        mantissa = text.left(e).remove(QLatin1Char('.'));
        exponent = text.mid(e + 1).toInt();
    }
    QString digits;
    // The number of digits that stand before the decimal point: 12.25 has the digits 1225... and
    // pointPos 2, 0.04 has 04... and pointPos 0, and 1e20 gets six zeros appended to reach
    // pointPos 21.
    int pointPos;
    if (value == 0.0) {
        digits = QStringLiteral("0");
        pointPos = 1;
    } else if (exponent + 1 <= 0) {
        digits = QString(-(exponent + 1), QLatin1Char('0')) + mantissa;
        pointPos = 0;
    } else {
        digits = mantissa;
        pointPos = exponent + 1;
        if (digits.size() < pointPos)
            digits += QString(pointPos - digits.size(), QLatin1Char('0'));
    }

    // Round half away from zero at the last decimal shown.
    const int cut = pointPos + p.decMax;
    // cut is the index of the first digit dropped. 12.25 with one decimal has cut 3; the digit
    // there is 5, so 122 becomes 123.
    if (cut < digits.size()) {
        const bool up = cut >= 0 && digits[cut] >= QLatin1Char('5');
        digits.truncate(std::max(cut, 0));
        if (up) {
            int i = static_cast<int>(digits.size()) - 1;
            while (i >= 0 && digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                // The kept digits were all nines, or none were kept, so the number grows by one
                // place: 9.96 with one decimal goes from 99 over 00 to 100 with pointPos 2, and
                // 0.6 without decimals becomes 1.
                digits.prepend(QLatin1Char('1'));
                ++pointPos;
            }
        }
    }
    QString intPart = digits.left(std::max(pointPos, 0));
    QString fracPart = digits.mid(std::max(pointPos, 0));
    if (fracPart.size() < p.decMax)
        fracPart += QString(p.decMax - fracPart.size(), QLatin1Char('0'));
    // With "0.0#" the decimals of 1.5 are 50 at this point and are cut back to 5.
    while (fracPart.size() > p.decZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Leading zeros are taken off first and put back by intZeros alone, so "#" shows no digit for
    // 0 and "000" shows 7 as 007.
    while (!intPart.isEmpty() && intPart.front() == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (intPart.size() < p.intZeros)
        intPart.prepend(QString(p.intZeros - intPart.size(), QLatin1Char('0')));

    // Looks at the rounded digits, so that a negative number shown as zero gets no minus sign.
    const bool nonZero = std::any_of(intPart.cbegin(), intPart.cend(), [](QChar c) { return c != QLatin1Char('0'); })
        || std::any_of(fracPart.cbegin(), fracPart.cend(), [](QChar c) { return c != QLatin1Char('0'); });
    QString result = p.prefix;
    if (value < 0 && nonZero)
        result += QLatin1Char('-');
    result += intPart;
    // The separator goes with the decimals: "0.#" shows 3 without one.
    if (!fracPart.isEmpty())
        result += TLocaleFormats::Current().decimalSeparator + fracPart;
    return result + p.suffix;
}

// Each letter branch takes a whole run of the same letter, and the length of the run picks the
// form; a run longer than the longest form counts as that form.
QString FormatDateTime(const QString& format, const QDate& date, const QTime& time)
{
    const QString f = format;
    const qsizetype n = f.size();
    QString out;
    bool lastWasHour = false;
    auto run = [&](qsizetype i, QChar c) {
        qsizetype k = i;
        while (k < n && f[k].toLower() == c)
            ++k;
        return static_cast<int>(k - i);
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QLocale swedish(QLocale::Swedish);
    for (qsizetype i = 0; i < n;) {
        const QChar c = f[i];
        const QChar l = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(c, i + 1);
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (l == QLatin1Char('y')) {
            const int k = run(i, l);
            out += k <= 2 ? two(date.year() % 100) : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += k;
            lastWasHour = false;
        } else if (l == QLatin1Char('m')) {
            const int k = run(i, l);
            // Separators, quoted text and other literals leave lastWasHour set, so the mm in
            // "hh:mm" means minutes. It is cleared afterwards: in "hh:mm mm" the second mm is the
            // month.
            if (lastWasHour && k <= 2)
                out += k == 2 ? two(time.minute()) : QString::number(time.minute());
            else if (k >= 4)
                out += swedish.standaloneMonthName(date.month(), QLocale::LongFormat);
            else if (k == 3)
                out += swedish.standaloneMonthName(date.month(), QLocale::ShortFormat);
            else
                out += k == 2 ? two(date.month()) : QString::number(date.month());
            i += k;
            lastWasHour = false;
        } else if (l == QLatin1Char('d')) {
            const int k = run(i, l);
            if (k >= 4)
                out += swedish.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (k == 3)
                out += swedish.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += k == 2 ? two(date.day()) : QString::number(date.day());
            i += k;
            lastWasHour = false;
        } else if (l == QLatin1Char('h')) {
            const int k = run(i, l);
            out += k >= 2 ? two(time.hour()) : QString::number(time.hour());
            i += k;
            lastWasHour = true;
        } else if (l == QLatin1Char('n')) {
            const int k = run(i, l);
            out += k >= 2 ? two(time.minute()) : QString::number(time.minute());
            i += k;
            lastWasHour = false;
        } else if (l == QLatin1Char('s')) {
            const int k = run(i, l);
            out += k >= 2 ? two(time.second()) : QString::number(time.second());
            i += k;
            lastWasHour = false;
        } else if (l == QLatin1Char('z')) {
            const int k = run(i, l);
            // 5 milliseconds are "005" with zzz but "5" with one or two letters.
            out += k >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(time.msec());
            i += k;
            lastWasHour = false;
        } else if (c == QLatin1Char('/')) {
            out += TLocaleFormats::Current().dateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += TLocaleFormats::Current().timeSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace DisplayFormat
