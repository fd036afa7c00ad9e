#include "mansys/adis_syntax.h"

#include "app/utils.h"
#include "mansys/dd_items.h"
#include "platform/code_page.h"
#include "platform/day_count.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool IsDigit(QChar ch)
{
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// The text without the blanks around it.
QStringView TrimmedSpaces(QStringView text)
{
    qsizetype last = text.size();
    while (last > 0 && text[last - 1] == QLatin1Char(' '))
        --last;
    qsizetype first = 0;
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    return text.sliced(first, last - first);
}

// The number of a field that holds only decimal digits (at least one) between blanks. A value
// must stay exact in a double, so more than 15 significant digits do not convert.
bool WholeNumber(QStringView field, qint64* number)
{
    const QStringView digits = TrimmedSpaces(field);
    const char16_t* p = digits.utf16();
    const qsizetype last = digits.size();
    qsizetype i = 0;
    if (last == 0)
        return false;
    // Leading zeros do not count towards the significant digits; the last digit always stays.
    while (i + 1 < last && p[i] == u'0')
        ++i;
    if (last - i > 15)
        return false;
    qint64 v = 0;
    for (; i < last; ++i) {
        const unsigned digit = static_cast<unsigned>(p[i]) - u'0';
        if (digit > 9)
            return false;
        v = v * 10 + digit;
    }
    *number = v;
    return true;
}

// Days from 1970-01-01 to a date of the Gregorian calendar (the days-from-civil algorithm).
constexpr qint64 DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
static_assert(DaysFromCivil(1970, 1, 1) == 0 && DaysFromCivil(2000, 3, 1) == 11017);

// The day count of a date field: exactly "yyyymmdd" between blanks and a real calendar date;
// -1 otherwise.
double DateValue(QStringView field)
{
    const QStringView date = field.size() == 8 ? field : TrimmedSpaces(field);
    if (date.size() != 8)
        return -1.0;
    const char16_t* p = date.utf16();
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const unsigned digit = static_cast<unsigned>(p[i]) - u'0';
        if (digit > 9)
            return -1.0;
        digits[i] = static_cast<int>(digit);
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // The Gregorian calendar has no year 0.
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return -1.0;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return -1.0;
    return static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
}

// Windows-1252 bytes as text, one character per byte.
void Decode(const char* bytes, qsizetype count, QChar* out)
{
    static const std::array<char16_t, 256> characters = [] {
        std::array<char16_t, 256> table{};
        for (int byte = 0; byte < 256; ++byte)
            table[static_cast<std::size_t>(byte)] = TCodePage::ToUnicode(static_cast<unsigned char>(byte)).unicode();
        return table;
    }();
    char16_t* target = reinterpret_cast<char16_t*>(out);
    const auto* source = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < count; ++i)
        target[i] = characters[source[i]];
}

// Calls `line(start, length)` for every line of the bytes: CR, LF and CR LF each end a line; a
// last line without an end still counts.
template <typename TLine>
void ForEachLine(const QByteArray& bytes, TLine&& line)
{
    const char* data = bytes.constData();
    const char* end = data + bytes.size();
    // The next CR and the next LF from where the search stands; each is looked for again only
    // once passed, so the bytes are read once.
    const auto next = [end](const char* from, char ch) {
        const void* found = std::memchr(from, ch, static_cast<std::size_t>(end - from));
        return found ? static_cast<const char*>(found) : end;
    };
    const char* start = data;
    const char* cr = next(start, '\r');
    const char* lf = next(start, '\n');
    while (start < end) {
        if (cr < start)
            cr = next(start, '\r');
        if (lf < start)
            lf = next(start, '\n');
        const char* eol = std::min(cr, lf);
        if (eol == end) {
            line(start - data, end - start); // a last line without an end
            break;
        }
        line(start - data, eol - start);
        start = eol + 1;
        if (*eol == '\r' && start < end && *start == '\n')
            ++start;
    }
}

} // namespace

// --- TAdisDefinition -------------------------------------------------------------------------

