/*
 * Builds, converts and compares the tagged value that a field holds. The factories store a kind
 * with a number, a day or millisecond count, or a text; the As functions look at the kind first
 * and give zero, false, empty or invalid where it does not convert. Texts use one of two layouts
 * by length, and the long one is reference counted, so code that overwrites a value has to release
 * the old content first. Equality demands the same kind, while Compare also orders numbers among
 * numbers and dates among date-times.
 */
#include "dataset/value.h"

#include <algorithm>
#include <cmath>

namespace {

// Julian day of 1899-12-30, the desktop day count's day 0.
constexpr qint64 kDayCountEpochJulianDay = 2415019;

// Compares instead of subtracting, since the difference of two qint64 values can overflow.
int Sign(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareDoubles(double a, double b)
{
    // NaN first, so that the order stays strict.
    const bool an = std::isnan(a);
    const bool bn = std::isnan(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsDateKind(TValue::TKind k)
{
    return k == TValue::TKind::Date || k == TValue::TKind::DateTime;
}

// Puts a date on the millisecond scale of a date-time, as midnight of that day. Callers check
// IsDateKind first; another kind would pass its raw number through.
qint64 AsPointInTime(const TValue& v)
{
    return v.Kind() == TValue::TKind::Date ? v.Raw() * TValue::kMSecsPerDay : v.Raw();
}

} // namespace

QString FieldTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer: return QStringLiteral("Integer");
    case TFieldType::SmallInt: return QStringLiteral("SmallInt");
    case TFieldType::Float: return QStringLiteral("Float");
    case TFieldType::Date: return QStringLiteral("Date");
    case TFieldType::Time: return QStringLiteral("Time");
    case TFieldType::DateTime: return QStringLiteral("DateTime");
    case TFieldType::Text: return QStringLiteral("Text");
    case TFieldType::Boolean: return QStringLiteral("Boolean");
    }
    return QString();
}

std::optional<TFieldType> FieldTypeFromName(const QString& name)
{
    // Searching through FieldTypeName keeps one spelling for both directions. A new type has to be
    // added to this list too, or its name reads as nullopt.
    for (TFieldType t : {TFieldType::Integer, TFieldType::SmallInt, TFieldType::Float, TFieldType::Date,
                         TFieldType::Time, TFieldType::DateTime, TFieldType::Text, TFieldType::Boolean}) {
        if (name.compare(FieldTypeName(t), Qt::CaseInsensitive) == 0)
            return t;
    }
    return std::nullopt;
}

void TValue::ReleaseText() noexcept
{
    // Callers check IsHeapText first. The pointer is stale after the delete, so Release overwrites
    // the storage straight afterwards.
    if (--m_u.n.t->ref == 0)
        delete m_u.n.t;
}

TValue TValue::FromBoolean(bool value)
{
    TValue v;
    v.m_u.n.kind = TKind::Boolean;
    v.m_u.n.i = value ? 1 : 0;
    return v;
}

TValue TValue::FromText(const QString& value)
{
    if (value.size() <= kShortText)
        return FromText(QStringView(value));
    TValue v;
    // The count starts at 1 for this value. The block keeps the QString itself, so Qt shares the
    // characters and none are copied.
    v.m_u.n.t = new TTextData{1, value};
    v.m_u.n.length = kHeapText;
    v.m_u.n.kind = TKind::Text;
    return v;
}

TValue TValue::FromText(QStringView value)
{
    // The two overloads hand over by length: a long view goes to the shared branch as a QString, a
    // short QString comes here as a view, so the calls end after one step.
    if (value.size() > kShortText)
        return FromText(value.toString());
    TValue v;
    v.m_u.s.kind = TKind::Text;
    v.m_u.s.length = static_cast<quint8>(value.size());
    std::copy(value.utf16(), value.utf16() + value.size(), v.m_u.s.chars);
    return v;
}

void TValue::SetText(QStringView value)
{
    if (value.size() > kShortText) {
        *this = FromText(value);
        return;
    }
    // The old text goes before the new characters are copied, so the view must not point into this
    // value's own text.
    Release();
    m_u.s.kind = TKind::Text;
    m_u.s.length = static_cast<quint8>(value.size());
    std::copy(value.utf16(), value.utf16() + value.size(), m_u.s.chars);
}

TValue TValue::FromDate(const QDate& date)
{
    return date.isValid() ? FromJulianDay(date.toJulianDay()) : TValue();
}

TValue TValue::FromTime(const QTime& time)
{
    return time.isValid() ? FromMSecsOfDay(time.msecsSinceStartOfDay()) : TValue();
}

TValue TValue::FromDateTime(const QDateTime& dateTime)
{
    return dateTime.isValid() ? FromDateTime(dateTime.date(), dateTime.time()) : TValue();
}

TValue TValue::FromDateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return {};
    return FromDateTimeMSecs(date.toJulianDay() * kMSecsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0));
}

