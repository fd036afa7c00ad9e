#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QtGlobal>

#include <optional>

// The types a field can have. Text has a size (characters); a wide text is kept as a flag on the
// field only (every text is Unicode here).
enum class TFieldType : quint8 { Integer, SmallInt, Float, Date, Time, DateTime, Text, Boolean };

// "Integer", "SmallInt", "Float", "Date", "Time", "DateTime", "Text", "Boolean" (data packets).
QString FieldTypeName(TFieldType type);
// The type of a name as FieldTypeName writes it (letter case ignored); nullopt for any other name.
std::optional<TFieldType> FieldTypeFromName(const QString& name);

// One typed value of a field, or null. Null is distinct from an empty text.
//
// Dates, times and date-times are wall-clock values without a time zone: a date is its Julian day
// number, a time the milliseconds since midnight, a date-time the Julian day times 86 400 000 plus
// the milliseconds of the day, so arithmetic and comparisons never see a daylight-saving shift.
// QDateTime results are in Qt::UTC and only carry the wall-clock date and time.
//
// 16 bytes; a text of up to seven characters lies in the value itself, a longer one is shared
// (copying a value never copies its characters).
class TValue
{
public:
    enum class TKind : quint8 { Null, Integer, Float, Boolean, Date, Time, DateTime, Text };
    static constexpr qint64 kMSecsPerDay = 86400000;
    static constexpr int kShortText = 7; // the characters of a text that a value holds itself

    TValue() noexcept {}
    TValue(const TValue& other) noexcept
    {
        m_u = other.m_u;
        if (IsHeapText())
            ++m_u.n.t->ref;
    }
    TValue(TValue&& other) noexcept
    {
        m_u = other.m_u;
        other.m_u.n = {};
    }
    TValue& operator=(const TValue& other) noexcept
    {
        if (this != &other) {
            if (other.IsHeapText())
                ++other.m_u.n.t->ref;
            Release();
            m_u = other.m_u;
        }
        return *this;
    }
    TValue& operator=(TValue&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_u = other.m_u;
            other.m_u.n = {};
        }
        return *this;
    }
    ~TValue() { Release(); }

    static TValue Null() { return {}; }
    static TValue FromInteger(qint64 value)
    {
        TValue v;
        v.m_u.n.kind = TKind::Integer;
        v.m_u.n.i = value;
        return v;
    }
    static TValue FromFloat(double value)
    {
        TValue v;
        v.m_u.n.kind = TKind::Float;
        v.m_u.n.f = value;
        return v;
    }
    static TValue FromBoolean(bool value);
    static TValue FromText(const QString& value); // never null: a null QString gives an empty text
    static TValue FromText(QStringView value);    // never null
    static TValue FromDate(const QDate& date);    // invalid date: null
    static TValue FromTime(const QTime& time);    // invalid time: null
    // The wall-clock date and time of the value as it stands (its time spec is not applied).
    static TValue FromDateTime(const QDateTime& dateTime);            // invalid: null
    static TValue FromDateTime(const QDate& date, const QTime& time); // invalid date: null; invalid time: midnight
    static TValue FromJulianDay(qint64 julianDay)
    {
        TValue v;
        v.m_u.n.kind = TKind::Date;
        v.m_u.n.i = julianDay;
        return v;
    }
    // The same in place: the value becomes the new one without a temporary (a temporary costs a
    // stalled 16-byte copy where rows are filled value by value).
    void SetNull() noexcept { Release(); }
    void SetInteger(qint64 value) noexcept { SetNumber(TKind::Integer, value); }
    void SetFloat(double value) noexcept
    {
        Release();
        m_u.n.kind = TKind::Float;
        m_u.n.f = value;
    }
    // A text of up to kShortText characters; a longer one is made shared as FromText does.
    void SetText(QStringView value);
    static TValue FromMSecsOfDay(qint64 msecs);    // taken modulo one day
    static TValue FromDateTimeMSecs(qint64 msecs); // Julian day * 86 400 000 + milliseconds of the day

    TKind Kind() const { return m_u.n.kind; }
    bool IsNull() const { return m_u.n.kind == TKind::Null; }
    bool IsNumeric() const
    {
        return m_u.n.kind == TKind::Integer || m_u.n.kind == TKind::Float || m_u.n.kind == TKind::Boolean;
    }

    // Numbers: integers and booleans as they are, floats rounded half away from zero. 0 otherwise.
    qint64 AsInteger() const;
    // Numbers as they are; dates, times and date-times as the desktop day count (days since
    // 1899-12-30, the time of day as the fraction). 0 for null and texts.
    double AsFloat() const;
    bool AsBoolean() const; // numbers: not zero; false otherwise
    // Texts as they are; other values in a locale-independent form (2024-03-15, 06:30:00,
    // 2024-03-15 06:30:00, 12.3, 1/0); empty for null.
    QString AsText() const;
    QDate AsDate() const;         // dates and the date of date-times; invalid otherwise
    QTime AsTime() const;         // times and the time of date-times; invalid otherwise
    QDateTime AsDateTime() const; // date-times, and dates at midnight; invalid otherwise

    // The stored number of integers, booleans (0/1), dates (Julian day), times (ms of the day) and
    // date-times (see above).
    qint64 Raw() const { return m_u.n.i; }
    double RawFloat() const { return m_u.n.f; }
    // The characters of a text value (empty otherwise), for as long as the value lives where it
    // is: a short text lies in the value itself.
    QStringView TextView() const
    {
        if (m_u.n.kind != TKind::Text)
            return {};
        if (m_u.n.length == kHeapText)
            return QStringView(m_u.n.t->text);
        return QStringView(m_u.s.chars, m_u.s.length);
    }

    // Exact equality: same kind and same value (a float NaN equals NaN).
    bool operator==(const TValue& other) const;
    bool operator!=(const TValue& other) const { return !(*this == other); }

    // Order of values: null first; integers, floats and booleans compare as numbers; dates and
    // date-times compare as points in time; times with times; texts by their UTF-16 code units
    // (or ignoring letter case). Values of unrelated kinds order by kind.
    static int Compare(const TValue& a, const TValue& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // Whether the kinds compare by value (numbers with numbers, dates with date-times, ...).
    static bool Comparable(TKind a, TKind b);

private:
    struct TTextData
    {
        int ref; // the values that share the text (one thread: a plain count)
        QString text;
    };
    static constexpr quint8 kHeapText = 0xff;
    // A number, a date or a shared text ...
    struct TWide
    {
        TKind kind;
        quint8 length; // kHeapText for a shared text
        union
        {
            qint64 i;
            double f;
            TTextData* t;
        };
    };
    // ... or a short text in the value itself. Both begin with the kind and the length.
    struct TShort
    {
        TKind kind;
        quint8 length;
        char16_t chars[kShortText];
    };
    union TStorage
    {
        TWide n = {}; // null
        TShort s;
    };

    bool IsHeapText() const { return m_u.n.kind == TKind::Text && m_u.n.length == kHeapText; }
    void Release() noexcept
    {
        if (IsHeapText())
            ReleaseText();
        m_u.n = {};
    }
    void ReleaseText() noexcept;
    void SetNumber(TKind kind, qint64 value) noexcept
    {
        Release();
        m_u.n.kind = kind;
        m_u.n.i = value;
    }

    TStorage m_u;
};
