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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// must stay exact in a double, so more than 15 significant digits do not convert. One pass over
// the field: nearly every value of an answer goes through here.
bool WholeNumber(QStringView field, qint64* number)
{
    // Nearly every number field is all digits, fewer than 16 of them: read straight through.
    const qsizetype n = field.size();
    if (n > 0 && n <= 15) {
        const char16_t* p = field.utf16();
        qint64 v = 0;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const unsigned digit = static_cast<unsigned>(p[i]) - u'0';
            if (digit > 9)
                break;
            v = v * 10 + digit;
        }
        if (i == n) {
            *number = v;
            return true;
        }
    }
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

// Whether the text holds nothing but missing-value marks ("?" or "|"; true for an empty text),
// and in `bars` whether a "|" is among its characters.
bool OnlyMissingMarks(QStringView text, bool* bars)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool other = false;
    bool bar = false;
#if defined(__SSE2__)
    const __m128i question = _mm_set1_epi16(static_cast<short>(u'?'));
    const __m128i pipe = _mm_set1_epi16(static_cast<short>(u'|'));
    int otherMask = 0;
    int barMask = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i isBar = _mm_cmpeq_epi16(block, pipe);
        const __m128i isMark = _mm_or_si128(isBar, _mm_cmpeq_epi16(block, question));
        barMask |= _mm_movemask_epi8(isBar);
        otherMask |= _mm_movemask_epi8(isMark) ^ 0xffff;
    }
    other = otherMask != 0;
    bar = barMask != 0;
#endif
    for (; i < n; ++i) {
        bar |= p[i] == u'|';
        other |= p[i] != u'?' && p[i] != u'|';
    }
    *bars = bar;
    return !other;
}

// Whether "SE" stands anywhere in the text.
bool ContainsSe(QStringView text)
{
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (p[i] == u'S' && p[i + 1] == u'E')
            return true;
    }
    return false;
}

// Sets `target` to `text`, with "|" read as "?" when `missingMarks`. A text of its own with room
// enough takes the characters in place (the fields of one element pass through the same text line
// after line); a shared text that already holds them is left as it is.
void AssignText(QString* target, QStringView text, bool missingMarks = false)
{
    if (text.isEmpty()) {
        *target = text.toString();
        return;
    }
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    const auto fill = [&](char16_t* out) {
        if (!missingMarks) {
            std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(char16_t));
            return;
        }
        for (qsizetype i = 0; i < n; ++i)
            out[i] = in[i] == u'|' ? u'?' : in[i];
    };
    if (target->isDetached() && target->capacity() >= n) {
        if (target->size() != n)
            target->resize(n);
        fill(reinterpret_cast<char16_t*>(target->data()));
        return;
    }
    // A shared text that holds the characters already stays as it is.
    if (target->size() == n) {
        const char16_t* held = reinterpret_cast<const char16_t*>(target->constData());
        qsizetype i = 0;
        while (i < n && held[i] == (missingMarks && in[i] == u'|' ? u'?' : in[i]))
            ++i;
        if (i == n)
            return;
    }
    QString fresh(n, Qt::Uninitialized);
    fill(reinterpret_cast<char16_t*>(fresh.data()));
    *target = std::move(fresh);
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
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes of plain ASCII at a time, nearly all of an answer, are widened as they are.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        if (_mm_movemask_epi8(block) != 0) {
            for (qsizetype j = i; j < i + 16; ++j)
                target[j] = characters[source[j]];
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i + 8), _mm_unpackhi_epi8(block, zero));
    }
#endif
    for (; i < count; ++i)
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

