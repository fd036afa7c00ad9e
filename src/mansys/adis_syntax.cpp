/*
 * Converts between ADIS text and typed values in both directions. On reading, SplitLines turns
 * bytes into lines, LineCode classifies one, TAdisDefinition walks a definition line into value
 * positions, Locate hands out one of them as a TAdisPlace, and ReadField cuts that stretch from a
 * value line and passes it to DecodeField. A value line cannot be read without its definition
 * line, because it carries no widths of its own. The TAdis functions keep no state between calls;
 * a TAdisDefinition holds its own copy of the line, since its groups are stored as offsets into
 * it.
 */
#include "mansys/adis_syntax.h"

#include "foundation/utils.h"
#include "mansys/dd_items.h"
#include "platform/code_page.h"
#include "platform/day_count.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

bool IsDigit(QChar ch)
{
    // QChar::isDigit would also accept the digits of other scripts, and the callers subtract u'0'
    // to get the digit's value.
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// The text without the blanks around it.
QStringView TrimmedSpaces(QStringView text)
{
    // Only the space character is removed; a tab stays and makes the number or date around it
    // fail.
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
    // The limit also keeps v far inside the qint64 range, so the loop below cannot overflow.
    if (last - i > 15)
        return false;
    qint64 v = 0;
    for (; i < last; ++i) {
        // The subtraction is unsigned, so a character below '0' wraps to a huge number and one
        // comparison refuses both sides: '-' becomes 4294967293 and '?' becomes 15.
        const unsigned digit = static_cast<unsigned>(p[i]) - u'0';
        if (digit > 9)
            return false;
        v = v * 10 + digit;
    }
    *number = v;
    return true;
}

// The day count of a date field: exactly "yyyymmdd" between blanks and a real calendar date;
// -1 otherwise.
double DateValue(QStringView field)
{
    const QStringView date = TrimmedSpaces(field);
    // The size is checked before the fixed slices are cut. "20240230" passes here and is refused
    // by isValid() below.
    if (date.size() != 8 || !std::all_of(date.begin(), date.end(), IsDigit))
        return -1.0;
    // The Gregorian calendar has no year 0 (QDate neither).
    const QDate day(date.first(4).toInt(), date.sliced(4, 2).toInt(), date.sliced(6, 2).toInt());
    return day.isValid() ? DayCount::FromDate(day) : -1.0;
}

} // namespace

// --- TAdisDefinition -------------------------------------------------------------------------

TAdisDefinition::TAdisDefinition(const QString& line)
    : m_line(line)
{
    // Two counters run side by side: offset steps 11 characters through the definition line,
    // position steps by field width through the value line. Widths 8 and 3 stand at offsets 8 and
    // 19, and their values start at positions 9 and 17. A tail shorter than a whole group is
    // ignored and leaves m_widthsValid true.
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
        // A decimals character that is no digit counts as 0 here, but the group text stays as
        // sent, so Locate finds it only for an expected group with that same character.
        const int decimals = IsDigit(decimalsChar) ? decimalsChar.unicode() - u'0' : 0;
        m_groups.append(TGroup{offset, position, width, decimals});
        position += width;
    }
}

bool TAdisDefinition::Locate(QStringView expectedGroup, TAdisPlace* place) const
{
    // This also covers the empty text that ElementGroup returns for an element without number: it
    // is never found.
    if (expectedGroup.size() != TAdis::kGroupLength)
        return false;
    // When a group occurs twice, the first one wins. Without a match, place keeps what the caller
    // put in it.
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
    // Tested before the length, so that a lone "F" is a Failure and not Short, and before the
    // second letter, so that "FN" or "FH" is one too.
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
    // Eight characters are enough: the code and the six digits, with no content behind them.
    if (line.size() < kContentPosition - 1)
        return -1;
    int number = 0;
    // A blank among the six characters gives -1, so a blank-padded number is refused. The largest
    // result, 999999, fits an int.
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
    // Element 123 with width 8 and 1 decimal gives "00000123081".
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
    // A field of "?" marks ends here too, since a mark is no digit.
    if (!WholeNumber(field, &number))
        return -1.0;
    switch (kind) {
    case TElementKind::Integer: return static_cast<double>(number);
    case TElementKind::Code: return number != 0 ? static_cast<double>(number) : -1.0;
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing: {
        // With 2 decimals, "125" is divided by 100 and gives 1.25. A zero is returned as 0 for
        // both decimal kinds; telling "no value" apart is left to the caller.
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
    // Starts unset, with value -1 and empty text, so a kind that fills only one member leaves the
    // other that way.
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
        // Text keeps its padding blanks; whoever compares it must allow for them.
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
        // "123-4 A" gives "123-4"; a field that starts with a blank gives an empty text.
        while (n < field.size() && (IsDigit(field[n]) || field[n] == QLatin1Char('-')))
            ++n;
        result.text = field.first(n).toString();
        break;
    }
    case TElementKind::Sex:
        // 255 differs from -1, so IsSet() is true even for an unknown sex.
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
    // Position 9 with width 8 needs a line of at least 16 characters; one that ends exactly there
    // is still read whole.
    if (line.size() >= start + place.width)
        return DecodeField(kind, line.sliced(start, place.width), place.decimals);
    // The line ends inside the field (or before it).
    switch (kind) {
    case TElementKind::Text:
    case TElementKind::SeNumber:
        // A line that ends before the field passes an empty view, which IsAllMissing accepts, so
        // the text stays empty.
        return DecodeField(kind, start < line.size() ? line.sliced(start) : QStringView(), place.decimals);
    case TElementKind::Sex: {
        TAdisValue result;
        result.value = 255;
        return result;
    }
    // A cut number must not be decoded: "12" left over from "125" would read as a valid but wrong
    // value.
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
    // A group without a readable width gives -1, which is raised to 0 so that no negative width
    // reaches the padding.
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
    // Windows-1252 takes one byte per character, and the line end adds two; the sum only spares
    // reallocations.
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
    QString text = TCodePage::ToUnicode(bytes);
    // CR LF is one line end, CR alone is one too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Must come after the CR LF replacement; otherwise each CR LF would turn into two line ends
    // with an empty line between them.
    text.replace(u'\r', u'\n');
    // split returns at least one item, even for empty text, so last() has something to look at.
    // "a\n\n" splits into "a" and two empty items; one is removed and the blank line stays.
    QStringList lines = text.split(u'\n');
    // The end of the last line starts no line after it (and no bytes are no lines).
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool TAdis::WriteLines(const QString& path, const QStringList& lines, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = EncodeLines(lines);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). Returning
    // before that discards the temporary file.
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
    // readAll returns whatever it got when reading breaks off, so only the file's error state
    // tells a partial read from a complete one.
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
    // On failure the caller's lines are left untouched.
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    *lines = SplitLines(bytes);
    return true;
}