TAdisDefinition::TAdisDefinition(const QString& line)
    : m_line(line)
{
    qsizetype position = TAdis::kContentPosition;
    for (qsizetype offset = TAdis::kContentPosition - 1; offset + TAdis::kGroupLength <= m_line.size();
         offset += TAdis::kGroupLength) {
        const QStringView group = QStringView(m_line).mid(offset, TAdis::kGroupLength);
        const int width = TAdis::GroupWidth(group);
        if (width < 0) {
            m_widthsValid = false;
            break;
        }
        const QChar decimalsChar = group[10];
        const int decimals = IsDigit(decimalsChar) ? decimalsChar.unicode() - u'0' : 0;
        m_groups.append(TGroup{offset, position, width, decimals});
        position += width;
    }
}

bool TAdisDefinition::Locate(QStringView expectedGroup, TAdisPlace* place) const
{
    if (expectedGroup.size() != TAdis::kGroupLength)
        return false;
    for (const TGroup& group : m_groups) {
        if (QStringView(m_line).mid(group.offset, TAdis::kGroupLength) == expectedGroup) {
            place->position = group.position;
            place->width = group.width;
            place->decimals = group.decimals;
            return true;
        }
    }
    return false;
}

// --- Lines -----------------------------------------------------------------------------------

TAdisLineCode TAdis::LineCode(QStringView line)
{
    if (!line.isEmpty() && line[0] == QLatin1Char('F'))
        return TAdisLineCode::Failure;
    if (line.size() < 2)
        return TAdisLineCode::Short;
    const char16_t a = line[0].unicode();
    const char16_t b = line[1].unicode();
    if (b == u'H') {
        if (a == u'D')
            return TAdisLineCode::DH;
        if (a == u'V')
            return TAdisLineCode::VH;
        return TAdisLineCode::Other;
    }
    if (b == u'N') {
        switch (a) {
        case u'D': return TAdisLineCode::DN;
        case u'V': return TAdisLineCode::VN;
        case u'S': return TAdisLineCode::SN;
        case u'R': return TAdisLineCode::RN;
        case u'O': return TAdisLineCode::ON;
        case u'Z': return TAdisLineCode::ZN;
        default: return TAdisLineCode::Other;
        }
    }
    if (b == u'F') {
        if (a == u'D')
            return TAdisLineCode::DF;
        if (a == u'V')
            return TAdisLineCode::VF;
    }
    return TAdisLineCode::Other;
}

int TAdis::EntityNumber(QStringView line)
{
    if (line.size() < kContentPosition - 1)
        return -1;
    int number = 0;
    for (QChar ch : line.mid(kEntityPosition - 1, 6)) {
        if (!IsDigit(ch))
            return -1;
        number = number * 10 + (ch.unicode() - u'0');
    }
    return number;
}

QString TAdis::EntityNumberText(int entityNumber)
{
    return PadLeftZeros(QString::number(entityNumber), 6);
}

// --- Element groups --------------------------------------------------------------------------

QString TAdis::ElementGroup(int elementNumber, int width, int decimals)
{
    if (elementNumber < 0)
        return {};
    return PadLeftZeros(QString::number(elementNumber), 8) + PadLeftZeros(QString::number(width), 2)
        + PadLeftZeros(QString::number(decimals), 1);
}

int TAdis::GroupWidth(QStringView group)
{
    if (group.size() < 10 || !IsDigit(group[8]) || !IsDigit(group[9]))
        return -1;
    return (group[8].unicode() - u'0') * 10 + (group[9].unicode() - u'0');
}

// --- Values ----------------------------------------------------------------------------------

bool TAdis::IsAllMissing(QStringView text)
{
    for (QChar ch : text) {
        if (ch != QLatin1Char('?') && ch != QLatin1Char('|'))
            return false;
    }
    return true;
}

namespace {

// The value of a number field of the kind; -1 when it has none.
double NumberValue(TElementKind kind, QStringView field, int decimals)
{
    qint64 number = 0;
    if (!WholeNumber(field, &number))
        return -1.0;
    switch (kind) {
    case TElementKind::Integer: return static_cast<double>(number);
    case TElementKind::Code: return number != 0 ? static_cast<double>(number) : -1.0;
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing: {
        if (decimals == 0)
            return static_cast<double>(number);
        double divisor = 1;
        for (int i = 0; i < decimals; ++i)
            divisor *= 10;
        return RoundToDecimals(decimals, static_cast<double>(number) / divisor);
    }
    default: return -1.0;
    }
}

} // namespace

