/*
 * Saves a table as an XML data packet and loads such a packet back into a table. Save streams the
 * field definitions, the index definitions and then the rows into a QSaveFile, leaving out
 * calculated fields. Load runs the other way in two stages: TReader parses and checks the whole
 * document into a TPacket, and Install then moves that packet into the table, so damage in the
 * file surfaces before the table changes. ValueText and ParseValue are the two halves of one value
 * format and have to change together. Problems travel as EDatabaseError, and Load catches it to
 * empty the table and add the file name.
 */
#include "dataset/data_packet.h"

#include "dataset/database_error.h"
#include "dataset/table.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace DataPacket {

namespace {

// Save writes these three markers and TReader::Read compares them exactly, so changing one makes
// the files already saved unreadable.
const QString kRoot = QStringLiteral("DATAPACKET");
const QString kFormat = QStringLiteral("dravik-table");
const QString kVersion = QStringLiteral("1");

// BoolAttr and ParseValue accept exactly these two lower-case spellings and refuse anything else,
// such as 1 or True.
QString BoolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The words must match those compared in ReadFields, which refuses an unknown alignment.
QString AlignmentText(TAlignment a)
{
    switch (a) {
    case TAlignment::Left: return QStringLiteral("left");
    case TAlignment::Right: return QStringLiteral("right");
    case TAlignment::Center: return QStringLiteral("center");
    }
    return QString();
}

// Characters an XML 1.0 document can carry (in attributes they are escaped where needed).
bool XmlSafe(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows, so they are let through before the range test.
        if (c == 0x9 || c == 0xA || c == 0xD)
            continue;
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            return false;
        // A high surrogate counts only together with the low one right after it. The pair is
        // stepped over as a whole, so a low surrogate reached by the loop itself has no partner
        // and makes the text unsafe.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Fixed-width digits, written and read by hand: a packet holds many thousands of dates and times.
void AppendDigits(QString& out, int value, int width)
{
    char buf[12];
    // Filling from the right gives the leading zeros: 7 with width 2 becomes 07. The value must
    // not be negative and the width must fit the buffer; the callers here use 2 to 4.
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1String(buf, width));
}

// Gives the ten characters that ReadIsoDate expects, with the dashes at positions 4 and 7.
QString IsoDate(const QDate& d)
{
    QString out;
    out.reserve(10);
    AppendDigits(out, d.year(), 4);
    out += QLatin1Char('-');
    AppendDigits(out, d.month(), 2);
    out += QLatin1Char('-');
    AppendDigits(out, d.day(), 2);
    return out;
}

// Gives twelve characters with the milliseconds always present, for example 08:05:00.000, because
// ReadIsoTime accepts no shorter form.
QString IsoTime(const QTime& t)
{
    QString out;
    out.reserve(12);
    AppendDigits(out, t.hour(), 2);
    out += QLatin1Char(':');
    AppendDigits(out, t.minute(), 2);
    out += QLatin1Char(':');
    AppendDigits(out, t.second(), 2);
    out += QLatin1Char('.');
    AppendDigits(out, t.msec(), 3);
    return out;
}

// Digits at [from, from + width) of text; -1 when any is not a digit.
int ReadDigits(QStringView text, qsizetype from, int width)
{
    // Checked first so that the loop below never indexes past the end of the text.
    if (from + width > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + width; ++i) {
        const char16_t c = text[i].unicode();
        // Only plain digits count, so a sign or a blank fails the whole number. That also keeps -1
        // free as the failure mark, since digits alone never give a negative result.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QDate ReadIsoDate(QStringView text)
{
    // The length is tested before the separators because indexing positions 4 and 7 needs a text
    // that long. For 2024-03-15 the parts then start at 0, 5 and 8.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return {};
    const int y = ReadDigits(text, 0, 4), m = ReadDigits(text, 5, 2), d = ReadDigits(text, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d); // invalid for a day that does not exist
}

QTime ReadIsoTime(QStringView text)
{
    if (text.size() != 12 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':') || text[8] != QLatin1Char('.'))
        return {};
    const int h = ReadDigits(text, 0, 2), m = ReadDigits(text, 3, 2), s = ReadDigits(text, 6, 2),
              z = ReadDigits(text, 9, 3);
    // ReadDigits only proves that the parts are numbers; the range test turns away times such as
    // 25:00:00.000.
    if (h < 0 || m < 0 || s < 0 || z < 0 || !QTime::isValid(h, m, s, z))
        return {};
    return QTime(h, m, s, z);
}

// Turns a value into the text that ParseValue reads back for the same field type. Save skips nulls
// beforehand, since an empty result would read back as an empty text and not as null.
QString ValueText(const TValue& v)
{
    switch (v.Kind()) {
    case TValue::TKind::Integer: return QString::number(v.Raw());
    case TValue::TKind::Float:
        // Negative zero compares equal to 0.0, so the sign bit is asked separately to keep the
        // sign through a save and a load.
        if (v.RawFloat() == 0.0 && std::signbit(v.RawFloat()))
            return QStringLiteral("-0");
        return QString::number(v.RawFloat(), 'g', QLocale::FloatingPointShortest);
    case TValue::TKind::Boolean: return BoolText(v.Raw() != 0);
    case TValue::TKind::Date: return IsoDate(v.AsDate());
    case TValue::TKind::Time: return IsoTime(v.AsTime());
    // The T is the mark at which ParseValue splits the text into its date and time halves.
    case TValue::TKind::DateTime: return IsoDate(v.AsDate()) + QLatin1Char('T') + IsoTime(v.AsTime());
    case TValue::TKind::Text: return v.AsText();
    case TValue::TKind::Null: break;
    }
    return QString();
}

// Converts text by the declared type of the field and returns false when it does not fit. The
// value may already be overwritten in that case, as with an impossible date, so callers must use
// it only after a true result.
bool ParseValue(TFieldType type, QStringView text, TValue* value)
{
    bool ok = false;
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::SmallInt: {
        // Parsing in 64 bits lets an oversized number be recognised and refused by the range test
        // below instead of wrapping. 40000 passes for Integer but not for SmallInt, whose upper
        // limit is 32767.
        const qint64 i = text.toLongLong(&ok);
        if (!ok)
            return false;
        const qint64 lo = type == TFieldType::Integer ? std::numeric_limits<qint32>::min()
                                                      : std::numeric_limits<qint16>::min();
        const qint64 hi = type == TFieldType::Integer ? std::numeric_limits<qint32>::max()
                                                      : std::numeric_limits<qint16>::max();
        if (i < lo || i > hi)
            return false;
        *value = TValue::FromInteger(i);
        return true;
    }
    case TFieldType::Float: {
        const double d = text.toDouble(&ok);
        if (!ok)
            return false;
        *value = TValue::FromFloat(d);
        return true;
    }
    case TFieldType::Boolean:
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            *value = TValue::FromBoolean(text == QLatin1String("true"));
            return true;
        }
        return false;
    case TFieldType::Date: {
        const QDate d = ReadIsoDate(text);
        *value = TValue::FromDate(d);
        return d.isValid();
    }
    case TFieldType::Time: {
        const QTime t = ReadIsoTime(text);
        *value = TValue::FromTime(t);
        return t.isValid();
    }
    case TFieldType::DateTime: {
        const qsizetype split = text.indexOf(QLatin1Char('T'));
        if (split < 0)
            return false;
        const QDate d = ReadIsoDate(text.left(split));
        const QTime t = ReadIsoTime(text.mid(split + 1));
        if (!d.isValid() || !t.isValid())
            return false;
        *value = TValue::FromDateTime(d, t);
        return true;
    }
    // An empty text is valid here and gives an empty text value; null is expressed by leaving the
    // attribute out.
    case TFieldType::Text: *value = TValue::FromText(text.toString()); return true;
    }
    return false;
}

