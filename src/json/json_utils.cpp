/*
 * Converts the JSON model's number and date-time texts to values and numbers back to text. A
 * number text is first checked character by character against the accepted grammar, and only then
 * handed to the standard parser, so the grammar here decides what passes. Output goes the other
 * way: a number is rounded to 15 significant digits first and laid out in fixed or "E" notation
 * afterwards. Date-times need two calls in order, the shape check and then the conversion, because
 * the conversion reads fields at fixed positions and reports only impossible dates and times. No
 * state is kept between calls.
 */
#include "json/json_utils.h"

#include "foundation/utils.h"

#include <QTimeZone>

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// ASCII digits only: QChar::isDigit would also admit digits of other scripts, which the Latin-1
// conversion in NumberCharacters cannot carry.
bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Digits from position `at`; returns the position after them.
qsizetype SkipDigits(QStringView text, qsizetype at)
{
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at;
}

// The number's characters as ASCII without a leading "+", or empty when the text is no number.
std::string NumberCharacters(QStringView text)
{
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    const qsizetype intStart = at;
    at = SkipDigits(text, at);
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" fail.
    qsizetype digits = at - intStart;
    if (at < text.size() && text[at] == u'.') {
        const qsizetype fracStart = ++at;
        at = SkipDigits(text, at);
        digits += at - fracStart;
    }
    if (digits == 0)
        return {};
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        const qsizetype expStart = at;
        at = SkipDigits(text, at);
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are no numbers.
        if (at == expStart)
            return {};
    }
    if (at != text.size())
        return {};
    std::string ascii = text.toLatin1().toStdString();
    // std::from_chars accepts a leading "-" but no "+". At least one digit was found above, so
    // there is a first character to look at.
    if (ascii.front() == '+')
        ascii.erase(0, 1);
    return ascii;
}

// The fields of a date-time text at their 1-based positions.
int Field(QStringView text, qsizetype position, qsizetype length)
{
    return text.mid(position - 1, length).toInt();
}

bool DigitsAt(QStringView text, qsizetype position, qsizetype length)
{
    // Indexes without a bounds check, so the caller must first make sure the text reaches the
    // field's end.
    for (qsizetype i = position - 1; i < position - 1 + length; ++i) {
        if (!IsDigit(text[i]))
            return false;
    }
    return true;
}

} // namespace