TAdisValue TAdis::DecodeField(TElementKind kind, QStringView field, int decimals)
{
    TAdisValue result;
    switch (kind) {
    case TElementKind::Date: result.value = DateValue(field); break;
    case TElementKind::Integer:
    case TElementKind::Code:
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing: result.value = NumberValue(kind, field, decimals); break;
    case TElementKind::Text:
    case TElementKind::SeNumber:
        // A field of missing-value marks only is an empty text; "|" reads as "?".
        if (IsAllMissing(field))
            break;
        result.text = field.toString();
        result.text.replace(QLatin1Char('|'), QLatin1Char('?'));
        // The herd number is sometimes sent without its country prefix. A blank field holds no
        // number to prefix.
        if (kind == TElementKind::SeNumber && !TrimmedSpaces(result.text).isEmpty()
            && !result.text.contains(QLatin1String("SE")))
            result.text.prepend(QLatin1String("SE"));
        break;
    case TElementKind::NumericText: {
        // Only the leading digits and '-' are kept.
        qsizetype n = 0;
        while (n < field.size() && (IsDigit(field[n]) || field[n] == QLatin1Char('-')))
            ++n;
        result.text = field.first(n).toString();
        break;
    }
    case TElementKind::Sex:
        result.value = 255;
        if (field.size() == 1) {
            const char16_t ch = field[0].unicode();
            if (ch == u'M' || ch == u'1')
                result.value = 1;
            else if (ch == u'F' || ch == u'2')
                result.value = 2;
        }
        break;
    }
    return result;
}

TAdisValue TAdis::ReadField(QStringView line, const TAdisPlace& place, TElementKind kind)
{
    if (place.position <= 0)
        return {};
    const qsizetype start = place.position - 1;
    if (line.size() >= start + place.width)
        return DecodeField(kind, line.sliced(start, place.width), place.decimals);
    // The line ends inside the field (or before it).
    switch (kind) {
    case TElementKind::Text:
    case TElementKind::SeNumber:
        return DecodeField(kind, start < line.size() ? line.sliced(start) : QStringView(), place.decimals);
    case TElementKind::Sex: {
        TAdisValue result;
        result.value = 255;
        return result;
    }
    default: return {};
    }
}

// --- Writing ---------------------------------------------------------------------------------

QString TAdis::TextField(const QString& text, int width)
{
    return PadRight(text, width);
}

QString TAdis::DateField(const QDate& date)
{
    if (!date.isValid())
        return RepeatChar(QLatin1Char('?'), 8);
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString TAdis::SearchCriterion(const QString& group, const QString& lower, const QString& upper)
{
    const int width = qMax(GroupWidth(group), 0);
    return group + PadRight(lower, width) + PadRight(upper, width);
}

QString TAdis::ErrorDefinitionLine(const QString& definitionLine)
{
    return QStringLiteral("DF") + definitionLine.mid(2);
}

QString TAdis::ErrorValueLine(const QString& valueLine)
{
    return QStringLiteral("VF") + valueLine.mid(2);
}

// --- Files -----------------------------------------------------------------------------------

QByteArray TAdis::EncodeLines(const QStringList& lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString& line : lines) {
        bytes += TCodePage::FromUnicode(line);
        bytes += "\r\n";
    }
    return bytes;
}

QStringList TAdis::SplitLines(const QByteArray& bytes)
{
    QStringList lines;
    ForEachLine(bytes, [&](qsizetype start, qsizetype length) {
        QString line(length, Qt::Uninitialized);
        Decode(bytes.constData() + start, length, line.data());
        lines.append(std::move(line));
    });
    return lines;
}

bool TAdis::WriteLines(const QString& path, const QStringList& lines, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = EncodeLines(lines);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool TAdis::ReadLines(const QString& path, QStringList* lines, QString* error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    *lines = SplitLines(bytes);
    return true;
}