// What a file holds, read completely before the table is touched.
struct TFileField
{
    QString name;
    TFieldType type = TFieldType::Integer;
    // Zero when the file gives no size; Save writes one for text fields only.
    int size = 0;
    bool wide = false;
    bool required = false;
    // An absent limit stays empty, which keeps it distinct from a limit of zero.
    std::optional<double> min;
    std::optional<double> max;
    QString label;
    int width = 0;
    QString format;
    // Empty when the file names no alignment, in which case Install leaves the field's alignment
    // alone.
    std::optional<TAlignment> alignment;
    bool visible = true;
    bool readOnly = false;
};

// The complete content of a file, detached from the XML. Each row holds exactly one value per
// entry in fields, at the same position, and Install relies on that when it indexes the rows.
struct TPacket
{
    QString tableName;
    std::vector<TFileField> fields;
    std::vector<TIndexDef> indexes;
    std::vector<std::vector<TValue>> rows; // in file field order
};

// Pulls one packet from a device in a single forward pass. ReadFields fills the name table that
// ReadRows looks names up in, so the field definitions must come first. An object is good for one
// Read, because the stream is used up by it.
class TReader
{
public:
    explicit TReader(QIODevice* device)
        : m_xml(device)
    {}

    TPacket Read()
    {
        TPacket p;
        // This moves to the root element, whose attributes have to be examined before the reader
        // advances again.
        if (!m_xml.readNextStartElement())
            Fail(QStringLiteral("no XML document"));
        if (m_xml.name() != kRoot || m_xml.attributes().value(QStringLiteral("format")) != kFormat)
            Fail(QStringLiteral("not a table data packet"));
        if (m_xml.attributes().value(QStringLiteral("version")) != kVersion)
            Fail(QStringLiteral("unknown data packet version \"%1\"")
                     .arg(m_xml.attributes().value(QStringLiteral("version"))));
        p.tableName = m_xml.attributes().value(QStringLiteral("table")).toString();
        bool seenFields = false;
        bool seenRows = false;
        // The order is enforced here: FIELDS once and first, ROWS once after it, INDEXES anywhere
        // after FIELDS. Any other element is refused, not skipped.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("FIELDS") && !seenFields) {
                ReadFields(p);
                seenFields = true;
            } else if (m_xml.name() == QLatin1String("INDEXES") && seenFields) {
                ReadIndexes(p);
            } else if (m_xml.name() == QLatin1String("ROWS") && seenFields && !seenRows) {
                ReadRows(p);
                seenRows = true;
            } else {
                Fail(QStringLiteral("unexpected element <%1>").arg(m_xml.name()));
            }
        }
        // readNextStartElement returns false both at the closing tag and on an XML error, so a
        // truncated file would look like a normal end without this check. The other reading loops
        // are followed by the same check for the same reason.
        CheckXml();
        if (!seenFields || !seenRows)
            Fail(QStringLiteral("the field definitions or the rows are missing"));
        // Nothing may follow the root element but comments and blanks.
        while (!m_xml.atEnd()) {
            // The loop above stops at the closing tag of the root, so the rest of the document has
            // to be read explicitly. An XML error also ends this loop and is reported by the check
            // after it.
            m_xml.readNext();
            if (m_xml.isStartElement() || (m_xml.isCharacters() && !m_xml.isWhitespace()))
                Fail(QStringLiteral("content after the data packet"));
        }
        CheckXml();
        return p;
    }