TValue TValue::FromMSecsOfDay(qint64 msecs)
{
    TValue v;
    v.m_u.n.kind = TKind::Time;
    // The % operator keeps the sign of the dividend, hence the added day: -1 becomes 86 399 999,
    // the last millisecond of a day, and 86 400 000 becomes 0.
    v.m_u.n.i = ((msecs % kMSecsPerDay) + kMSecsPerDay) % kMSecsPerDay;
    return v;
}

TValue TValue::FromDateTimeMSecs(qint64 msecs)
{
    TValue v;
    v.m_u.n.kind = TKind::DateTime;
    v.m_u.n.i = msecs;
    return v;
}

qint64 TValue::AsInteger() const
{
    switch (m_u.n.kind) {
    case TKind::Integer:
    case TKind::Boolean: return m_u.n.i;
    // llround has no defined result for NaN or infinity, so these give 0.
    case TKind::Float: return std::isfinite(m_u.n.f) ? static_cast<qint64>(std::llround(m_u.n.f)) : 0;
    default: return 0;
    }
}

double TValue::AsFloat() const
{
    switch (m_u.n.kind) {
    case TKind::Integer:
    case TKind::Boolean: return static_cast<double>(m_u.n.i);
    case TKind::Float: return m_u.n.f;
    case TKind::Date: return static_cast<double>(m_u.n.i - kDayCountEpochJulianDay);
    case TKind::Time: return static_cast<double>(m_u.n.i) / kMSecsPerDay;
    case TKind::DateTime: {
        // Division rounds toward zero, so negative counts are rounded down by hand: -1 gives day
        // -1, and the next line then gets 86 399 999 milliseconds and not a negative time.
        const qint64 day = m_u.n.i >= 0 ? m_u.n.i / kMSecsPerDay : -((-m_u.n.i + kMSecsPerDay - 1) / kMSecsPerDay);
        const qint64 ms = m_u.n.i - day * kMSecsPerDay;
        return static_cast<double>(day - kDayCountEpochJulianDay) + static_cast<double>(ms) / kMSecsPerDay;
    }
    default: return 0.0;
    }
}

bool TValue::AsBoolean() const
{
    // NaN differs from 0.0 and therefore reads as true.
    if (m_u.n.kind == TKind::Float)
        return m_u.n.f != 0.0;
    return (m_u.n.kind == TKind::Integer || m_u.n.kind == TKind::Boolean) && m_u.n.i != 0;
}

