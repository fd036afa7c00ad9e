/*
 * Reads and edits an INI file, leaving the bytes an edit does not concern as they were. Every
 * operation starts at Document(), which rereads the file but parses it again only when its bytes
 * have changed; the typed readers and writers convert around ReadString and WriteString. A write
 * edits its own copy of the document at the recorded line offsets and replaces the whole file
 * through Commit. The offsets are stale after an edit, so a write makes one edit only and the next
 * operation indexes the new file. Names are compared without regard to case, and the first match
 * wins.
 */
#include "platform/ini_file.h"

#include "platform/code_page.h"
#include "platform/locale_formats.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace IniFileParts {

// One physical line of the file: where its text and its line end lie in the raw bytes.
struct TLine
{
    // Offsets count from the start of TDocument::bytes. In "[A]", CR LF, "x=1" the second line has
    // start 5, length 3 and eolLength 0.
    qsizetype start = 0;  // first byte of the text
    qsizetype length = 0; // bytes of text, without the line end
    // 0 only for a last line that has no line end; WriteString relies on this when it appends.
    qsizetype eolLength = 0;
};

// Other covers blank lines, comments and lines that cannot be parsed: lookups pass over them, but
// their bytes stay in the file.
enum class TLineKind { Other, Section, Key };

struct TParsedLine
{
    TLineKind kind = TLineKind::Other;
    QString name;  // section name or key name, trimmed
    QString value; // value of a key line, trimmed (one pair of surrounding quotes removed)
};

TParsedLine ParseLine(const QString& text)
{
    TParsedLine p;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // Without a closing bracket the line stays Other and does not end the section before it.
        // Text after the bracket is ignored.
        if (close > 0) {
            p.kind = TLineKind::Section;
            p.name = t.mid(1, close - 1).trimmed();
        }
        return p;
    }
    if (t.startsWith(QLatin1Char(';')))
        return p;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // Neither a line without '=' nor one with an empty key name is a key. The first '=' splits, so
    // "a=b=c" is key "a" with value "b=c".
    if (eq <= 0)
        return p;
    p.kind = TLineKind::Key;
    p.name = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes
    // survive, since trimming came first.
    if (v.size() >= 2
        && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    p.value = v;
    return p;
}

} // namespace IniFileParts

using namespace IniFileParts;

struct TIniFile::TDocument
{
    QByteArray bytes;
    std::vector<TLine> lines;
    std::vector<TParsedLine> parsed;       // one per line
    std::vector<std::size_t> sectionLines; // the lines that open a section, in order
    // The file is there but could not be read: a write must fail rather than replace it.
    bool unreadable = false;
    QString readError;

    QString Text(const TLine& l) const
    {
        // The raw data is wrapped without a copy, which holds because the conversion is finished
        // before the bytes can change.
        return TCodePage::ToUnicode(QByteArray::fromRawData(bytes.constData() + l.start, l.length));
    }

    const TParsedLine& Parse(std::size_t i) const { return parsed[i]; }

    // Splits the bytes into lines and parses each once.
    void Index()
    {
        // Appends to the three vectors without clearing them, so it must run once, on a fresh
        // document.
        const QByteArray& b = bytes;
        qsizetype pos = 0;
        const qsizetype n = b.size();
        while (pos < n) {
            TLine line;
            line.start = pos;
            qsizetype i = pos;
            while (i < n && b[i] != '\r' && b[i] != '\n')
                ++i;
            line.length = i - pos;
            // CR LF is one line end of two bytes; a lone CR or LF is one of a single byte, so
            // files with mixed line ends keep their lines.
            if (i < n)
                line.eolLength = (b[i] == '\r' && i + 1 < n && b[i + 1] == '\n') ? 2 : 1;
            lines.push_back(line);
            parsed.push_back(ParseLine(Text(line)));
            if (parsed.back().kind == TLineKind::Section)
                sectionLines.push_back(lines.size() - 1);
            pos = i + line.eolLength;
        }
    }