private:
    // Adds the reader's current line to the message. The file name is unknown here; Load puts it
    // in front.
    [[noreturn]] void Fail(const QString& what) const
    {
        throw EDatabaseError(QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(what));
    }

    void CheckXml() const
    {
        if (m_xml.hasError())
            Fail(m_xml.errorString());
    }

    QString Attr(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    bool HasAttr(const char* name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    // An absent attribute gives the fallback, but one that is present with any other word is an
    // error, so a misspelt flag does not quietly turn into the default.
    bool BoolAttr(const char* name, bool fallback) const
    {
        if (!HasAttr(name))
            return fallback;
        const QString v = Attr(name);
        if (v != QLatin1String("true") && v != QLatin1String("false"))
            Fail(QStringLiteral("attribute %1 is neither true nor false").arg(QLatin1String(name)));
        return v == QLatin1String("true");
    }

    std::optional<double> NumberAttr(const char* name) const
    {
        if (!HasAttr(name))
            return std::nullopt;
        bool ok = false;
        const double v = Attr(name).toDouble(&ok);
        if (!ok)
            Fail(QStringLiteral("attribute %1 is not a number").arg(QLatin1String(name)));
        return v;
    }

    // For sizes and widths: absent means 0, while a negative or non-numeric text is refused.
    int IntAttr(const char* name) const
    {
        if (!HasAttr(name))
            return 0;
        bool ok = false;
        const int v = Attr(name).toInt(&ok);
        if (!ok || v < 0)
            Fail(QStringLiteral("attribute %1 is not a count").arg(QLatin1String(name)));
        return v;
    }

    void ReadFields(TPacket& p)
    {
        QHash<QString, int> seen;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("FIELD"))
                Fail(QStringLiteral("unexpected element <%1> in the field definitions").arg(m_xml.name()));
            TFileField f;
            f.name = Attr("name");
            if (f.name.isEmpty())
                Fail(QStringLiteral("a field without a name"));
            // Names are compared in lower case, so CowId and cowid in one file count as a
            // duplicate. Otherwise both could land on the same field of a table that ignores
            // letter case.
            if (seen.contains(f.name.toLower()))
                Fail(QStringLiteral("field \"%1\" is defined twice").arg(f.name));
            const auto type = FieldTypeFromName(Attr("type"));
            if (!type)
                Fail(QStringLiteral("field \"%1\" has the unknown type \"%2\"").arg(f.name, Attr("type")));
            f.type = *type;
            f.size = IntAttr("size");
            f.wide = BoolAttr("wide", false);
            f.required = BoolAttr("required", false);
            f.min = NumberAttr("min");
            f.max = NumberAttr("max");
            f.label = Attr("label");
            f.width = IntAttr("width");
            f.format = Attr("format");
            if (HasAttr("align")) {
                const QString a = Attr("align");
                if (a == QLatin1String("left"))
                    f.alignment = TAlignment::Left;
                else if (a == QLatin1String("right"))
                    f.alignment = TAlignment::Right;
                else if (a == QLatin1String("center"))
                    f.alignment = TAlignment::Center;
                else
                    Fail(QStringLiteral("field \"%1\" has the unknown alignment \"%2\"").arg(f.name, a));
            }
            f.visible = BoolAttr("visible", true);
            f.readOnly = BoolAttr("readOnly", false);
            seen.insert(f.name.toLower(), static_cast<int>(p.fields.size()));
            p.fields.push_back(f);
            // Moves to the closing tag of this FIELD. Without it the next readNextStartElement
            // would meet that tag, return false and end the loop after the first field.
            m_xml.skipCurrentElement();
        }
        CheckXml();
        if (p.fields.empty())
            Fail(QStringLiteral("the packet defines no fields"));
        // The keys keep the exact spelling, so the names used in rows must match the definitions
        // letter for letter, unlike the duplicate test above.
        for (std::size_t i = 0; i < p.fields.size(); ++i)
            m_fieldByName.insert(p.fields[i].name, static_cast<int>(i));
    }

    // Collects the definitions without checking that the named fields exist. Install hands them to
    // the table only when the table takes over the file's definitions.
    void ReadIndexes(TPacket& p)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("INDEX"))
                Fail(QStringLiteral("unexpected element <%1> in the index definitions").arg(m_xml.name()));
            TIndexDef def;
            def.name = Attr("name");
            def.fields = Attr("fields");
            def.descendingFields = Attr("descending");
            def.unique = BoolAttr("unique", false);
            def.caseInsensitive = BoolAttr("caseInsensitive", false);
            p.indexes.push_back(def);
            m_xml.skipCurrentElement();
        }
        CheckXml();
    }

    void ReadRows(TPacket& p)
    {
        bool ok = false;
        const qint64 count = m_xml.attributes().value(QStringLiteral("count")).toLongLong(&ok);
        if (!ok || count < 0)
            Fail(QStringLiteral("the row count is missing"));
        // The count comes from the file, so the memory reserved up front is capped. A larger
        // packet still loads; the vector just grows as the rows arrive.
        p.rows.reserve(static_cast<std::size_t>(std::min<qint64>(count, 10'000'000)));
        const std::size_t n = p.fields.size();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("ROW"))
                Fail(QStringLiteral("unexpected element <%1> among the rows").arg(m_xml.name()));
            // Starts with an untouched value for every field, so those without an attribute stay
            // null.
            std::vector<TValue> values(n);
            std::size_t guess = 0;
            for (const QXmlStreamAttribute& a : m_xml.attributes()) {
                // The values come in field order: the next field is tried before the name table.
                while (guess < n && p.fields[guess].name != a.name())
                    ++guess;
                std::size_t index = guess;
                // With fields A, B and C, a row holding A and C matches A at 0, steps over the
                // null B and takes C at 2 without a lookup. Only a name out of order or unknown
                // runs the guess up to n and needs the hash; the guess then restarts at 0 for the
                // next attribute.
                if (guess == n) {
                    const auto it = m_fieldByName.constFind(a.name().toString());
                    if (it == m_fieldByName.constEnd())
                        Fail(QStringLiteral("row %1 has a value of the unknown field \"%2\"")
                                 .arg(p.rows.size() + 1)
                                 .arg(a.name()));
                    index = static_cast<std::size_t>(*it);
                    guess = 0;
                } else {
                    ++guess;
                }
                const TFileField& f = p.fields[index];
                if (!ParseValue(f.type, a.value(), &values[index]))
                    Fail(QStringLiteral("row %1: \"%2\" is not a valid %3 value for field \"%4\"")
                             .arg(p.rows.size() + 1)
                             .arg(a.value(), FieldTypeName(f.type), f.name));
            }
            // This loop ends at the closing tag of the ROW, which is why the row needs no
            // skipCurrentElement of its own. If an XML error ends it, the partial row is still
            // added, but the check after the outer loop then discards the whole packet.
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("TEXT"))
                    Fail(QStringLiteral("unexpected element <%1> in a row").arg(m_xml.name()));
                const auto it = m_fieldByName.constFind(Attr("field"));
                // The decoded value is stored as text without going through ParseValue, so the
                // field type has to be tested here.
                if (it == m_fieldByName.constEnd() || p.fields[static_cast<std::size_t>(*it)].type != TFieldType::Text)
                    Fail(
                        QStringLiteral("row %1: encoded text for an unknown or non-text field").arg(p.rows.size() + 1));
                // Decoding in this mode fails at an invalid character instead of skipping it, so
                // damage is reported and not loaded as altered text.
                const auto result = QByteArray::fromBase64Encoding(Attr("utf16le").toLatin1(),
                                                                   QByteArray::AbortOnBase64DecodingErrors);
                const QByteArray* decoded = &result.decoded;
                // Each UTF-16 unit takes two bytes, so an odd number of bytes means that part of
                // the text is lost.
                if (!result || decoded->size() % 2 != 0)
                    Fail(QStringLiteral("row %1: damaged encoded text").arg(p.rows.size() + 1));
                QString text(decoded->size() / 2, Qt::Uninitialized);
                for (qsizetype k = 0; k < text.size(); ++k) {
                    const auto lo = static_cast<unsigned char>(decoded->at(2 * k));
                    const auto hi = static_cast<unsigned char>(decoded->at(2 * k + 1));
                    // The low byte comes first, as Save writes it: the bytes 41 00 give 0x0041,
                    // the letter A.
                    text[k] = QChar(static_cast<char16_t>(lo | (hi << 8)));
                }
                values[static_cast<std::size_t>(*it)] = TValue::FromText(text);
                m_xml.skipCurrentElement();
            }
            p.rows.push_back(std::move(values));
        }
        CheckXml();
        // Catches a file that is well-formed XML but has had rows removed or added since the count
        // was written.
        if (static_cast<qint64>(p.rows.size()) != count)
            Fail(QStringLiteral("%1 rows where the packet announces %2").arg(p.rows.size()).arg(count));
    }

    QXmlStreamReader m_xml;
    QHash<QString, int> m_fieldByName;
};