QString TValue::AsText() const
{
    switch (m_u.n.kind) {
    case TKind::Null: return QString();
    case TKind::Integer: return QString::number(m_u.n.i);
    case TKind::Boolean: return m_u.n.i ? QStringLiteral("1") : QStringLiteral("0");
    case TKind::Float: return QString::number(m_u.n.f, 'g', QLocale::FloatingPointShortest);
    case TKind::Date: return AsDate().toString(QStringLiteral("yyyy-MM-dd"));
    case TKind::Time:
        return AsTime().toString(AsTime().msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    case TKind::DateTime: {
        const QTime t = AsTime();
        return AsDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
            + t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case TKind::Text: return IsHeapText() ? m_u.n.t->text : TextView().toString();
    }
    return QString();
}

QDate TValue::AsDate() const
{
    if (m_u.n.kind == TKind::Date)
        return QDate::fromJulianDay(m_u.n.i);
    if (m_u.n.kind == TKind::DateTime) {
        const qint64 day = m_u.n.i >= 0 ? m_u.n.i / kMSecsPerDay : -((-m_u.n.i + kMSecsPerDay - 1) / kMSecsPerDay);
        return QDate::fromJulianDay(day);
    }
    return {};
}

QTime TValue::AsTime() const
{
    if (m_u.n.kind == TKind::Time)
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(m_u.n.i));
    if (m_u.n.kind == TKind::DateTime) {
        const qint64 ms = ((m_u.n.i % kMSecsPerDay) + kMSecsPerDay) % kMSecsPerDay;
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    }
    return {};
}

QDateTime TValue::AsDateTime() const
{
    if (m_u.n.kind == TKind::Date)
        return QDateTime(AsDate(), QTime(0, 0), Qt::UTC);
    if (m_u.n.kind == TKind::DateTime)
        return QDateTime(AsDate(), AsTime(), Qt::UTC);
    return {};
}

bool TValue::operator==(const TValue& other) const
{
    // Integer 1 and Float 1.0 are unequal here, although Compare returns 0 for them.
    if (m_u.n.kind != other.m_u.n.kind)
        return false;
    switch (m_u.n.kind) {
    case TKind::Null: return true;
    case TKind::Float: return m_u.n.f == other.m_u.n.f || (std::isnan(m_u.n.f) && std::isnan(other.m_u.n.f));
    case TKind::Text:
        // Copies of a long text share one block, so equal pointers settle it without reading the
        // characters.
        return (IsHeapText() && other.IsHeapText() && m_u.n.t == other.m_u.n.t) || TextView() == other.TextView();
    default: return m_u.n.i == other.m_u.n.i;
    }
}

bool TValue::Comparable(TKind a, TKind b)
{
    auto numeric = [](TKind k) { return k == TKind::Integer || k == TKind::Float || k == TKind::Boolean; };
    if (numeric(a) && numeric(b))
        return true;
    if (IsDateKind(a) && IsDateKind(b))
        return true;
    return a == b;
}

int TValue::Compare(const TValue& a, const TValue& b, Qt::CaseSensitivity cs)
{
    const TKind ka = a.m_u.n.kind;
    const TKind kb = b.m_u.n.kind;
    if (ka == TKind::Null || kb == TKind::Null)
        return ka == kb ? 0 : (ka == TKind::Null ? -1 : 1);
    if (ka == kb) {
        switch (ka) {
        case TKind::Float: return CompareDoubles(a.m_u.n.f, b.m_u.n.f);
        case TKind::Text: {
            const int c = a.TextView().compare(b.TextView(), cs);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: return Sign(a.m_u.n.i, b.m_u.n.i);
        }
    }
    if (a.IsNumeric() && b.IsNumeric()) {
        // Whole numbers are compared as qint64, because as doubles 9007199254740992 and
        // 9007199254740993 would tie. Once a float takes part, both sides go through double.
        if (ka != TKind::Float && kb != TKind::Float)
            return Sign(a.m_u.n.i, b.m_u.n.i);
        return CompareDoubles(a.AsFloat(), b.AsFloat());
    }
    if (IsDateKind(ka) && IsDateKind(kb))
        return Sign(AsPointInTime(a), AsPointInTime(b));
    // The order of TKind decides here, so a text sorts after numbers and dates; reordering the
    // enumeration would change sort results.
    return Sign(static_cast<int>(ka), static_cast<int>(kb));
}
