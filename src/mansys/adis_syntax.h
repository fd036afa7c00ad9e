#pragma once

// ADIS (Agricultural Data Interchange Syntax): the line-oriented text format in which the farm's
// management system and this program exchange event data. This header holds the syntax only:
// line codes, element groups, field layout, decoding of values by element kind, and the files
// themselves (Windows-1252; written with CR LF; read with CR, LF or CR LF as line end). Which
// entities and elements exist is the business of dd_items.h.
//
// Positions in a line are 1-based, as the format describes them.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// How an element's value is written and read.
enum class TElementKind : quint8 {
    Text,               // left-aligned, blank-padded; read unchanged
    SeNumber,           // herd number with the prefix "SE"
    NumericText,        // text that begins with a number; only the leading digits and '-' are kept
    Date,               // "yyyymmdd"
    Integer,            // decimal digits
    Decimal,            // digits with implied decimals ("125", 1 decimal = 12.5)
    DecimalZeroMissing, // as Decimal; a zero stands for "no value" in the checks that use it
    Code,               // integer code; 0 means "no code"
    Sex,                // one character: M/1 male (1), F/2 female (2), anything else 255
};

// The two-letter code that starts every line. Failure stands for a line that begins with "F"
// (a peer's own fault line: the whole answer is refused); Short for a line of fewer than two
// characters; Other for any code this program neither writes nor reads.
enum class TAdisLineCode : quint8 { DH, VH, DN, VN, SN, RN, ON, ZN, DF, VF, Failure, Other, Short };

// A decoded value: numbers, codes and dates (as day numbers) in `value`, -1 when unset;
// text kinds in `text`.
struct TAdisValue
{
    double value = -1.0;
    QString text;
    bool IsSet() const { return value != -1.0; }
};

// Where an element's value lies in a value line, resolved from a definition line.
struct TAdisPlace
{
    qsizetype position = 0; // 1-based; 0 = the element has no position
    int width = 0;
    int decimals = 0;
};

// The element groups of one definition line ("DH"/"DN"), walked once. A group is 11 characters:
// element number (8 digits), field width (2 digits), implied decimals (1 digit). The value of the
// k-th group starts at position 9 plus the widths of the groups before it. A group whose width is
// not two digits ends the walk: it and the groups after it are not usable, because the positions
// after it cannot be known.
class TAdisDefinition
{
public:
    TAdisDefinition() = default;
    explicit TAdisDefinition(const QString& line);

    // False when a group's width did not convert.
    bool WidthsValid() const { return m_widthsValid; }
    qsizetype GroupCount() const { return m_groups.size(); }

    // Finds the group equal to `expectedGroup` character for character. A group with the same
    // element number but another width or number of decimals is not this element.
    bool Locate(QStringView expectedGroup, TAdisPlace* place) const;

private:
    struct TGroup
    {
        qsizetype offset;   // 0-based offset of the group in the line
        qsizetype position; // 1-based value position
        int width;
        int decimals;
    };
    QString m_line;
    QList<TGroup> m_groups;
    bool m_widthsValid = true;
};

class TAdis
{
public:
    static constexpr int kEntityPosition = 3;  // positions 3-8: the entity number
    static constexpr int kContentPosition = 9; // first group / first value
    static constexpr int kGroupLength = 11;

    // --- Lines -------------------------------------------------------------------------------
    static TAdisLineCode LineCode(QStringView line);
    // The entity number of positions 3-8, or -1 when the line is too short or they are not six
    // decimal digits.
    static int EntityNumber(QStringView line);
    static QString EntityNumberText(int entityNumber); // six digits, zero-filled

    // --- Element groups ----------------------------------------------------------------------
    // The 11-character group, or empty text for an element without element number (< 0).
    static QString ElementGroup(int elementNumber, int width, int decimals);
    // Width of a group (its characters 9-10), or -1 when they are not two digits.
    static int GroupWidth(QStringView group);

    // --- Values ------------------------------------------------------------------------------
    // True when the text is made only of missing-value marks ("?", or "|" which counts as "?");
    // true for an empty text.
    static bool IsAllMissing(QStringView text);
    // Decodes a whole field by the element's kind. "|" counts as "?".
    static TAdisValue DecodeField(TElementKind kind, QStringView field, int decimals);
    // Reads and decodes the field at `place` of a value line. Without a position the element gets
    // no value (text kinds an empty text). When the line ends inside the field, text and SE-number
    // elements take the characters that are there, a sex element reads as 255 and every other
    // kind gets no value.
    static TAdisValue ReadField(QStringView line, const TAdisPlace& place, TElementKind kind);

    // --- Writing -----------------------------------------------------------------------------
    static QString TextField(const QString& text, int width); // blank-padded or cut to width
    static QString DateField(const QDate& date);              // "yyyymmdd"; "????????" when no date
    // One search criterion of an "SN" line: the group, then the lower and the upper bound, each
    // blank-padded or cut to the group's width.
    static QString SearchCriterion(const QString& group, const QString& lower, const QString& upper);
    static QString AnswerPathLine(const QString& path) { return QStringLiteral("ON") + path; }
    static QString EndLine() { return QStringLiteral("ZN"); }
    // "DF"/"VF" lines of the error file: the code, then the line from its third character on.
    static QString ErrorDefinitionLine(const QString& definitionLine);
    static QString ErrorValueLine(const QString& valueLine);

    // --- Files -------------------------------------------------------------------------------
    // Windows-1252 text, every line (the last one too) ended by CR LF.
    static QByteArray EncodeLines(const QStringList& lines);
    // Splits Windows-1252 bytes into lines: CR, LF and CR LF each end a line; a last line without
    // an end still counts; a line has no length limit. The one reader of ADIS lines (ReadLines
    // reads a file with it).
    static QStringList SplitLines(const QByteArray& bytes);
    // Write atomically (a failed write leaves the old file as it was); false and the reason in
    // `error` on failure.
    static bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr);
    static bool ReadLines(const QString& path, QStringList* lines, QString* error = nullptr);
};