// Moves a parsed packet into the table in one of two ways, depending on whether the table already
// has fields. It does not undo its own steps: when it throws, Load cleans up.
void Install(TTable& table, TPacket packet)
{
    if (table.FieldCount() == 0) {
        if (table.Name().isEmpty())
            table.SetName(packet.tableName);
        for (const TFileField& f : packet.fields) {
            TField& field = table.AddField(f.name, f.type, f.size);
            field.SetWide(f.wide).SetRequired(f.required).SetMinValue(f.min).SetMaxValue(f.max);
            field.SetDisplayLabel(f.label).SetDisplayWidth(f.width).SetDisplayFormat(f.format);
            if (f.alignment)
                field.SetAlignment(*f.alignment);
            field.SetVisible(f.visible).SetReadOnly(f.readOnly);
        }
        for (const TIndexDef& def : packet.indexes)
            table.AddIndex(def);
        // The fields were added to an empty table in file order, so the columns of the rows
        // already line up and need no remapping.
        table.ReplaceRows(std::move(packet.rows));
        return;
    }
    // The table's own definitions: the file's fields are taken by name.
    std::vector<int> target;
    // Builds the mapping from file column to table column: target[k] is the table position of the
    // k-th file field. Names and types are all checked here, before any row is converted.
    for (const TFileField& f : packet.fields) {
        const int i = table.FindField(f.name);
        // A calculated field counts as missing, because its values are not stored and so cannot be
        // taken from a file.
        if (i < 0 || table.Field(i).IsCalculated())
            throw EDatabaseError(QStringLiteral("the table \"%1\" has no field \"%2\"").arg(table.Name(), f.name));
        // The types must be identical; even a SmallInt column is not accepted for an Integer
        // field.
        if (table.Field(i).Type() != f.type)
            throw EDatabaseError(QStringLiteral("field \"%1\" is %2 in the file but %3 in the table")
                                     .arg(f.name, FieldTypeName(f.type), FieldTypeName(table.Field(i).Type())));
        target.push_back(i);
    }
    std::vector<std::vector<TValue>> rows;
    rows.reserve(packet.rows.size());
    const std::size_t fieldCount = static_cast<std::size_t>(table.FieldCount());
    for (std::vector<TValue>& fileRow : packet.rows) {
        // The row is as wide as the table, so fields that the file lacks, and calculated ones,
        // keep an empty value.
        std::vector<TValue> row(fieldCount);
        for (std::size_t k = 0; k < target.size(); ++k) {
            TValue& v = fileRow[k];
            const TField& field = table.Field(target[k]);
            // The table's own size wins over the file's: with size 3, Green is stored as Gre. A
            // size of 0 sets no limit here.
            if (field.Type() == TFieldType::Text && field.Size() > 0 && v.TextView().size() > field.Size())
                v = TValue::FromText(v.TextView().left(field.Size()));
            row[static_cast<std::size_t>(target[k])] = std::move(v);
        }
        rows.push_back(std::move(row));
    }
    table.ReplaceRows(std::move(rows));
}

} // namespace

