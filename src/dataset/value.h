#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <atomic>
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
// 16 bytes; a text is shared (copying a value never copies its characters).
class TValue
{
public:
    enum class TKind : quint8 { Null, Integer, Float, Boolean, Date, Time, DateTime, Text };
    static constexpr qint64 kMSecsPerDay = 86400000;

    TValue() noexcept
        : m_int(0)
    {
    }
    TValue(const TValue& other) noexcept
        : m_int(other.m_int)
        , m_kind(other.m_kind)
    {
        if (m_kind == TKind::Text)
            m_text->ref.fetch_add(1, std::memory_order_relaxed);
    }
    TValue(TValue&& other) noexcept
        : m_int(other.m_int)
        , m_kind(other.m_kind)
    {
        other.m_kind = TKind::Null;
        other.m_int = 0;
    }
    TValue& operator=(const TValue& other) noexcept
    {
        if (this != &other) {
            if (other.m_kind == TKind::Text)
                other.m_text->ref.fetch_add(1, std::memory_order_relaxed);
            Release();
            m_int = other.m_int;
            m_kind = other.m_kind;
        }
        return *this;
    }
    TValue& operator=(TValue&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_int = other.m_int;
            m_kind = other.m_kind;
            other.m_kind = TKind::Null;
            other.m_int = 0;
        }
        return *this;
    }
    ~TValue() { Release(); }

    static TValue Null() { return {}; }
    static TValue FromInteger(qint64 value)
    {
        TValue v;
        v.m_kind = TKind::Integer;
        v.m_int = value;
        return v;
    }
    static TValue FromFloat(double value)
    {
        TValue v;
        v.m_kind = TKind::Float;
        v.m_float = value;
        return v;
    }
    static TValue FromBoolean(bool value);
    static TValue FromText(const QString& value); // never null: a null QString gives an empty text
    static TValue FromDate(const QDate& date);    // invalid date: null
    static TValue FromTime(const QTime& time);    // invalid time: null
    // The wall-clock date and time of the value as it stands (its time spec is not applied).
    static TValue FromDateTime(const QDateTime& dateTime); // invalid: null
    static TValue FromDateTime(const QDate& date, const QTime& time); // invalid date: null; invalid time: midnight
    static TValue FromJulianDay(qint64 julianDay)
    {
        TValue v;
        v.m_kind = TKind::Date;
        v.m_int = julianDay;
        return v;
    }
    static TValue FromMSecsOfDay(qint64 msecs);        // taken modulo one day
    static TValue FromDateTimeMSecs(qint64 msecs);      // Julian day * 86 400 000 + milliseconds of the day

    TKind Kind() const { return m_kind; }
    bool IsNull() const { return m_kind == TKind::Null; }
    bool IsNumeric() const { return m_kind == TKind::Integer || m_kind == TKind::Float || m_kind == TKind::Boolean; }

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
    qint64 Raw() const { return m_int; }
    double RawFloat() const { return m_float; }
    // The text of a text value; an empty text otherwise.
    const QString& TextRef() const { return m_kind == TKind::Text ? m_text->text : EmptyText(); }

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
        std::atomic<int> ref;
        QString text;
    };
    void Release() noexcept
    {
        if (m_kind == TKind::Text)
            ReleaseText();
        m_kind = TKind::Null;
    }
    void ReleaseText() noexcept;
    static const QString& EmptyText();

    union {
        qint64 m_int;
        double m_float;
        TTextData* m_text;
    };
    TKind m_kind = TKind::Null;
};
