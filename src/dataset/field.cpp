/*
 * Converts, checks and prints the values of a table's fields. Typed text enters through ParseText,
 * which hands it to Convert; Convert picks a parser by the field's type and gives a value of that
 * type, null or an EDatabaseError. Limits are a separate step: CheckRange expects a value that
 * Convert has already passed, and neither calls the other. On the way out, Text prefers the
 * get-text hook, and DefaultText chooses between the display format and LocaleText::Of. The
 * LocaleText functions rest on the current TLocaleFormats, so the same text can read differently
 * under another locale.
 */
#include "dataset/field.h"

#include "dataset/database_error.h"
#include "dataset/display_format.h"
#include "dataset/table.h"
#include "platform/locale_formats.h"

#include <cmath>
#include <limits>

// --- TRecord -----------------------------------------------------------------------------------

TValue TRecord::Value(int fieldIndex) const
{
    if (!m_values)
        return {};
    const TField& field = m_table->Field(fieldIndex);
    // A calculation receives this same record and may read other calculated fields through it,
    // which are computed in turn. It must not read its own field, directly or in a circle, or the
    // calls would never end.
    if (field.IsCalculated())
        return field.Calculation()(*this);
    return m_values[fieldIndex];
}

TValue TRecord::Value(const QString& fieldName) const
{
    return Value(m_table->FieldByName(fieldName).Index());
}

// --- Text forms --------------------------------------------------------------------------------