void Save(const TTable& table, const QString& fileName)
{
    // The output goes to a temporary file until commit, so leaving this function early by an
    // exception drops it and keeps the old file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EDatabaseError(
            QStringLiteral("Cannot write the data packet \"%1\": %2").arg(fileName, file.errorString()));
    QXmlStreamWriter xml(&file);
    // Line breaks between elements let the line number in a reading error point at a particular
    // row. They cannot alter data, since every value sits in an attribute.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("format"), kFormat);
    xml.writeAttribute(QStringLiteral("version"), kVersion);
    if (!table.Name().isEmpty())
        xml.writeAttribute(QStringLiteral("table"), table.Name());

    // Table positions of the fields written, in definition order. The rows go through the same
    // list, which gives the attribute order that ReadRows is fastest with.
    std::vector<int> stored;
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField& f = table.Field(i);
        if (f.IsCalculated())
            continue;
        stored.push_back(i);
        xml.writeStartElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("name"), f.Name());
        xml.writeAttribute(QStringLiteral("type"), FieldTypeName(f.Type()));
        if (f.Type() == TFieldType::Text) {
            xml.writeAttribute(QStringLiteral("size"), QString::number(f.Size()));
            xml.writeAttribute(QStringLiteral("wide"), BoolText(f.IsWide()));
        }
        xml.writeAttribute(QStringLiteral("required"), BoolText(f.Required()));
        if (f.MinValue())
            xml.writeAttribute(QStringLiteral("min"),
                               QString::number(*f.MinValue(), 'g', QLocale::FloatingPointShortest));
        if (f.MaxValue())
            xml.writeAttribute(QStringLiteral("max"),
                               QString::number(*f.MaxValue(), 'g', QLocale::FloatingPointShortest));
        // Label, width, format and alignment are written only when the field has its own, so a
        // default is not turned into a fixed setting by saving and loading.
        if (!f.OwnDisplayLabel().isEmpty())
            xml.writeAttribute(QStringLiteral("label"), f.OwnDisplayLabel());
        if (f.HasOwnDisplayWidth())
            xml.writeAttribute(QStringLiteral("width"), QString::number(f.DisplayWidth()));
        if (!f.DisplayFormat().isEmpty())
            xml.writeAttribute(QStringLiteral("format"), f.DisplayFormat());
        if (f.HasOwnAlignment())
            xml.writeAttribute(QStringLiteral("align"), AlignmentText(f.Alignment()));
        xml.writeAttribute(QStringLiteral("visible"), BoolText(f.Visible()));
        xml.writeAttribute(QStringLiteral("readOnly"), BoolText(f.ReadOnly()));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("INDEXES"));
    for (const TIndexDef& def : table.Indexes()) {
        xml.writeStartElement(QStringLiteral("INDEX"));
        xml.writeAttribute(QStringLiteral("name"), def.name);
        xml.writeAttribute(QStringLiteral("fields"), def.fields);
        if (!def.descendingFields.isEmpty())
            xml.writeAttribute(QStringLiteral("descending"), def.descendingFields);
        xml.writeAttribute(QStringLiteral("unique"), BoolText(def.unique));
        xml.writeAttribute(QStringLiteral("caseInsensitive"), BoolText(def.caseInsensitive));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("ROWS"));
    // ReadRows refuses a packet whose count differs from its number of ROW elements, so
    // RecordCount must agree with the records that ForEachRecord visits.
    xml.writeAttribute(QStringLiteral("count"), QString::number(table.RecordCount()));
    std::vector<int> encoded;
    table.ForEachRecord([&](const TRecord& record) {
        xml.writeStartElement(QStringLiteral("ROW"));
        encoded.clear();
        for (int i : stored) {
            const TValue& v = record.Stored(i);
            if (v.IsNull())
                continue;
            if (v.Kind() == TValue::TKind::Text && !XmlSafe(v.TextView())) {
                // Attributes must be written before any child element, so unsafe texts are only
                // noted here and follow once the attributes of the row are complete.
                encoded.push_back(i);
                continue;
            }
            xml.writeAttribute(table.Field(i).Name(), ValueText(v));
        }
        for (int i : encoded) {
            xml.writeStartElement(QStringLiteral("TEXT"));
            xml.writeAttribute(QStringLiteral("field"), table.Field(i).Name());
            // UTF-16 code units as they are, so that even a lone surrogate half comes back.
            const QStringView text = record.Stored(i).TextView();
            QByteArray units;
            units.reserve(text.size() * 2);
            for (QChar c : text) {
                // Low byte first, then high byte. A text of the single unit 0x0001 becomes the
                // bytes 01 00 and is written as AQA=.
                units.append(static_cast<char>(c.unicode() & 0xFF));
                units.append(static_cast<char>(c.unicode() >> 8));
            }
            xml.writeAttribute(QStringLiteral("utf16le"), QString::fromLatin1(units.toBase64()));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer keeps its error state once a write has failed, so one check after the last
    // element covers the whole document.
    if (xml.hasError()) {
        file.cancelWriting();
        throw EDatabaseError(
            QStringLiteral("Cannot write the data packet \"%1\": %2").arg(fileName, file.errorString()));
    }
    // Only this call replaces the target file, and it can still fail, so its result decides
    // whether the save succeeded.
    if (!file.commit())
        throw EDatabaseError(
            QStringLiteral("Cannot write the data packet \"%1\": %2").arg(fileName, file.errorString()));
}

void Load(TTable& table, const QString& fileName)
{
    // Remembered before anything is read, because Install may already have added fields when it
    // fails, and FieldCount would then no longer tell whose definitions they are.
    const bool takesDefinitions = table.FieldCount() == 0;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EDatabaseError(file.errorString());
        TReader reader(&file);
        // Read finishes completely before Install starts, so an error in the XML or in a value
        // never meets a partly changed table.
        Install(table, reader.Read());
    } catch (const EDatabaseError& e) {
        // Definitions taken from the file are removed again, while a table that came with its own
        // fields keeps them and loses only its rows. This also happens when the file cannot be
        // opened.
        if (takesDefinitions)
            table.ClearDefinitions();
        else
            table.EmptyTable();
        throw EDatabaseError(QStringLiteral("The data packet \"%1\" cannot be read: %2").arg(fileName, e.Message()));
    }
}

} // namespace DataPacket
