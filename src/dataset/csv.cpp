/*
 * Turns the rows of a cursor into CSV text and back, in two layers. The lower one works on single
 * texts: Line and Parse deal with quotes, commas and line ends, while FormatValue and ParseValue
 * convert one cell by its type. Write and Append sit on top and drive a cursor through its
 * ordinary navigation and editing calls. Faults in the text are raised as EDatabaseError, which
 * Append relies on to cancel the row in progress and put the row number in front of the message.
 */
#include "dataset/csv.h"

#include "dataset/database_error.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace Csv {

QString QuoteCell(const QString& cell)
{
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n'))
        && !cell.contains(QLatin1Char('\r')))
        return cell;
    QString quoted = cell;
    // The inner quotes are doubled before the outer pair is added, because the outer pair must
    // stay single: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Line(const QStringList& cells)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += QuoteCell(cells[i]);
    }
    return line;
}

QList<QStringList> Parse(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString cell;
    // A byte-order mark left in place would become part of the first header name and would keep a
    // quote right after it from opening a quoted cell.
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();
    int line = 1;
    // Tells a finished last line from a record that ends with the text: "a" and a line feed give
    // one record, while "a," without a line end still gives a record of two cells, the second
    // empty.
    bool atRecordStart = true;
    while (i < n) {
        const QChar c = text[i];
        // A quote opens a quoted cell only while nothing has been collected for the cell; in ab"c
        // it is ordinary text.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            // A quoted cell: up to the closing quote, "" is one quote.
            const int startLine = line;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar q = text[i];
                if (q == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        cell += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // A line feed inside quotes belongs to the cell but still advances the count, so
                // later messages name the line of the text and not the record.
                if (q == QLatin1Char('\n'))
                    ++line;
                cell += q;
                ++i;
            }
            if (!closed)
                throw EDatabaseError(QStringLiteral("CSV line %1: unterminated quoted cell").arg(startLine));
            if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
                throw EDatabaseError(QStringLiteral("CSV line %1: text after a closing quote").arg(line));
            // Needed when the text ends with an empty quoted cell: the cell is still empty then,
            // and only this flag shows that a record was begun.
            atRecordStart = false;
            continue;
        }
        if (c == QLatin1Char(',')) {
            record.append(cell);
            cell.clear();
            atRecordStart = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as one line end; counted apart, the two characters would produce an
            // extra empty record.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
            ++line;
            record.append(cell);
            cell.clear();
            records.append(record);
            record.clear();
            atRecordStart = true;
            continue;
        }
        cell += c;
        atRecordStart = false;
        ++i;
    }
    if (!atRecordStart) {
        record.append(cell);
        records.append(record);
    }
    return records;
}