namespace JsonUtils {

QStringView Trim(QStringView text)
{
    // The result is a view into the caller's characters and lives no longer than they do.
    while (!text.isEmpty() && text.front().unicode() <= u' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    return text;
}

bool TryTextToNumber(QStringView text, double* value)
{
    const std::string ascii = NumberCharacters(Trim(text));
    if (ascii.empty())
        return false;
    double number = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
    // A text such as "1E400" has the right form but is out of range; *value is left untouched on
    // every failure.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

double TextToNumber(QStringView text)
{
    double value = 0;
    if (!TryTextToNumber(text, &value))
        throw EConvertError(u"'%1' is not a valid floating point value"_s.arg(text));
    return value;
}

int TextToInteger(QStringView text)
{
    QStringView rest = text;
    while (!rest.isEmpty() && rest.front() == u' ')
        rest = rest.mid(1);
    qsizetype at = (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) ? 1 : 0;
    // Trailing blanks fail here, unlike in TextToNumber, since SkipDigits stops before the end; a
    // lone sign fails the second test.
    bool ok = SkipDigits(rest, at) == rest.size() && rest.size() > at;
    const qlonglong value = ok ? rest.toLongLong(&ok) : 0;
    if (!ok || value < INT_MIN || value > INT_MAX)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(text));
    return static_cast<int>(value);
}

int TruncToInteger(double value)
{
    const double whole = std::trunc(value);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The test comes before the cast because casting an out-of-range double is undefined.
    if (!(whole >= INT_MIN && whole <= INT_MAX))
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(NumberToText(value)));
    return static_cast<int>(whole);
}

QString NumberToText(double value)
{
    // Negative zero also compares equal to 0, so it is written without its sign.
    if (value == 0)
        return u"0"_s;
    if (!std::isfinite(value)) // never parsed; a number of the model is always finite
        throw EConvertError(u"Invalid floating point operation"_s);
    // d.ddddddddddddddE±x: the 15 significant digits and the decimal exponent.
    char buffer[64];
    // The exponent is taken after rounding, which can raise it: 999999999999999.9 becomes
    // 1.00000000000000e+15 and is therefore written "1E15".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.erase(1, 1); // the point after the first digit
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::stoi(text.substr(e + 1));

    std::string out = negative ? "-" : "";
    if (exponent < 15 && std::fabs(value) >= 1e-5) {
        if (exponent < 0) {
            // 0.00012 has digits "12" and exponent -4, giving three zeros after the point.
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            // Digits before the point: 1500 has digits "15" and exponent 3, so two zeros are
            // added; 12.5 has "125" and exponent 1, so the point goes after "12".
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return QString::fromLatin1(out);
}

namespace {

// The length of a date-time's fraction part (the point and one to seven digits) at position 19,
// 0 when there is none, -1 when it is malformed.
qsizetype FractionLength(QStringView text)
{
    if (text.size() <= 19 || text[19] != u'.')
        return 0;
    const qsizetype digits = SkipDigits(text, 20) - 20;
    // The point is counted, so ".123" gives 4 and the zone starts at 19 + 4.
    return digits >= 1 && digits <= 7 ? digits + 1 : -1;
}

// A time-zone designator: "Z", or "+hh:mm" / "-hh:mm" with hours up to 23 and minutes up to 59.
bool IsZone(QStringView zone)
{
    if (zone == u"Z"_s)
        return true;
    // The size is tested first because the later tests index up to position 5.
    return zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':' && IsDigit(zone[1])
        && IsDigit(zone[2]) && IsDigit(zone[4]) && IsDigit(zone[5]) && zone.mid(1, 2).toInt() <= 23
        && zone.mid(4, 2).toInt() <= 59;
}

} // namespace

bool IsDateTimeText(QStringView text)
{
    // Positions up to 18 are read below without further checks.
    if (text.size() < 19)
        return false;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return false;
    if (!DigitsAt(text, 1, 4) || !DigitsAt(text, 6, 2) || !DigitsAt(text, 9, 2) || !DigitsAt(text, 12, 2)
        || !DigitsAt(text, 15, 2) || !DigitsAt(text, 18, 2))
        return false;
    const qsizetype fraction = FractionLength(text);
    if (fraction < 0)
        return false;
    const QStringView zone = text.mid(19 + fraction);
    // Any other remainder is refused, a lower-case "z" included.
    return zone.isEmpty() || IsZone(zone);
}

QDateTime TextToDateTime(QStringView text)
{
    const QDate date(Field(text, 1, 4), Field(text, 6, 2), Field(text, 9, 2));
    if (!date.isValid() || date.year() < 1)
        throw EConvertError(u"'%1' is not a valid date"_s.arg(text.left(10)));
    // The fraction's first three digits are the milliseconds ("…:04.1" is 100 ms).
    const qsizetype fraction = std::max<qsizetype>(FractionLength(text), 0);
    // ".05" is padded to "050", 50 ms; further digits are cut off, not rounded, so ".1239" gives
    // 123.
    const int ms = fraction > 0
        ? text.mid(20, std::min<qsizetype>(fraction - 1, 3)).toString().leftJustified(3, u'0').toInt()
        : 0;
    const QTime time(Field(text, 12, 2), Field(text, 15, 2), Field(text, 18, 2), ms);
    // QTime allows seconds up to 59, so a leap second written as 60 raises this error.
    if (!time.isValid())
        throw EConvertError(u"'%1' is not a valid time"_s.arg(text.mid(11, 8)));
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

} // namespace JsonUtils
