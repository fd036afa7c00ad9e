#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

// The Windows private-profile functions on one initialisation file. Section and key names compare
// without regard to case; the first match wins; a missing key reads as the caller's default. The
// file is read anew for every operation (its lines are parsed again only when its bytes changed), and
// every write reaches the disk at once, atomically
// (a temporary file, then a rename). A write changes only its own line: a new key goes at the end
// of its section, a new section at the end of the file; comments, blank lines and unknown lines
// stay byte for byte. The text is Windows-1252 with CR LF line ends for lines the program writes.
class TIniFile
{
public:
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal with a "0x" (or "$") prefix; anything else reads as the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Read as an integer; non-zero is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // The locale's short date format; empty or unreadable reads as the default (invalid = no date).
    QDate ReadDate(const QString& section, const QString& key, const QDate& defaultValue) const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSectionKeys(const QString& section) const;

    // A settings file holds a few kilobytes; one larger than this counts as unreadable.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    // Each write returns false (with LastError() set) when the file could not be written, or
    // exists but could not be read (it is never replaced by a file made from nothing). A file
    // larger than 4 MB counts as one that cannot be read.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);         // "1" / "0"
    bool WriteDate(const QString& section, const QString& key, const QDate& value); // empty when invalid
    bool DeleteKey(const QString& section, const QString& key);
    bool EraseSection(const QString& section);

    QString LastError() const { return m_lastError; }

private:
    struct TDocument;
    // Reads the file; its lines are parsed again only when the bytes differ from the last reading.
    const TDocument& Document() const;

    QString m_fileName;
    mutable QString m_lastError;
    mutable std::shared_ptr<const TDocument> m_document;
};