QString FormatValue(const TValue& value)
{
    auto time = [](const QTime& t) {
        return t.toString(t.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    };
    switch (value.Kind()) {
    case TValue::TKind::Null: return QString();
    case TValue::TKind::Integer: return QString::number(value.Raw());
    case TValue::TKind::Float: {
        const double v = value.RawFloat();
        const double a = std::fabs(v);
        // Negative zero compares equal to 0.0, so only the sign bit reveals it; it is written out
        // here to keep the sign.
        if (v == 0.0 && std::signbit(v))
            return QStringLiteral("-0");
        // From 0.0001 up to below 1e16 the number is written without an exponent, so 12.3 gives
        // "12.3"; outside that span 1e20 gives "1e+20".
        if (v == 0.0 || (a >= 1e-4 && a < 1e16))
            return QString::number(v, 'f', QLocale::FloatingPointShortest);
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    }
    case TValue::TKind::Boolean: return value.Raw() ? QStringLiteral("1") : QStringLiteral("0");
    case TValue::TKind::Date: return value.AsDate().toString(QStringLiteral("yyyy-MM-dd"));
    case TValue::TKind::Time: return time(value.AsTime());
    case TValue::TKind::DateTime:
        return value.AsDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time(value.AsTime());
    case TValue::TKind::Text: return value.AsText();
    }
    return QString();
}

namespace {

// A point in the text selects the form with milliseconds, matching the two forms FormatValue
// writes. Text that fits neither gives an invalid time, which ParseValue turns into an error.
QTime ParseTime(const QString& t)
{
    return QTime::fromString(
        t, t.contains(QLatin1Char('.')) ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

} // namespace

TValue ParseValue(const QString& cell, TFieldType type)
{
    // Tested before trimming, so a text field keeps a cell of blanks as text, while the same cell
    // fails for the other types.
    if (cell.isEmpty())
        return {};
    if (type == TFieldType::Text)
        return TValue::FromText(cell);
    const QString t = cell.trimmed();
    // Declared to return a TValue although it always throws, so that it can stand as one arm of
    // the conditional expressions below.
    auto fail = [&]() -> TValue {
        throw EDatabaseError(QStringLiteral("\"%1\" is not a valid %2 value").arg(cell, FieldTypeName(type)));
    };
    bool ok = false;
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::SmallInt: {
        // Both integer types are read as 64-bit here; a narrower range is tested when the value is
        // assigned to its field.
        const qint64 v = t.toLongLong(&ok);
        return ok ? TValue::FromInteger(v) : fail();
    }
    case TFieldType::Float: {
        const double v = t.toDouble(&ok);
        return ok ? TValue::FromFloat(v) : fail();
    }
    case TFieldType::Boolean:
        if (t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return TValue::FromBoolean(true);
        if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return TValue::FromBoolean(false);
        return fail();
    case TFieldType::Date: {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? TValue::FromDate(d) : fail();
    }
    case TFieldType::Time: {
        const QTime tm = ParseTime(t);
        return tm.isValid() ? TValue::FromTime(tm) : fail();
    }
    case TFieldType::DateTime: {
        // A space or a T separates the date from the time. Without either, the whole cell is the
        // date and the time becomes midnight.
        qsizetype split = t.indexOf(QLatin1Char(' '));
        if (split < 0)
            split = t.indexOf(QLatin1Char('T'));
        const QDate d = QDate::fromString(split < 0 ? t : t.left(split), QStringLiteral("yyyy-MM-dd"));
        const QTime tm = split < 0 ? QTime(0, 0) : ParseTime(t.mid(split + 1).trimmed());
        return d.isValid() && tm.isValid() ? TValue::FromDateTime(d, tm) : fail();
    }
    case TFieldType::Text: break;
    }
    return fail();
}

QString Write(TCursor& cursor, const QStringList& fieldNames, const QString& lineEnd)
{
    const TTable& table = cursor.Table();
    std::vector<int> fields;
    QStringList header;
    if (fieldNames.isEmpty()) {
        for (int i = 0; i < table.FieldCount(); ++i) {
            if (!table.Field(i).IsCalculated()) {
                fields.push_back(i);
                header.append(table.Field(i).Name());
            }
        }
    } else {
        for (const QString& name : fieldNames) {
            fields.push_back(table.FieldByName(name).Index());
            // The header takes the name from the field itself, not the spelling the caller passed.
            header.append(table.Field(fields.back()).Name());
        }
    }
    QString out = Line(header) + lineEnd;
    QStringList cells;
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        cells.clear();
        const TRecord record = cursor.Record();
        for (int f : fields)
            cells.append(FormatValue(record.Value(f)));
        out += Line(cells) + lineEnd;
    }
    return out;
}

int Append(TCursor& cursor, const QString& text, const TAssign& assign)
{
    const QList<QStringList> records = Parse(text);
    if (records.isEmpty())
        throw EDatabaseError(QStringLiteral("The CSV text has no header row."));
    const TTable& table = cursor.Table();
    // The whole header is resolved before the first row is appended, so a bad name or a duplicate
    // leaves the table as it was. Entry k is the field that cell k of each record goes to.
    std::vector<int> fields;
    for (const QString& name : records.front()) {
        const int f = table.FindField(name.trimmed());
        if (f < 0 || table.Field(f).IsCalculated())
            throw EDatabaseError(QStringLiteral("The CSV header names the unknown field \"%1\".").arg(name));
        if (std::find(fields.begin(), fields.end(), f) != fields.end())
            throw EDatabaseError(QStringLiteral("The CSV header names the field \"%1\" twice.").arg(name));
        fields.push_back(f);
    }
    int appended = 0;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList& cells = records[r];
        // Parse returns a blank line as one empty cell. Under a header of one field that is a row
        // with a null value, so it is skipped only when there are more fields.
        if (cells.size() == 1 && cells.front().isEmpty() && fields.size() > 1)
            continue; // a blank line
        try {
            // The count is checked before a row is begun, so a short or long record opens none.
            if (cells.size() != static_cast<qsizetype>(fields.size()))
                throw EDatabaseError(
                    QStringLiteral("%1 cells where the header has %2").arg(cells.size()).arg(fields.size()));
            cursor.Append();
            for (std::size_t k = 0; k < fields.size(); ++k) {
                const TFieldRef field = cursor.Field(fields[k]);
                const TValue value = ParseValue(cells[static_cast<qsizetype>(k)], field.Def().Type());
                if (assign)
                    assign(field, value);
                else
                    field.ForceValue(value);
            }
            cursor.Post();
            ++appended;
        } catch (const EDatabaseError& e) {
            cursor.Cancel();
            // r also counts skipped blank lines, so the number can be higher than the rows
            // appended so far plus one.
            throw EDatabaseError(QStringLiteral("row %1: %2").arg(r).arg(e.Message()));
        }
    }
    return appended;
}

} // namespace Csv