namespace LocaleText {

QDate ParseDate(const QString& text)
{
    const QString t = text.trimmed();
    // The locale's form is tried first and so wins whenever a text fits both forms.
    QDate d = TLocaleFormats::ParseDate(t);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d;
}

QTime ParseTime(const QString& text)
{
    const QString t = text.trimmed();
    QTime tm = TLocaleFormats::ParseTime(t);
    if (!tm.isValid()) {
        for (const QString& f : {QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")}) {
            tm = QTime::fromString(t, f);
            if (tm.isValid())
                break;
        }
    }
    return tm;
}

bool ParseDateTime(const QString& text, QDate* date, QTime* time)
{
    const QString t = text.trimmed();
    if (TLocaleFormats::ParseDateTime(t, date, time))
        return true;
    // Splits an ISO date-time at the 'T', else at the first blank: "2024-03-15T06:30:00" splits at
    // 10 into "2024-03-15" and "06:30:00". The date part must be ISO here, while the time part
    // goes through ParseTime and may also be in the locale's form.
    qsizetype split = t.indexOf(QLatin1Char('T'));
    if (split < 0)
        split = t.indexOf(QLatin1Char(' '));
    const QDate d = QDate::fromString(split < 0 ? t : t.left(split), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    // Stays at midnight when there is no time part. The results are written only after both parts
    // have proved valid, so a failure in this ISO branch leaves the caller's variables untouched.
    QTime tm(0, 0);
    if (split >= 0) {
        tm = ParseTime(t.mid(split + 1));
        if (!tm.isValid())
            return false;
    }
    *date = d;
    *time = tm;
    return true;
}

bool ParseFloat(const QString& text, double* value)
{
    if (TLocaleFormats::ParseFloat(text, value))
        return true;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

QString Of(const TValue& value)
{
    switch (value.Kind()) {
    case TValue::TKind::Null: return QString();
    case TValue::TKind::Integer: return QString::number(value.Raw());
    case TValue::TKind::Float: {
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Very large
        // numbers turn to exponent form, 1e15 becoming "1e+15".
        QString text = QString::number(value.RawFloat(), 'g', 15);
        const QChar sep = TLocaleFormats::Current().decimalSeparator;
        if (sep != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), sep);
        return text;
    }
    case TValue::TKind::Boolean: return value.Raw() ? QStringLiteral("True") : QStringLiteral("False");
    case TValue::TKind::Date: return TLocaleFormats::FormatDate(value.AsDate());
    case TValue::TKind::Time: return TLocaleFormats::FormatTime(value.AsTime());
    case TValue::TKind::DateTime: {
        const QTime t = value.AsTime();
        const QString d = TLocaleFormats::FormatDate(value.AsDate());
        return t == QTime(0, 0) ? d : d + QLatin1Char(' ') + TLocaleFormats::FormatTime(t);
    }
    case TValue::TKind::Text: return value.AsText();
    }
    return QString();
}

} // namespace LocaleText

// --- Messages ----------------------------------------------------------------------------------

namespace {

QString LimitText(double v, bool integral)
{
    // Limits are kept as doubles even for integer fields; the cast drops any fraction, so a limit
    // of 0.5 would be shown as 0.
    if (integral)
        return QString::number(static_cast<qint64>(v));
    return LocaleText::Of(TValue::FromFloat(v));
}

bool IsIntegral(TFieldType t)
{
    return t == TFieldType::Integer || t == TFieldType::SmallInt;
}

} // namespace

namespace FieldMessages {

QString Required(const TField& field)
{
    return QStringLiteral("Fältet '%1' måste ha ett värde.").arg(field.DisplayLabel());
}

QString ReadOnly(const TField& field)
{
    return QStringLiteral("Fältet '%1' kan inte ändras.").arg(field.DisplayLabel());
}

QString OutOfRange(const TField& field, const TValue& value, std::optional<double> minimum,
                   std::optional<double> maximum)
{
    const bool integral = IsIntegral(field.Type());
    QString text = QStringLiteral("%1 är inte ett giltigt värde för fältet '%2'.")
                       .arg(LocaleText::Of(value), field.DisplayLabel());
    if (minimum && maximum)
        text += QStringLiteral(" Tillåtna värden är %1 till %2.")
                    .arg(LimitText(*minimum, integral), LimitText(*maximum, integral));
    else if (minimum)
        text += QStringLiteral(" Minsta tillåtna värde är %1.").arg(LimitText(*minimum, integral));
    else if (maximum)
        text += QStringLiteral(" Största tillåtna värde är %1.").arg(LimitText(*maximum, integral));
    return text;
}

QString InvalidValue(const TField& field, const QString& text)
{
    // The two-argument arg() replaces both markers in one pass. With chained calls, a "%2" typed
    // by the user would itself be replaced by the label.
    return QStringLiteral("'%1' är inte ett giltigt värde för fältet '%2'.").arg(text, field.DisplayLabel());
}

} // namespace FieldMessages

// --- TField ------------------------------------------------------------------------------------

TField::TField(const QString& name, TFieldType type, int size, int index)
    : m_name(name)
    , m_type(type)
    , m_size(type == TFieldType::Text ? std::max(size, 0) : 0)
    , m_index(index)
{}

bool TField::IsNumeric() const
{
    return m_type == TFieldType::Integer || m_type == TFieldType::SmallInt || m_type == TFieldType::Float;
}

TField& TField::SetWide(bool wide)
{
    m_wide = wide;
    return *this;
}

TField& TField::SetRequired(bool required)
{
    // Only stores the flag; CheckRange lets null through, so an empty required field is not
    // refused by the checks here.
    m_required = required;
    return *this;
}

TField& TField::SetMinValue(std::optional<double> minimum)
{
    m_min = minimum;
    return *this;
}

TField& TField::SetMaxValue(std::optional<double> maximum)
{
    m_max = maximum;
    return *this;
}

TField& TField::SetRange(double minimum, double maximum)
{
    // Replaces both limits at once and does not look at stored rows; the new limits count from the
    // next CheckRange on.
    m_min = minimum;
    m_max = maximum;
    return *this;
}

TField& TField::SetDisplayLabel(const QString& label)
{
    m_label = label;
    return *this;
}

TField& TField::SetDisplayWidth(int characters)
{
    // Zero or a negative width brings back the default by type.
    m_width = characters;
    return *this;
}

int TField::DisplayWidth() const
{
    if (m_width > 0)
        return m_width;
    // The date-time default is the date's 10, a blank and the time's 8, together 19. Six
    // characters hold the longest small integer, "-32768".
    switch (m_type) {
    case TFieldType::Integer: return 10;
    case TFieldType::SmallInt: return 6;
    case TFieldType::Float: return 10;
    case TFieldType::Date: return 10;
    case TFieldType::Time: return 8;
    case TFieldType::DateTime: return 19;
    case TFieldType::Boolean: return 5;
    case TFieldType::Text: return m_size > 0 ? m_size : 20;
    }
    return 10;
}

TField& TField::SetDisplayFormat(const QString& format)
{
    m_format = format;
    return *this;
}

TField& TField::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    return *this;
}

TAlignment TField::Alignment() const
{
    if (m_alignment)
        return *m_alignment;
    return IsNumeric() ? TAlignment::Right : TAlignment::Left;
}

TField& TField::SetVisible(bool visible)
{
    m_visible = visible;
    return *this;
}

TField& TField::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return *this;
}

