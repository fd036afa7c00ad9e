#pragma once

#include "dataset/value.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class TTable;
class TFieldRef;

// Read access to the values of one record: a stored row, or the edit buffer of a cursor that is
// editing or inserting. Calculated fields are computed when read.
class TRecord
{
public:
    TRecord() = default;
    TRecord(const TTable* table, const TValue* values)
        : m_table(table)
        , m_values(values)
    {}

    bool IsValid() const { return m_values != nullptr; }
    const TTable& Table() const { return *m_table; }
    TValue Value(int fieldIndex) const;           // null for an invalid record
    TValue Value(const QString& fieldName) const; // raises EDatabaseError for an unknown name
    bool IsNull(int fieldIndex) const { return Value(fieldIndex).IsNull(); }
    // The stored value (calculated fields: null); no copy.
    const TValue& Stored(int fieldIndex) const { return m_values[fieldIndex]; }

private:
    const TTable* m_table = nullptr;
    const TValue* m_values = nullptr;
};

enum class TAlignment { Left, Right, Center };

// The definition of one field of a table, shared by every cursor on the table: name (letter case
// ignored when looked up), type, size, field checks, how it is shown and edited, and its hooks.
// Created by TTable::AddField; the setters return the field so that a definition reads as one
// statement:
//
//     table.AddField(u"CowId"_s, TFieldType::Integer).SetRequired(true).SetRange(1, 9999)
//         .SetDisplayLabel(u"Löpnr"_s).SetDisplayWidth(4);
//
// Field checks: a value is converted to the field's type and checked against the minimum and
// maximum when it is assigned (the assignment is refused with an EDatabaseError and the field
// keeps its value); required fields are checked when the row is posted.
class TField
{
public:
    // Computes a calculated field from the other values of the record.
    using TCalculation = std::function<TValue(const TRecord& record)>;
    // Gives the text of a value: displayText is true for the grid's display, false for editing
    // and plain text. Replaces the default text and display format.
    using TGetTextHook = std::function<QString(const TValue& value, const TRecord& record, bool displayText)>;
    // Turns the text the user typed into the field's value; it assigns the value through `field`
    // (SetValue and friends) or raises EDatabaseError to refuse the text.
    using TSetTextHook = std::function<void(TFieldRef& field, const QString& text)>;

    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& Name() const { return m_name; }
    TFieldType Type() const { return m_type; }
    int Size() const { return m_size; } // characters of a text; 0 = no limit
    int Index() const { return m_index; }
    bool IsWide() const { return m_wide; }
    bool IsCalculated() const { return static_cast<bool>(m_calculation); }
    const TCalculation& Calculation() const { return m_calculation; }
    bool IsNumeric() const;

    TField& SetWide(bool wide);
    TField& SetRequired(bool required);
    bool Required() const { return m_required; }
    // Limits of integer, small-integer and float fields; nullopt = no limit. The maximum may be
    // raised for one assignment and set back (the tank samples of the milking list): see
    // TRaisedMaximum.
    TField& SetMinValue(std::optional<double> minimum);
    TField& SetMaxValue(std::optional<double> maximum);
    TField& SetRange(double minimum, double maximum);
    std::optional<double> MinValue() const { return m_min; }
    std::optional<double> MaxValue() const { return m_max; }

