#include "dataset/value.h"

#include <cmath>

namespace {

// Julian day of 1899-12-30, the desktop day count's day 0.
constexpr qint64 kDayCountEpochJulianDay = 2415019;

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
    for (TFieldType t : { TFieldType::Integer, TFieldType::SmallInt, TFieldType::Float, TFieldType::Date,
                          TFieldType::Time, TFieldType::DateTime, TFieldType::Text, TFieldType::Boolean }) {
        if (name.compare(FieldTypeName(t), Qt::CaseInsensitive) == 0)
            return t;
    }
    return std::nullopt;
}

void TValue::ReleaseText() noexcept
{
    if (m_text->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_text;
}

TValue TValue::FromBoolean(bool value)
{
    TValue v;
    v.m_kind = TKind::Boolean;
    v.m_int = value ? 1 : 0;
    return v;
}

TValue TValue::FromText(const QString& value)
{
    TValue v;
    v.m_text = new TTextData{ { 1 }, value };
    v.m_kind = TKind::Text;
    return v;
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
    v.m_kind = TKind::Time;
    v.m_int = ((msecs % kMSecsPerDay) + kMSecsPerDay) % kMSecsPerDay;
    return v;
}

TValue TValue::FromDateTimeMSecs(qint64 msecs)
{
    TValue v;
    v.m_kind = TKind::DateTime;
    v.m_int = msecs;
    return v;
}

qint64 TValue::AsInteger() const
{
    switch (m_kind) {
    case TKind::Integer:
    case TKind::Boolean:
        return m_int;
    case TKind::Float:
        return std::isfinite(m_float) ? static_cast<qint64>(std::llround(m_float)) : 0;
    default:
        return 0;
    }
}

double TValue::AsFloat() const
{
    switch (m_kind) {
    case TKind::Integer:
    case TKind::Boolean:
        return static_cast<double>(m_int);
    case TKind::Float:
        return m_float;
    case TKind::Date:
        return static_cast<double>(m_int - kDayCountEpochJulianDay);
    case TKind::Time:
        return static_cast<double>(m_int) / kMSecsPerDay;
    case TKind::DateTime: {
        const qint64 day = m_int >= 0 ? m_int / kMSecsPerDay : -((-m_int + kMSecsPerDay - 1) / kMSecsPerDay);
        const qint64 ms = m_int - day * kMSecsPerDay;
        return static_cast<double>(day - kDayCountEpochJulianDay) + static_cast<double>(ms) / kMSecsPerDay;
    }
    default:
        return 0.0;
    }
}

bool TValue::AsBoolean() const
{
    if (m_kind == TKind::Float)
        return m_float != 0.0;
    return (m_kind == TKind::Integer || m_kind == TKind::Boolean) && m_int != 0;
}

QString TValue::AsText() const
{
    switch (m_kind) {
    case TKind::Null:
        return QString();
    case TKind::Integer:
        return QString::number(m_int);
    case TKind::Boolean:
        return m_int ? QStringLiteral("1") : QStringLiteral("0");
    case TKind::Float:
        return QString::number(m_float, 'g', QLocale::FloatingPointShortest);
    case TKind::Date:
        return AsDate().toString(QStringLiteral("yyyy-MM-dd"));
    case TKind::Time:
        return AsTime().toString(AsTime().msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    case TKind::DateTime: {
        const QTime t = AsTime();
        return AsDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
            + t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case TKind::Text:
        return m_text->text;
    }
    return QString();
}

QDate TValue::AsDate() const
{
    if (m_kind == TKind::Date)
        return QDate::fromJulianDay(m_int);
    if (m_kind == TKind::DateTime) {
        const qint64 day = m_int >= 0 ? m_int / kMSecsPerDay : -((-m_int + kMSecsPerDay - 1) / kMSecsPerDay);
        return QDate::fromJulianDay(day);
    }
    return {};
}

QTime TValue::AsTime() const
{
    if (m_kind == TKind::Time)
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(m_int));
    if (m_kind == TKind::DateTime) {
        const qint64 ms = ((m_int % kMSecsPerDay) + kMSecsPerDay) % kMSecsPerDay;
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    }
    return {};
}

QDateTime TValue::AsDateTime() const
{
    if (m_kind == TKind::Date)
        return QDateTime(AsDate(), QTime(0, 0), Qt::UTC);
    if (m_kind == TKind::DateTime)
        return QDateTime(AsDate(), AsTime(), Qt::UTC);
    return {};
}

const QString& TValue::EmptyText()
{
    static const QString empty;
    return empty;
}

bool TValue::operator==(const TValue& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case TKind::Null:
        return true;
    case TKind::Float:
        return m_float == other.m_float || (std::isnan(m_float) && std::isnan(other.m_float));
    case TKind::Text:
        return m_text == other.m_text || m_text->text == other.m_text->text;
    default:
        return m_int == other.m_int;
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
    const TKind ka = a.m_kind;
    const TKind kb = b.m_kind;
    if (ka == TKind::Null || kb == TKind::Null)
        return ka == kb ? 0 : (ka == TKind::Null ? -1 : 1);
    if (ka == kb) {
        switch (ka) {
        case TKind::Float:
            return CompareDoubles(a.m_float, b.m_float);
        case TKind::Text: {
            const int c = a.m_text->text.compare(b.m_text->text, cs);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default:
            return Sign(a.m_int, b.m_int);
        }
    }
    if (a.IsNumeric() && b.IsNumeric()) {
        if (ka != TKind::Float && kb != TKind::Float)
            return Sign(a.m_int, b.m_int);
        return CompareDoubles(a.AsFloat(), b.AsFloat());
    }
    if (IsDateKind(ka) && IsDateKind(kb))
        return Sign(AsPointInTime(a), AsPointInTime(b));
    return Sign(static_cast<int>(ka), static_cast<int>(kb));
}