    // The range of lines of the first section of that name: [header, end).
    std::optional<std::pair<std::size_t, std::size_t>> FindSection(const QString& section) const
    {
        // Sections of the same name are not merged: keys in a later one are not found, though
        // ReadSections lists its name too.
        for (std::size_t k = 0; k < sectionLines.size(); ++k) {
            if (parsed[sectionLines[k]].name.compare(section, Qt::CaseInsensitive) == 0) {
                const std::size_t end = k + 1 < sectionLines.size() ? sectionLines[k + 1] : lines.size();
                return std::make_pair(sectionLines[k], end);
            }
        }
        return std::nullopt;
    }

    std::optional<std::size_t> FindKey(std::pair<std::size_t, std::size_t> range, const QString& key) const
    {
        for (std::size_t i = range.first + 1; i < range.second; ++i) {
            const TParsedLine& p = parsed[i];
            if (p.kind == TLineKind::Key && p.name.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return std::nullopt;
    }
};

namespace {

const QByteArray kCrLf("\r\n");

} // namespace

TIniFile::TIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{}

// The reference points into m_document and may be invalid after the next call, which can replace
// the document.
const TIniFile::TDocument& TIniFile::Document() const
{
    QFile f(m_fileName);
    auto doc = std::make_shared<TDocument>();
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that does not exist is an empty document instead: reads give their defaults and
        // the first write creates it.
        if (f.exists()) {
            doc->unreadable = true;
            doc->readError = f.errorString();
        }
        m_document = doc;
        return *m_document;
    }
    if (f.size() > kMaxFileSize) {
        doc->unreadable = true;
        // Every operation reads the whole file, so one far larger (a stray log or data file in its
        // place) would make each read slow; it is refused as a file that cannot be read is: reads
        // give the defaults and writes fail without touching it.
        doc->readError = QStringLiteral("The file is larger than %1 MB.").arg(kMaxFileSize / (1024 * 1024));
        m_document = doc;
        return *m_document;
    }
    doc->bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        doc->unreadable = true;
        doc->readError = f.errorString();
        // Part of the file may have been read; dropping it makes reads give their defaults and not
        // values from half a file.
        doc->bytes.clear();
        m_document = doc;
        return *m_document;
    }
    // The same bytes as last time: the lines parsed then still hold.
    if (m_document && !m_document->unreadable && m_document->bytes == doc->bytes)
        return *m_document;
    doc->Index();
    m_document = doc;
    return *m_document;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TDocument& doc = Document();
    const auto range = doc.FindSection(section);
    if (!range)
        return defaultValue;
    const auto line = doc.FindKey(*range, key);
    if (!line)
        return defaultValue;
    // A key that is there with nothing after '=' gives an empty string, not the default.
    return doc.Parse(*line).value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    // An empty default makes a missing key and an empty value look the same; both give the
    // caller's default.
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    int value = 0;
    // Hexadecimal is read as unsigned so that all 32 bits can be given: 0xFFFFFFFF becomes -1.
    // Text that is no number, or does not fit, leaves ok false.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = static_cast<int>(text.mid(2).toUInt(&ok, 16));
    else if (text.startsWith(QLatin1Char('$')))
        value = static_cast<int>(text.mid(1).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Only numbers count: any nonzero one is true, while a word such as "yes" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDate TIniFile::ReadDate(const QString& section, const QString& key, const QDate& defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    const QDate date = TLocaleFormats::ParseDate(text);
    return date.isValid() ? date : defaultValue;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return Document().FindSection(section).has_value();
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    const TDocument& doc = Document();
    const auto range = doc.FindSection(section);
    return range && doc.FindKey(*range, key).has_value();
}

QStringList TIniFile::ReadSections() const
{
    const TDocument& doc = Document();
    QStringList result;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const TParsedLine& p = doc.Parse(i);
        if (p.kind == TLineKind::Section)
            result.append(p.name);
    }
    return result;
}

QStringList TIniFile::ReadSectionKeys(const QString& section) const
{
    const TDocument& doc = Document();
    QStringList result;
    const auto range = doc.FindSection(section);
    if (!range)
        return result;
    // Starts below the header. A key that occurs twice is listed twice, although ReadString sees
    // only the first.
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const TParsedLine& p = doc.Parse(i);
        if (p.kind == TLineKind::Key)
            result.append(p.name);
    }
    return result;
}