TField& TField::SetGetTextHook(TGetTextHook hook)
{
    // An empty function removes the hook, and Text goes back to DefaultText.
    m_getText = std::move(hook);
    return *this;
}

TField& TField::SetSetTextHook(TSetTextHook hook)
{
    m_setText = std::move(hook);
    return *this;
}

TValue TField::Convert(const TValue& value) const
{
    using K = TValue::TKind;
    const K k = value.Kind();
    if (k == K::Null)
        return {};
    // Always throws; the TValue return type only lets it stand in return statements and
    // conditional expressions. A text is quoted as it was given, other kinds in their locale form.
    auto invalid = [&]() -> TValue {
        throw EDatabaseError(FieldMessages::InvalidValue(*this, k == K::Text ? value.AsText() : LocaleText::Of(value)));
    };
    switch (m_type) {
    case TFieldType::Integer:
    case TFieldType::SmallInt:
        if (k == K::Integer)
            return value;
        if (k == K::Boolean)
            return TValue::FromInteger(value.Raw());
        if (k == K::Float) {
            // Must come before the conversion: a 64-bit integer ends near 9.22e18, and infinity or
            // NaN has no integer form.
            if (!std::isfinite(value.RawFloat()) || std::fabs(value.RawFloat()) > 9.0e18)
                return invalid();
            return TValue::FromInteger(value.AsInteger());
        }
        if (k == K::Text) {
            bool ok = false;
            // Whole numbers only: the text "12.5" is refused here. "40000" for a small integer
            // passes, because only CheckRange knows the 16-bit limits.
            const qint64 v = value.TextView().trimmed().toLongLong(&ok);
            return ok ? TValue::FromInteger(v) : invalid();
        }
        return invalid();
    case TFieldType::Float:
        if (k == K::Float)
            return value;
        if (value.IsNumeric())
            return TValue::FromFloat(value.AsFloat());
        if (k == K::Text) {
            double v = 0;
            return LocaleText::ParseFloat(value.AsText(), &v) ? TValue::FromFloat(v) : invalid();
        }
        return invalid();
    case TFieldType::Date:
        if (k == K::Date)
            return value;
        if (k == K::DateTime)
            return TValue::FromDate(value.AsDate());
        if (k == K::Text) {
            const QDate d = LocaleText::ParseDate(value.AsText());
            return d.isValid() ? TValue::FromDate(d) : invalid();
        }
        return invalid();
    case TFieldType::Time:
        if (k == K::Time)
            return value;
        if (k == K::DateTime)
            return TValue::FromTime(value.AsTime());
        if (k == K::Text) {
            const QTime t = LocaleText::ParseTime(value.AsText());
            return t.isValid() ? TValue::FromTime(t) : invalid();
        }
        return invalid();
    case TFieldType::DateTime:
        if (k == K::DateTime)
            return value;
        if (k == K::Date)
            return TValue::FromDateTime(value.AsDate(), QTime(0, 0));
        if (k == K::Time) // a time alone lies on day 0 of the desktop day count
            return TValue::FromDateTime(QDate(1899, 12, 30), value.AsTime());
        if (k == K::Text) {
            QDate d;
            QTime t;
            return LocaleText::ParseDateTime(value.AsText(), &d, &t) ? TValue::FromDateTime(d, t) : invalid();
        }
        return invalid();
    case TFieldType::Text: {
        if (k == K::Text) {
            const QStringView text = value.TextView();
            // Too long a text is cut, not refused: with size 50, a text of 60 characters keeps its
            // first 50. An empty text stays an empty text here; ParseText is what makes it null.
            return m_size > 0 && text.size() > m_size ? TValue::FromText(text.left(m_size)) : value;
        }
        const QString text = LocaleText::Of(value);
        return TValue::FromText(m_size > 0 && text.size() > m_size ? text.left(m_size) : text);
    }
    case TFieldType::Boolean:
        if (k == K::Boolean)
            return value;
        if (value.IsNumeric())
            return TValue::FromBoolean(value.AsBoolean());
        if (k == K::Text) {
            const QStringView t = value.TextView().trimmed();
            // Accepts the "True" and "False" that LocaleText::Of writes, besides the Swedish
            // words, in any letter case. Another text, including an empty one, is refused.
            for (const char* yes : {"true", "1", "ja", "sant"}) {
                if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                    return TValue::FromBoolean(true);
            }
            for (const char* no : {"false", "0", "nej", "falskt"}) {
                if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                    return TValue::FromBoolean(false);
            }
        }
        return invalid();
    }
    return invalid();
}