    TField& SetDisplayLabel(const QString& label);
    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; } // the name when no label is set
    const QString& OwnDisplayLabel() const { return m_label; }
    TField& SetDisplayWidth(int characters);
    int DisplayWidth() const; // characters; a default by type when not set
    bool HasOwnDisplayWidth() const { return m_width > 0; }
    TField& SetDisplayFormat(const QString& format); // "#0.0", "nn:ss" (see display_format.h)
    const QString& DisplayFormat() const { return m_format; }
    TField& SetAlignment(TAlignment alignment);
    TAlignment Alignment() const; // numbers right, everything else left when not set
    bool HasOwnAlignment() const { return m_alignment.has_value(); }
    TField& SetVisible(bool visible);
    bool Visible() const { return m_visible; }
    // A read-only field refuses assignments through cursors; TFieldRef::ForceValue writes once in
    // spite of it, TCursor::SetReadOnlyChecks(false) lifts it for all writes through one cursor.
    TField& SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

    TField& SetGetTextHook(TGetTextHook hook);
    TField& SetSetTextHook(TSetTextHook hook);
    const TSetTextHook& SetTextHook() const { return m_setText; }

    // --- Conversions used by cursors, models, packets and CSV -------------------------------------
    // The value converted to the field's type: numbers, texts in the locale's forms, dates and
    // times; a text longer than the size is cut. Raises EDatabaseError when it cannot be converted.
    TValue Convert(const TValue& value) const;
    // Raises EDatabaseError when a converted value lies outside the minimum and maximum or the
    // range of the type (32-bit integer, 16-bit small integer).
    void CheckRange(const TValue& value) const;
    // The numbers the field's type can hold (infinite for floats).
    std::pair<double, double> TypeRange() const;
    // The value of text typed by the user in the locale's forms: an empty text is null.
    TValue ParseText(const QString& text) const;
    // The text of a value through the get-text hook, else the default text (displayText: with
    // the display format).
    QString Text(const TValue& value, const TRecord& record, bool displayText) const;
    // The text without any hook: numbers with the locale's decimal separator, dates, times and
    // date-times in the locale's formats (the time of a date-time only when it is not midnight),
    // booleans "True"/"False".
    QString DefaultText(const TValue& value, bool displayText) const;

private:
    friend class TTable;
    TField(const QString& name, TFieldType type, int size, int index);

    QString m_name;
    TFieldType m_type;
    int m_size;
    int m_index;
    bool m_wide = false;
    bool m_required = false;
    std::optional<double> m_min;
    std::optional<double> m_max;
    QString m_label;
    int m_width = 0;
    QString m_format;
    std::optional<TAlignment> m_alignment;
    bool m_visible = true;
    bool m_readOnly = false;
    TCalculation m_calculation;
    TGetTextHook m_getText;
    TSetTextHook m_setText;
};

// Raises a field's maximum for as long as it lives and sets the previous maximum back afterwards,
// also when the assignment in between raises:
//
//     { TRaisedMaximum raise(cowId, 10002); row.Field(u"CowId"_s).SetInteger(10001); }
class TRaisedMaximum
{
public:
    TRaisedMaximum(TField& field, double maximum);
    ~TRaisedMaximum();
    TRaisedMaximum(const TRaisedMaximum&) = delete;
    TRaisedMaximum& operator=(const TRaisedMaximum&) = delete;

private:
    TField& m_field;
    std::optional<double> m_previous;
};

// Error texts of the field checks (shown to the user by the grids).
namespace FieldMessages {
QString Required(const TField& field);
QString ReadOnly(const TField& field);
QString OutOfRange(const TField& field, const TValue& value, std::optional<double> minimum,
                   std::optional<double> maximum);
QString InvalidValue(const TField& field, const QString& text);
} // namespace FieldMessages

// Dates, times and numbers written as text, as users, files and filter expressions write them:
// the locale's forms first (short date, long time, decimal separator), then the ISO forms
// (2024-03-15, 06:30:00 or 06:30:00.250, 2024-03-15 06:30:00 or 2024-03-15T06:30:00, 12.3).
namespace LocaleText {
QDate ParseDate(const QString& text);                              // invalid QDate when neither form fits
QTime ParseTime(const QString& text);                              // invalid QTime when neither form fits
bool ParseDateTime(const QString& text, QDate* date, QTime* time); // a date alone is at midnight
bool ParseFloat(const QString& text, double* value);
// The text of a value in the locale's forms by its kind (see TField::DefaultText).
QString Of(const TValue& value);
} // namespace LocaleText