namespace {

bool Commit(const QString& fileName, const QByteArray& bytes, QString* error)
{
    // The new content goes to a temporary file that takes the name at commit, so a failure before
    // that leaves the old file in place.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    if (out.write(bytes) != bytes.size()) {
        *error = out.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    m_lastError.clear();
    // A copy, because the edit below must not alter the cached document: Document() compares its
    // bytes with the file to decide whether the parsed lines still hold.
    TDocument doc = Document();
    if (doc.unreadable) {
        m_lastError = doc.readError;
        return false;
    }
    QByteArray& b = doc.bytes;
    // Used only for a key that is not there yet; an existing line is rebuilt from its own text
    // further down.
    const QByteArray keyLine = TCodePage::FromUnicode(key + QLatin1Char('=') + value);
    const auto range = doc.FindSection(section);
    if (!range) {
        QByteArray add;
        // A new section is set off by a blank line. A last line without a line end gets one first,
        // or the header would be joined to it.
        if (!b.isEmpty()) {
            if (!b.endsWith('\n') && !b.endsWith('\r'))
                add += kCrLf;
            add += kCrLf;
        }
        add += '[' + TCodePage::FromUnicode(section) + ']' + kCrLf + keyLine + kCrLf;
        b += add;
        return Commit(m_fileName, b, &m_lastError);
    }
    if (const auto line = doc.FindKey(*range, key)) {
        // Writing the value the key already has changes nothing, not even the line's spelling.
        if (doc.Parse(*line).value == value)
            return true;
        const TLine& l = doc.lines[*line];
        // Keep the key as it is spelled in the file; only the value changes.
        const QString text = doc.Text(l);
        // Searched in the untrimmed text, so indentation and blanks before '=' stay: writing 7
        // over "  Herd = 5" gives "  Herd =7". The line end lies outside the replaced range.
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const QByteArray replacement = TCodePage::FromUnicode(text.left(eq + 1) + value);
        b.replace(l.start, l.length, replacement);
        return Commit(m_fileName, b, &m_lastError);
    }
    // A new key goes after the last non-blank line of its section.
    std::size_t last = range->first;
    // Starting from the header puts the first key of an empty section right below it. Comments
    // count as non-blank, and blank lines before the next section stay below the new key.
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        if (!doc.Text(doc.lines[i]).trimmed().isEmpty())
            last = i;
    }
    const TLine& l = doc.lines[last];
    // The line is the last of the file and lacks a line end; without the added one the new key
    // would run on from its text.
    if (l.eolLength == 0) {
        b.insert(l.start + l.length, kCrLf + keyLine + kCrLf);
    } else {
        b.insert(l.start + l.length + l.eolLength, keyLine + kCrLf);
    }
    return Commit(m_fileName, b, &m_lastError);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::WriteDate(const QString& section, const QString& key, const QDate& value)
{
    // A date that is not set is stored as an empty value, which ReadDate answers with its default.
    return WriteString(section, key, value.isValid() ? TLocaleFormats::FormatDate(value) : QString());
}

bool TIniFile::DeleteKey(const QString& section, const QString& key)
{
    m_lastError.clear();
    TDocument doc = Document();
    if (doc.unreadable) {
        m_lastError = doc.readError;
        return false;
    }
    const auto range = doc.FindSection(section);
    // A missing section or key counts as deleted: success, and the file is not written.
    if (!range)
        return true;
    const auto line = doc.FindKey(*range, key);
    if (!line)
        return true;
    const TLine& l = doc.lines[*line];
    // The line end goes too, so no blank line is left. Only the first match is removed; a repeat
    // of the key further down is what reads find from then on.
    doc.bytes.remove(l.start, l.length + l.eolLength);
    return Commit(m_fileName, doc.bytes, &m_lastError);
}

bool TIniFile::EraseSection(const QString& section)
{
    m_lastError.clear();
    TDocument doc = Document();
    if (doc.unreadable) {
        m_lastError = doc.readError;
        return false;
    }
    const auto range = doc.FindSection(section);
    if (!range)
        return true;
    const TLine& first = doc.lines[range->first];
    const qsizetype from = first.start;
    qsizetype to = doc.bytes.size();
    // The cut ends where the next header starts, so comments and blank lines just above that
    // header go with the erased section. The last section is cut to the end of the file.
    if (range->second < doc.lines.size())
        to = doc.lines[range->second].start;
    doc.bytes.remove(from, to - from);
    return Commit(m_fileName, doc.bytes, &m_lastError);
}