std::pair<double, double> TField::TypeRange() const
{
    if (m_type == TFieldType::Integer)
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    if (m_type == TFieldType::SmallInt)
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}

void TField::CheckRange(const TValue& value) const
{
    // Null passes whatever the limits are, and limits set on a field that is not numeric have no
    // effect.
    if (value.IsNull() || !IsNumeric())
        return;
    std::optional<double> lo = m_min;
    std::optional<double> hi = m_max;
    const double v = value.AsFloat();
    const auto [typeLo, typeHi] = TypeRange();
    if (v < typeLo || v > typeHi) {
        // The message shows the field's limits narrowed to what the type can hold. For a small
        // integer with minimum 1 and no maximum, 40000 is reported with the span 1 to 32767.
        throw EDatabaseError(FieldMessages::OutOfRange(*this, value, std::max(lo.value_or(typeLo), typeLo),
                                                       std::min(hi.value_or(typeHi), typeHi)));
    }
    // Both limits are inclusive. Comparisons with NaN are false, so it would slip past them
    // without its own test; a float field without limits accepts it.
    if ((std::isnan(v) && (lo || hi)) || (lo && v < *lo) || (hi && v > *hi))
        throw EDatabaseError(FieldMessages::OutOfRange(*this, value, lo, hi));
}

TValue TField::ParseText(const QString& text) const
{
    // Blanks count as content in a text field, so "  " is kept, while in other types it becomes
    // null. The range is not checked and the set-text hook is not called; both are left to the
    // caller.
    if (m_type == TFieldType::Text)
        return text.isEmpty() ? TValue() : Convert(TValue::FromText(text));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    return Convert(TValue::FromText(t));
}

QString TField::DefaultText(const TValue& value, bool displayText) const
{
    if (value.IsNull())
        return QString();
    // The format serves display only, so the editing text keeps its full precision: with "#0.0",
    // 12.25 is shown as "12,3" but edited as "12,25" in a comma locale. The value's kind picks the
    // formatter; texts and booleans ignore the format.
    if (displayText && !m_format.isEmpty()) {
        switch (value.Kind()) {
        case TValue::TKind::Integer:
        case TValue::TKind::Float: return DisplayFormat::FormatFloat(m_format, value.AsFloat());
        case TValue::TKind::Date:
        case TValue::TKind::DateTime:
            return DisplayFormat::FormatDateTime(m_format, value.AsDate(),
                                                 value.Kind() == TValue::TKind::Date ? QTime(0, 0) : value.AsTime());
        case TValue::TKind::Time: return DisplayFormat::FormatDateTime(m_format, QDate(1899, 12, 30), value.AsTime());
        default: break;
        }
    }
    return LocaleText::Of(value);
}

QString TField::Text(const TValue& value, const TRecord& record, bool displayText) const
{
    // The hook also gets null values and must handle them itself, since the null test sits in
    // DefaultText.
    if (m_getText)
        return m_getText(value, record, displayText);
    return DefaultText(value, displayText);
}

// --- TRaisedMaximum ----------------------------------------------------------------------------

TRaisedMaximum::TRaisedMaximum(TField& field, double maximum)
    : m_field(field)
    , m_previous(field.MaxValue())
{
    // The old maximum is already saved by the initialiser list. The field definition is shared, so
    // the new maximum holds for every cursor on the table meanwhile; the type's own range still
    // applies.
    m_field.SetMaxValue(maximum);
}

TRaisedMaximum::~TRaisedMaximum()
{
    // Also restores "no limit" if none was set. The field must outlive this object, and nested
    // ones on the same field must end in reverse order, or an outdated maximum would remain.
    m_field.SetMaxValue(m_previous);
}
