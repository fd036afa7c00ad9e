#pragma once

#include "dataset/field.h"
#include "dataset/value.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <vector>

class TTable;

// A filter expression parsed once into a tree for one table and then evaluated per row.
//
// Grammar (keywords and field names ignore letter case):
//   expression  := term { OR term }
//   term        := factor { AND factor }
//   factor      := NOT factor | "(" expression ")" | comparison
//   comparison  := operand op operand               op: = <> != < <= > >=
//                | operand [NOT] IN "(" literal { "," literal } ")"
//                | operand IS [NOT] NULL
//   operand     := field | literal
//   field       := name | "[" name "]"
//   literal     := number | 'text' | NULL | TRUE | FALSE     ('' inside a text is one quote)
// NOT binds tighter than AND, AND tighter than OR. Numbers use a point (12.5, -3).
//
// Quoted literals take the type of the field they are compared with: a date field reads the
// locale's short date ('2024-03-15' in Swedish); '1899-12-31' and the other ISO forms are read
// whatever the locale; date-time fields read a date with an optional time; numeric fields read
// numbers; boolean fields TRUE/FALSE, 1/0. Booleans compare with numbers as 1 and 0.
//
// Empty values: "Field = NULL" is true for an empty field, "Field <> NULL" for a filled one; any
// other comparison that meets an empty value (field to literal, field to field, IN) is false, and
// NOT turns false into true.
//
// A malformed expression, an unknown field or a literal that does not fit its field raises
// EFilterError naming the expression and the position (1-based).
class TFilterExpression
{
public:
    struct TNode;

    ~TFilterExpression();
    TFilterExpression(const TFilterExpression&) = delete;
    TFilterExpression& operator=(const TFilterExpression&) = delete;

    // An empty or blank text gives an expression that accepts every row.
    static std::shared_ptr<const TFilterExpression> Compile(const QString& text, const TTable& table);

    bool Matches(const TRecord& record) const;
    const QString& Text() const { return m_text; }
    // Whether the result depends on the field (every field when a calculated field is used).
    bool DependsOn(int fieldIndex) const;
    bool AcceptsAll() const { return !m_root; }

private:
    TFilterExpression() = default;
    QString m_text;
    std::unique_ptr<TNode> m_root;
    std::vector<bool> m_uses;
    bool m_usesCalculated = false;
};

// The one quoting helper for values put into filter expressions: numbers with a point, texts in
// single quotes with a quote inside doubled, dates in the locale's short date form, times in its
// long time form and date-times as both, all in quotes; booleans TRUE/FALSE; null NULL.
namespace FilterLiteral {
QString Quote(const QString& text);
QString Of(const TValue& value);
QString Of(const QDate& date);
QString Of(const QTime& time);
QString Of(const QDate& date, const QTime& time);
QString Of(int number);
QString Of(qint64 number);
QString Of(double number);
} // namespace FilterLiteral