QString TAdisDefinition::GroupText(qsizetype index) const
{
    if (index < 0 || index >= m_groups.size())
        return {};
    return m_line.mid(m_groups[index].offset, TAdis::kGroupLength);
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

QString TAdis::LineCodeText(TAdisLineCode code)
{
    switch (code) {
    case TAdisLineCode::DH: return QStringLiteral("DH");
    case TAdisLineCode::VH: return QStringLiteral("VH");
    case TAdisLineCode::DN: return QStringLiteral("DN");
    case TAdisLineCode::VN: return QStringLiteral("VN");
    case TAdisLineCode::SN: return QStringLiteral("SN");
    case TAdisLineCode::RN: return QStringLiteral("RN");
    case TAdisLineCode::ON: return QStringLiteral("ON");
    case TAdisLineCode::ZN: return QStringLiteral("ZN");
    case TAdisLineCode::DF: return QStringLiteral("DF");
    case TAdisLineCode::VF: return QStringLiteral("VF");
    case TAdisLineCode::Failure:
    case TAdisLineCode::Other:
    case TAdisLineCode::Short: break;
    }
    return {};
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

TAdisValue TAdis::DecodeField(TElementKind kind, const QString& field, int decimals)
{
    return DecodeField(kind, QStringView(field), decimals);
}

TAdisValue TAdis::DecodeField(TElementKind kind, QStringView field, int decimals)
{
    TAdisValue result;
    DecodeFieldInto(kind, field, decimals, &result.value, &result.text);
    return result;
}

namespace {

// The text kinds and sex: the rarer and heavier part of decoding, kept apart so that the numbers
// and dates, nearly every value of an answer, take the short way.
[[gnu::noinline]] void DecodeTextInto(TElementKind kind, QStringView field, double* value, QString* text)
{
    *value = -1.0;
    switch (kind) {
    case TElementKind::Text:
    case TElementKind::SeNumber: {
        // One look at the characters: only missing-value marks, or a "|" to be read as "?".
        bool bars = false;
        if (OnlyMissingMarks(field, &bars)) {
            text->clear();
            return;
        }
        AssignText(text, field, bars);
        // The herd number is sometimes sent without its country prefix. A blank field holds no
        // number to prefix.
        if (kind == TElementKind::SeNumber && !TrimmedSpaces(*text).isEmpty() && !ContainsSe(*text))
            text->prepend(QLatin1String("SE"));
        return;
    }
    case TElementKind::NumericText: {
        // Only the leading digits and '-' are kept.
        qsizetype n = 0;
        while (n < field.size() && (IsDigit(field[n]) || field[n] == QLatin1Char('-')))
            ++n;
        AssignText(text, n < field.size() ? field.first(n) : field);
        return;
    }
    case TElementKind::Sex:
        text->clear();
        *value = 255;
        if (field.size() == 1) {
            const char16_t ch = field[0].unicode();
            if (ch == u'M' || ch == u'1')
                *value = 1;
            else if (ch == u'F' || ch == u'2')
                *value = 2;
        }
        return;
    default: return;
    }
}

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

void TAdis::DecodeFieldInto(TElementKind kind, QStringView field, int decimals, double* value, QString* text)
{
    switch (kind) {
    case TElementKind::Date:
        text->clear();
        *value = DateValue(field);
        return;
    case TElementKind::Integer:
    case TElementKind::Code:
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing:
        text->clear();
        *value = NumberValue(kind, field, decimals);
        return;
    case TElementKind::Text:
    case TElementKind::SeNumber:
    case TElementKind::NumericText:
    case TElementKind::Sex: break;
    }
    DecodeTextInto(kind, field, value, text);
}

TAdisValue TAdis::ReadField(const QString& line, const TAdisPlace& place, TElementKind kind)
{
    TAdisValue result;
    ReadFieldInto(line, place, kind, &result.value, &result.text);
    return result;
}

void TAdis::ReadFieldInto(QStringView line, const TAdisPlace& place, TElementKind kind, double* value, QString* text)
{
    if (place.position > 0) {
        const qsizetype start = place.position - 1;
        const qsizetype end = start + place.width; // one past the field, 0-based
        if (line.size() >= end) {
            DecodeFieldInto(kind, line.sliced(start, place.width), place.decimals, value, text);
            return;
        }
        // The line ends inside the field (or before it).
        switch (kind) {
        case TElementKind::Text:
        case TElementKind::SeNumber:
            DecodeFieldInto(kind, start < line.size() ? line.sliced(start) : QStringView(), place.decimals, value,
                            text);
            return;
        case TElementKind::Sex:
            *value = 255;
            text->clear();
            return;
        default: break;
        }
    }
    *value = -1.0;
    text->clear();
}

void TAdis::AssignText(QString* text, QStringView characters)
{
    ::AssignText(text, characters);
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

bool TAdisLineFile::Read(const QString& path, QString* error)
{
    m_lines.clear();
    m_text.clear();
    if (!ReadWholeFile(path, &m_bytes, error))
        return false;
    ForEachLine(m_bytes, [&](qsizetype start, qsizetype length) { m_lines.push_back({start, length}); });
    return true;
}

QStringView TAdisLineFile::Line(qsizetype index)
{
    return Head(index, Length(index));
}

QStringView TAdisLineFile::Head(qsizetype index, qsizetype count)
{
    DecodeHead(index, count, &m_text);
    return QStringView(m_text);
}

QStringView TAdisLineFile::Head(qsizetype index, std::array<char16_t, kHeadSize>& buffer) const
{
    static_assert(kHeadSize == 8);
    const TPlace& place = m_lines[static_cast<std::size_t>(index)];
    const char* bytes = m_bytes.constData() + place.start;
#if defined(__SSE2__)
    // Eight bytes of plain ASCII, as nearly every line begins, are widened at once.
    if (place.length >= kHeadSize) {
        quint64 word = 0;
        std::memcpy(&word, bytes, sizeof word);
        if ((word & 0x8080808080808080ULL) == 0) {
            const __m128i block = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer.data()), _mm_unpacklo_epi8(block, _mm_setzero_si128()));
            return QStringView(buffer.data(), kHeadSize);
        }
    }
#endif
    const qsizetype length = std::min(kHeadSize, place.length);
    Decode(bytes, length, reinterpret_cast<QChar*>(buffer.data()));
    return QStringView(buffer.data(), length);
}

void TAdisLineFile::DecodeHead(qsizetype index, qsizetype count, QString* text) const
{
    const TPlace& place = m_lines[static_cast<std::size_t>(index)];
    const qsizetype length = std::min(count, place.length);
    // The text keeps its room from line to line.
    if (text->size() != length)
        text->resize(length);
    Decode(m_bytes.constData() + place.start, length, text->data());
}
