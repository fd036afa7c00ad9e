/*
 * Turns a textual condition on a table's fields into a tree of nodes once, then tests records
 * against that tree. Compile splits the text into tokens, and a recursive descent parser looks
 * field names up as indexes in the given table, converts values compared with a field to suit its
 * type and builds the nodes; a syntax error is thrown as EFilterError with a position. Matches
 * walks the tree using those indexes, so a record must have the field layout of that table. While
 * parsing, the parser also records which fields are used, through references into the expression,
 * and DependsOn reads this later. FilterLiteral works the other way and writes values in the
 * syntax the tokenizer reads.
 */
#include "dataset/filter_expression.h"

#include "dataset/database_error.h"
#include "dataset/table.h"
#include "platform/locale_formats.h"

#include <QLocale>

// --- Evaluation tree ---------------------------------------------------------------------------

struct TFilterExpression::TNode
{
    // Nodes own their children through pointers to this base, so the destructor must be virtual
    // for a deleted subtree to release its vectors, values and children.
    virtual ~TNode() = default;
    virtual bool Eval(const TRecord& record) const = 0;
};

namespace {

using TNode = TFilterExpression::TNode;
using TNodePtr = std::unique_ptr<TNode>;

enum class TOp { Eq, Ne, Lt, Le, Gt, Ge };

// Turns a three-way comparison result into the answer for one operator. Only the sign of c counts:
// for 3 <= 5 the comparison gives a negative c and Le answers true.
bool Apply(TOp op, int c)
{
    switch (op) {
    case TOp::Eq: return c == 0;
    case TOp::Ne: return c != 0;
    case TOp::Lt: return c < 0;
    case TOp::Le: return c <= 0;
    case TOp::Gt: return c > 0;
    case TOp::Ge: return c >= 0;
    }
    // Not reached for the six operators above; it only gives the function a result on every path.
    return false;
}

// Gives the operator to use after swapping the two sides, so that 5 < a can be evaluated as a > 5.
// Eq and Ne are symmetric and come back unchanged.
TOp Mirror(TOp op)
{
    switch (op) {
    case TOp::Lt: return TOp::Gt;
    case TOp::Le: return TOp::Ge;
    case TOp::Gt: return TOp::Lt;
    case TOp::Ge: return TOp::Le;
    default: return op;
    }
}

// A field read from the record: stored values without a copy, calculated ones computed.
struct TFieldAccess
{
    int index = 0;
    bool calculated = false;
    // The returned reference points either into the record or into scratch, so both must outlive
    // its use. Two values needed at the same time need two scratch variables.
    const TValue& Get(const TRecord& record, TValue& scratch) const
    {
        if (!calculated)
            return record.Stored(index);
        scratch = record.Value(index);
        return scratch;
    }
};

// Holds a result already known at compile time, such as a comparison of two literals or an
// ordering test against NULL.
struct TConstNode final : TNode
{
    explicit TConstNode(bool v)
        : value(v)
    {}
    bool Eval(const TRecord&) const override { return value; }
    bool value;
};

struct TNullTestNode final : TNode
{
    TFieldAccess field;
    bool wantNull = true;
    bool Eval(const TRecord& record) const override
    {
        TValue scratch;
        return field.Get(record, scratch).IsNull() == wantNull;
    }
};

// The general comparison of a field with a literal: used for calculated fields and for literals
// without a raw integer form, such as text and floats. A null field gives false for every
// operator, including Ne.
struct TFieldLiteralNode final : TNode
{
    TFieldAccess field;
    TOp op = TOp::Eq;
    TValue literal;
    bool Eval(const TRecord& record) const override
    {
        TValue scratch;
        const TValue& v = field.Get(record, scratch);
        if (v.IsNull())
            return false;
        return Apply(op, TValue::Compare(v, literal));
    }
};

// The common case of an integer-like field (integer, small integer, boolean, date, time, date-time
// against a literal of the same kind): one kind check and one integer comparison per row.
struct TFieldRawNode final : TNode
{
    int index = 0;
    TValue::TKind kind = TValue::TKind::Integer;
    TOp op = TOp::Eq;
    qint64 literal = 0;
    // The same literal with its kind kept, needed by Compare when the stored value is not of the
    // expected kind.
    TValue fullLiteral;
    bool Eval(const TRecord& record) const override
    {
        const TValue& v = record.Stored(index);
        if (v.Kind() == kind) {
            const qint64 x = v.Raw();
            // The values are compared and not subtracted, because the difference of two distant
            // 64-bit numbers can overflow and come out with the wrong sign.
            return Apply(op, x < literal ? -1 : (x > literal ? 1 : 0));
        }
        if (v.IsNull())
            return false;
        return Apply(op, TValue::Compare(v, fullLiteral));
    }
};

struct TFieldFieldNode final : TNode
{
    TFieldAccess left;
    TFieldAccess right;
    TOp op = TOp::Eq;
    bool Eval(const TRecord& record) const override
    {
        // Both references can be in use at once when both fields are calculated. With one shared
        // scratch the right value would overwrite the left one before Compare.
        TValue s1, s2;
        const TValue& a = left.Get(record, s1);
        if (a.IsNull())
            return false;
        const TValue& b = right.Get(record, s2);
        if (b.IsNull())
            return false;
        return Apply(op, TValue::Compare(a, b));
    }
};

// Tests the values one after the other and stops at the first equal one, so the cost per record
// grows with the length of the list. A null field is in no list, and an empty list matches
// nothing.
struct TInNode final : TNode
{
    TFieldAccess field;
    std::vector<TValue> values;
    bool Eval(const TRecord& record) const override
    {
        TValue scratch;
        const TValue& v = field.Get(record, scratch);
        if (v.IsNull())
            return false;
        for (const TValue& x : values) {
            if (!x.IsNull() && TValue::Compare(v, x) == 0)
                return true;
        }
        return false;
    }
};

// Plain two-valued negation: there is no "unknown" result. A comparison that is false because its
// field is null becomes true under NOT, so a NOT IN (1) accepts a record where a is null.
struct TNotNode final : TNode
{
    TNodePtr inner;
    bool Eval(const TRecord& record) const override { return !inner->Eval(record); }
};

// Holds a whole chain of AND in one flat list, so a AND b AND c AND d adds one level to the tree
// and not three. Evaluation stops at the first false part.
struct TAndNode final : TNode
{
    std::vector<TNodePtr> parts;
    bool Eval(const TRecord& record) const override
    {
        for (const TNodePtr& p : parts) {
            if (!p->Eval(record))
                return false;
        }
        return true;
    }
};

// The counterpart of TAndNode: flat in the same way, and it stops at the first part that is true.
struct TOrNode final : TNode
{
    std::vector<TNodePtr> parts;
    bool Eval(const TRecord& record) const override
    {
        for (const TNodePtr& p : parts) {
            if (p->Eval(record))
                return true;
        }
        return false;
    }
};

// --- Tokens ------------------------------------------------------------------------------------

enum class TTokKind { End, Name, Number, Text, LParen, RParen, Comma, Op };

struct TToken
{
    TTokKind kind = TTokKind::End;
    QString text; // name, number text, unquoted text, operator
    int pos = 0;  // 1-based
    // Remembers that the name was written in square brackets, which are stripped from the text.
    // IsKeyword needs this to tell the field [NULL] from the keyword NULL.
    bool bracketed = false;
};

class TParser
{
public:
    TParser(const QString& text, const TTable& table, std::vector<bool>& uses, bool& usesCalculated)
        : m_text(text)
        , m_table(table)
        , m_uses(uses)
        , m_usesCalculated(usesCalculated)
    {
        // The whole text is tokenized before any parsing, so a bad character near the end is
        // reported ahead of a grammar mistake near the start. The constructor can therefore throw.
        Tokenize();
    }

    // Parses the whole text as one OR expression, the loosest binding level. Anything left over is
    // an error, which catches a stray ")" or a second condition with no AND or OR before it, as in
    // a = 1 b = 2.
    TNodePtr Parse()
    {
        TNodePtr root = ParseOr();
        if (Peek().kind != TTokKind::End)
            Fail(QStringLiteral("unexpected \"%1\"").arg(Describe(Peek())), Peek().pos);
        return root;
    }

private:
    // One side of a comparison before its type is settled. Number and Text keep their characters,
    // since the conversion depends on the field on the other side, and field stays -1 unless the
    // kind is Field.
    struct TOperand
    {
        enum class TKind { Field, Number, Text, Null, Boolean } kind = TKind::Null;
        int field = -1;
        QString text;
        bool boolean = false;
        int pos = 0;
    };

    // Raises the error and never returns, so the code after a call may rely on the tested
    // condition. The exception also carries the full text and the 1-based position.
    [[noreturn]] void Fail(const QString& what, int pos) const
    {
        throw EFilterError(
            QStringLiteral("Invalid filter expression \"%1\": %2 at position %3.").arg(m_text, what).arg(pos), m_text,
            pos);
    }

    static QString Describe(const TToken& t)
    {
        switch (t.kind) {
        case TTokKind::End: return QStringLiteral("end of expression");
        case TTokKind::Text: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        case TTokKind::LParen: return QStringLiteral("(");
        case TTokKind::RParen: return QStringLiteral(")");
        case TTokKind::Comma: return QStringLiteral(",");
        default: return t.text;
        }
    }

    void Tokenize()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (true) {
            while (i < n && m_text[i].isSpace())
                ++i;
            TToken t;
            t.pos = static_cast<int>(i) + 1;
            if (i >= n) {
                // The list always ends with an End token, so it is never empty, which Peek and
                // Take rely on. Its position is one past the text: 4 for "a =".
                m_tokens.push_back(t);
                return;
            }
            const QChar c = m_text[i];
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',')) {
                t.kind = c == QLatin1Char('(') ? TTokKind::LParen
                                               : (c == QLatin1Char(')') ? TTokKind::RParen : TTokKind::Comma);
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                t.kind = TTokKind::Text;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (m_text[i] == QLatin1Char('\'')) {
                        // A doubled quote inside quoted text stands for one quote, so 'it''s'
                        // gives it's. In '''' the second and third characters form such a pair and
                        // the fourth one closes the text.
                        if (i + 1 < n && m_text[i + 1] == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    t.text += m_text[i++];
                }
                if (!closed)
                    Fail(QStringLiteral("unterminated quoted text"), t.pos);
            } else if (c == QLatin1Char('[')) {
                // A bracketed name runs to the next "]" and has no escape, so it can hold spaces
                // and keywords but no "]" itself. Outer spaces are dropped.
                const qsizetype end = m_text.indexOf(QLatin1Char(']'), i + 1);
                if (end < 0)
                    Fail(QStringLiteral("unterminated field name"), t.pos);
                t.kind = TTokKind::Name;
                t.text = m_text.mid(i + 1, end - i - 1).trimmed();
                t.bracketed = true;
                i = end + 1;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')
                       || c == QLatin1Char('!')) {
                t.kind = TTokKind::Op;
                t.text = c;
                ++i;
                // Takes a second character where one belongs to the operator: "=" after any of the
                // four, ">" only after "<". This gives <=, >=, <> and !=, and also ==, which is
                // refused just below.
                if (i < n
                    && (m_text[i] == QLatin1Char('=') || (c == QLatin1Char('<') && m_text[i] == QLatin1Char('>')))) {
                    t.text += m_text[i];
                    ++i;
                }
                if (t.text == QLatin1String("!") || t.text == QLatin1String("=="))
                    Fail(QStringLiteral("unknown operator \"%1\"").arg(t.text), t.pos);
            } else if (c.isDigit() || c == QLatin1Char('.')
                       || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i + 1 < n
                           && (m_text[i + 1].isDigit() || m_text[i + 1] == QLatin1Char('.')))) {
                // A sign belongs to the number only when a digit or a point follows directly, so
                // a>-5 gives a, > and -5. There is no arithmetic, so a sign elsewhere is an
                // unexpected character.
                t.kind = TTokKind::Number;
                qsizetype j = i + 1;
                while (j < n && (m_text[j].isDigit() || m_text[j] == QLatin1Char('.')))
                    ++j;
                t.text = m_text.mid(i, j - i);
                bool ok = false;
                // The conversion is only a check. The characters are kept because a large integer
                // such as 9007199254740993 would lose its last digit as a double.
                t.text.toDouble(&ok);
                if (!ok || t.text.count(QLatin1Char('.')) > 1)
                    Fail(QStringLiteral("invalid number \"%1\"").arg(t.text), t.pos);
                // A letter right after the digits is an error and does not start a new token. This
                // also rules out exponents: 1e5 is reported as invalid number "1e".
                if (j < n && (m_text[j].isLetter() || m_text[j] == QLatin1Char('_')))
                    Fail(QStringLiteral("invalid number \"%1\"").arg(m_text.mid(i, j - i + 1)), t.pos);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                t.kind = TTokKind::Name;
                qsizetype j = i + 1;
                while (j < n && (m_text[j].isLetterOrNumber() || m_text[j] == QLatin1Char('_')))
                    ++j;
                t.text = m_text.mid(i, j - i);
                i = j;
            } else {
                Fail(QStringLiteral("unexpected character \"%1\"").arg(c), t.pos);
            }
            m_tokens.push_back(t);
        }
    }

    // Looks ahead without consuming. The index is held at the last token, so looking past the end
    // keeps giving End.
    const TToken& Peek(int ahead = 0) const
    {
        const std::size_t k = std::min(m_pos + static_cast<std::size_t>(ahead), m_tokens.size() - 1);
        return m_tokens[k];
    }
    // Returns a copy and moves on. m_pos may grow past the list when End is taken repeatedly; the
    // limit here and in Peek keeps that harmless.
    TToken Take() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }

    // Keywords are ordinary Name tokens recognised by their text in any letter case. A bracketed
    // name is never a keyword.
    static bool IsKeyword(const TToken& t, const char* word)
    {
        return t.kind == TTokKind::Name && !t.bracketed
            && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    // A field with one of these names can be written only in brackets, because ParseOperand
    // refuses the bare word.
    static bool IsReserved(const TToken& t)
    {
        for (const char* w : {"AND", "OR", "NOT", "IN", "IS", "NULL", "TRUE", "FALSE", "LIKE"}) {
            if (IsKeyword(t, w))
                return true;
        }
        return false;
    }

    // OR binds more loosely than AND: a = 1 OR b = 2 AND c = 3 becomes an OR of a = 1 and the AND
    // of the other two. A single operand is returned as it is, with no node around it.
    TNodePtr ParseOr()
    {
        TNodePtr first = ParseAnd();
        if (!IsKeyword(Peek(), "OR"))
            return first;
        auto node = std::make_unique<TOrNode>();
        node->parts.push_back(std::move(first));
        while (IsKeyword(Peek(), "OR")) {
            Take();
            node->parts.push_back(ParseAnd());
        }
        return node;
    }

    TNodePtr ParseAnd()
    {
        TNodePtr first = ParseNot();
        if (!IsKeyword(Peek(), "AND"))
            return first;
        auto node = std::make_unique<TAndNode>();
        node->parts.push_back(std::move(first));
        while (IsKeyword(Peek(), "AND")) {
            Take();
            node->parts.push_back(ParseNot());
        }
        return node;
    }

    // Each NOT and each pair of parentheses nests one level deeper; the limit keeps the recursion of
    // the parser, of Matches and of the tree's destruction well inside the stack.
    static constexpr int kMaxNesting = 256;

    // NOT binds more tightly than AND, so NOT a = 1 AND b = 2 negates only the first comparison.
    // The depth is counted here because all nesting passes through this method: 256 levels are
    // accepted and the next one fails.
    TNodePtr ParseNot()
    {
        if (IsKeyword(Peek(), "NOT") || Peek().kind == TTokKind::LParen) {
            if (m_depth >= kMaxNesting)
                Fail(QStringLiteral("nested more than %1 levels deep").arg(kMaxNesting), Peek().pos);
            ++m_depth;
            TNodePtr node = ParseNested();
            // Not restored when ParseNested throws, which does not matter because the error ends
            // this parser's work.
            --m_depth;
            return node;
        }
        return ParseComparison();
    }

    // Expects the current token to be NOT or "(", as ParseNot has checked; it takes whatever else
    // stands there as the parenthesis. Parentheses leave no node of their own, only the shape of
    // the tree inside them.
    TNodePtr ParseNested()
    {
        if (IsKeyword(Peek(), "NOT")) {
            Take();
            auto node = std::make_unique<TNotNode>();
            node->inner = ParseNot();
            return node;
        }
        Take(); // "("
        TNodePtr inner = ParseOr();
        if (Peek().kind != TTokKind::RParen)
            Fail(QStringLiteral("expected \")\" but found %1").arg(Describe(Peek())), Peek().pos);
        Take();
        return inner;
    }

    // Consumes one token and classifies it. Naming a field also has a side effect: it is marked as
    // used, whatever the comparison turns out to be.
    TOperand ParseOperand()
    {
        const TToken t = Take();
        TOperand o;
        o.pos = t.pos;
        switch (t.kind) {
        case TTokKind::Number:
            o.kind = TOperand::TKind::Number;
            o.text = t.text;
            return o;
        case TTokKind::Text:
            o.kind = TOperand::TKind::Text;
            o.text = t.text;
            return o;
        case TTokKind::Name:
            if (IsKeyword(t, "NULL")) {
                o.kind = TOperand::TKind::Null;
                return o;
            }
            if (IsKeyword(t, "TRUE") || IsKeyword(t, "FALSE")) {
                o.kind = TOperand::TKind::Boolean;
                o.boolean = IsKeyword(t, "TRUE");
                return o;
            }
            // Reports a misplaced keyword as such. Without this test, a = AND would be reported as
            // an unknown field named AND.
            if (IsReserved(t))
                Fail(QStringLiteral("expected a field or a value but found %1").arg(t.text), t.pos);
            o.kind = TOperand::TKind::Field;
            o.field = m_table.FindField(t.text);
            if (o.field < 0)
                Fail(QStringLiteral("unknown field \"%1\"").arg(t.text), t.pos);
            // No range check here: Compile must have sized the vector to the table's field count
            // before parsing starts.
            m_uses[static_cast<std::size_t>(o.field)] = true;
            if (m_table.Field(o.field).IsCalculated())
                m_usesCalculated = true;
            return o;
        default: Fail(QStringLiteral("expected a field or a value but found %1").arg(Describe(t)), t.pos);
        }
    }

    TFieldAccess Access(const TOperand& o) const
    {
        return TFieldAccess{o.field, m_table.Field(o.field).IsCalculated()};
    }

    // The literal as a value comparable with the field; raises when it does not fit.
    TValue LiteralFor(const TField& field, const TOperand& o) const
    {
        using F = TFieldType;
        const F type = field.Type();
        // Declared to return TValue although it never returns, so that it can stand in return
        // statements and in a conditional expression beside real values.
        auto mismatch = [&]() -> TValue {
            Fail(QStringLiteral("the value %1 does not fit field \"%2\"")
                     .arg(o.kind == TOperand::TKind::Text ? QLatin1Char('\'') + o.text + QLatin1Char('\'') : o.text,
                          field.Name()),
                 o.pos);
        };
        // Tries an exact 64-bit integer first and falls back to a float for fractions and larger
        // numbers. For an integer field, 2 gives an Integer literal while 2.5 gives a Float, so a
        // > 2.5 is not rounded.
        auto number = [&](const QString& text) -> TValue {
            bool ok = false;
            const qint64 i = text.toLongLong(&ok);
            if (ok)
                return type == F::Float ? TValue::FromFloat(static_cast<double>(i)) : TValue::FromInteger(i);
            double d = 0;
            if (!LocaleText::ParseFloat(text, &d))
                return mismatch();
            return TValue::FromFloat(d);
        };
        switch (o.kind) {
        case TOperand::TKind::Number:
            // An unquoted number does not fit a text or date field: a text field needs '5' and not
            // 5. A Boolean field accepts numbers, so flag = 1 is valid.
            if (type == F::Integer || type == F::SmallInt || type == F::Float || type == F::Boolean)
                return number(o.text);
            return mismatch();
        case TOperand::TKind::Boolean:
            if (type == F::Boolean)
                return TValue::FromBoolean(o.boolean);
            // TRUE and FALSE count as 1 and 0 for numeric fields, so a quantity can be compared
            // with TRUE.
            if (field.IsNumeric())
                return TValue::FromInteger(o.boolean ? 1 : 0);
            return mismatch();
        case TOperand::TKind::Text:
            switch (type) {
            case F::Text: return TValue::FromText(o.text);
            case F::Integer:
            case F::SmallInt:
            case F::Float: return number(o.text.trimmed());
            case F::Boolean: {
                try {
                    return field.Convert(TValue::FromText(o.text));
                } catch (const EDatabaseError&) {
                    // The conversion error is replaced by a filter error, so the caller gets the
                    // expression and the position of the value.
                    return mismatch();
                }
            }
            case F::Date: {
                // A plain date is tried first, so such a literal has the kind of the field. Only
                // when that fails is the text read as a date with a time.
                const QDate d = LocaleText::ParseDate(o.text);
                if (d.isValid())
                    return TValue::FromDate(d);
                QDate dd;
                QTime tt;
                if (LocaleText::ParseDateTime(o.text, &dd, &tt))
                    return TValue::FromDateTime(dd, tt);
                return mismatch();
            }
            case F::DateTime: {
                QDate dd;
                QTime tt;
                if (LocaleText::ParseDateTime(o.text, &dd, &tt))
                    return TValue::FromDateTime(dd, tt);
                return mismatch();
            }
            case F::Time: {
                const QTime t = LocaleText::ParseTime(o.text);
                return t.isValid() ? TValue::FromTime(t) : mismatch();
            }
            }
            return mismatch();
        default: return mismatch();
        }
    }

    // Builds the node for a field on the left and a value on the right; callers with the field on
    // the right must mirror the operator first. = NULL and <> NULL become null tests, while an
    // ordering comparison with NULL is false for every record.
    TNodePtr FieldAgainstLiteral(const TOperand& f, TOp op, const TOperand& lit)
    {
        if (lit.kind == TOperand::TKind::Null) {
            if (op != TOp::Eq && op != TOp::Ne)
                return std::make_unique<TConstNode>(false);
            auto node = std::make_unique<TNullTestNode>();
            node->field = Access(f);
            node->wantNull = op == TOp::Eq;
            return node;
        }
        const TField& field = m_table.Field(f.field);
        // Converting here means that a value which does not fit is reported at compile time, and
        // that no text is parsed while records are tested.
        TValue literal = LiteralFor(field, lit);
        const TValue::TKind k = literal.Kind();
        const bool rawKind = k == TValue::TKind::Integer || k == TValue::TKind::Boolean || k == TValue::TKind::Date
            || k == TValue::TKind::Time || k == TValue::TKind::DateTime;
        // Calculated fields are kept out because the raw node reads stored values only.
        if (!field.IsCalculated() && rawKind) {
            auto node = std::make_unique<TFieldRawNode>();
            node->index = f.field;
            node->op = op;
            node->literal = literal.Raw();
            node->fullLiteral = literal;
            // Stored values of the field have the field's kind; the fast path applies when the
            // literal has that kind too (booleans compare with numbers as 0 and 1).
            switch (field.Type()) {
            case TFieldType::Integer:
            case TFieldType::SmallInt: node->kind = TValue::TKind::Integer; break;
            case TFieldType::Boolean: node->kind = TValue::TKind::Boolean; break;
            case TFieldType::Date: node->kind = TValue::TKind::Date; break;
            case TFieldType::Time: node->kind = TValue::TKind::Time; break;
            case TFieldType::DateTime: node->kind = TValue::TKind::DateTime; break;
            default: node->kind = TValue::TKind::Null; break; // never matches: the full comparison runs
            }
            // Boolean and Integer may be mixed because both compare as plain numbers: flag = 1 has
            // a Boolean field and an Integer literal, and a stored true equals the raw value 1.
            const bool sameDomain = (node->kind == k)
                || (node->kind == TValue::TKind::Boolean && k == TValue::TKind::Integer)
                || (node->kind == TValue::TKind::Integer && k == TValue::TKind::Boolean);
            if (!sameDomain)
                node->kind = TValue::TKind::Null;
            return node;
        }
        auto node = std::make_unique<TFieldLiteralNode>();
        node->field = Access(f);
        node->op = op;
        node->literal = std::move(literal);
        return node;
    }

    // Fields compare only within one family: numbers with Booleans, dates with date-times, times
    // with times and text with text. A time against a date-time is refused.
    static bool Compatible(TFieldType a, TFieldType b)
    {
        auto family = [](TFieldType t) {
            switch (t) {
            case TFieldType::Integer:
            case TFieldType::SmallInt:
            case TFieldType::Float:
            case TFieldType::Boolean: return 0;
            case TFieldType::Date:
            case TFieldType::DateTime: return 1;
            case TFieldType::Time: return 2;
            case TFieldType::Text: return 3;
            }
            return -1;
        };
        return family(a) == family(b);
    }

    // Gives a literal the type it shows by itself, since there is no field to convert it for.
    // Unlike LiteralFor, it leaves quoted text as text even when it looks like a number.
    TValue LiteralAlone(const TOperand& o) const
    {
        switch (o.kind) {
        case TOperand::TKind::Number: {
            bool ok = false;
            const qint64 i = o.text.toLongLong(&ok);
            return ok ? TValue::FromInteger(i) : TValue::FromFloat(o.text.toDouble());
        }
        case TOperand::TKind::Text: return TValue::FromText(o.text);
        case TOperand::TKind::Boolean: return TValue::FromBoolean(o.boolean);
        default: return {};
        }
    }

    // Reads one condition: a field with IS [NOT] NULL or [NOT] IN, or two operands joined by an
    // operator. The choice depends on the token after the first operand, so that operand is read
    // before the form is known.
    TNodePtr ParseComparison()
    {
        const TOperand left = ParseOperand();
        // IS [NOT] NULL
        if (IsKeyword(Peek(), "IS")) {
            // Kept for its position: the error about a missing field points at IS and not at the
            // operand.
            const TToken is = Take();
            bool negate = false;
            if (IsKeyword(Peek(), "NOT")) {
                Take();
                negate = true;
            }
            if (!IsKeyword(Peek(), "NULL"))
                Fail(QStringLiteral("expected NULL after IS but found %1").arg(Describe(Peek())), Peek().pos);
            Take();
            if (left.kind != TOperand::TKind::Field)
                Fail(QStringLiteral("IS NULL needs a field"), is.pos);
            // Carries no position and needs none, because FieldAgainstLiteral handles Null before
            // any conversion that could report one.
            TOperand null;
            null.kind = TOperand::TKind::Null;
            return FieldAgainstLiteral(left, negate ? TOp::Ne : TOp::Eq, null);
        }
        // [NOT] IN (...)
        bool notIn = false;
        // Both words are checked before either is taken. A NOT without IN stays in place and is
        // reported as a missing comparison operator.
        if (IsKeyword(Peek(), "NOT") && IsKeyword(Peek(1), "IN")) {
            Take();
            notIn = true;
        }
        if (IsKeyword(Peek(), "IN")) {
            const TToken in = Take();
            if (left.kind != TOperand::TKind::Field)
                Fail(QStringLiteral("IN needs a field on its left"), in.pos);
            if (Peek().kind != TTokKind::LParen)
                Fail(QStringLiteral("expected \"(\" after IN but found %1").arg(Describe(Peek())), Peek().pos);
            Take();
            auto node = std::make_unique<TInNode>();
            node->field = Access(left);
            const TField& field = m_table.Field(left.field);
            while (true) {
                // At least one item is required: in IN () and after a trailing comma the ")"
                // arrives here and is refused as an operand.
                const TOperand item = ParseOperand();
                if (item.kind == TOperand::TKind::Field)
                    Fail(QStringLiteral("expected a value in the IN list"), item.pos);
                // NULL is accepted in the list but adds nothing, so a IN (1, NULL) is the same as
                // a IN (1), and a IN (NULL) matches no record.
                if (item.kind != TOperand::TKind::Null)
                    node->values.push_back(LiteralFor(field, item));
                const TToken sep = Take();
                if (sep.kind == TTokKind::RParen)
                    break;
                if (sep.kind != TTokKind::Comma)
                    Fail(QStringLiteral("expected \",\" or \")\" but found %1").arg(Describe(sep)), sep.pos);
            }
            if (!notIn)
                return node;
            auto neg = std::make_unique<TNotNode>();
            neg->inner = std::move(node);
            return neg;
        }
        if (notIn)
            Fail(QStringLiteral("expected IN after NOT"), Peek().pos);

        const TToken opTok = Take();
        if (opTok.kind != TTokKind::Op)
            Fail(QStringLiteral("expected a comparison operator but found %1").arg(Describe(opTok)), opTok.pos);
        TOp op = TOp::Eq;
        if (opTok.text == QLatin1String("="))
            op = TOp::Eq;
        else if (opTok.text == QLatin1String("<>") || opTok.text == QLatin1String("!="))
            op = TOp::Ne;
        else if (opTok.text == QLatin1String("<"))
            op = TOp::Lt;
        else if (opTok.text == QLatin1String("<="))
            op = TOp::Le;
        else if (opTok.text == QLatin1String(">"))
            op = TOp::Gt;
        else if (opTok.text == QLatin1String(">="))
            op = TOp::Ge;
        else
            Fail(QStringLiteral("unknown operator \"%1\"").arg(opTok.text), opTok.pos);
        const TOperand right = ParseOperand();

        using K = TOperand::TKind;
        if (left.kind == K::Field && right.kind == K::Field) {
            const TField& a = m_table.Field(left.field);
            const TField& b = m_table.Field(right.field);
            if (!Compatible(a.Type(), b.Type()))
                Fail(QStringLiteral("fields \"%1\" and \"%2\" cannot be compared").arg(a.Name(), b.Name()), opTok.pos);
            auto node = std::make_unique<TFieldFieldNode>();
            node->left = Access(left);
            node->right = Access(right);
            node->op = op;
            return node;
        }
        if (left.kind == K::Field)
            return FieldAgainstLiteral(left, op, right);
        // The field must come first for FieldAgainstLiteral, so 5 <= a is handed over as a >= 5.
        if (right.kind == K::Field)
            return FieldAgainstLiteral(right, Mirror(op), left);
        // Two values: decided here once.
        if (left.kind == K::Null || right.kind == K::Null)
            return std::make_unique<TConstNode>(op == TOp::Eq ? left.kind == right.kind
                                                              : (op == TOp::Ne ? left.kind != right.kind : false));
        // Comparisons with NULL have returned above, where NULL = NULL and 1 <> NULL are true and
        // every ordering is false. Both operands therefore hold real values here.
        const TValue a = LiteralAlone(left);
        const TValue b = LiteralAlone(right);
        if (!TValue::Comparable(a.Kind(), b.Kind()))
            Fail(QStringLiteral("the values cannot be compared"), opTok.pos);
        return std::make_unique<TConstNode>(Apply(op, TValue::Compare(a, b)));
    }

    QString m_text;
    const TTable& m_table;
    // This reference and the next point into the expression being compiled, which must outlive the
    // parser.
    std::vector<bool>& m_uses;
    bool& m_usesCalculated;
    // Number of NOTs and parentheses open around the current token.
    int m_depth = 0;
    std::vector<TToken> m_tokens;
    std::size_t m_pos = 0;
};

} // namespace

// --- TFilterExpression -------------------------------------------------------------------------

TFilterExpression::~TFilterExpression() = default;

// Returns a finished, read-only expression or throws; a half-built one is released on the way out.
// Blank text is valid and leaves the tree empty.
std::shared_ptr<const TFilterExpression> TFilterExpression::Compile(const QString& text, const TTable& table)
{
    std::shared_ptr<TFilterExpression> expr(new TFilterExpression());
    expr->m_text = text;
    // Must come before the parser is created, because parsing writes into this vector by field
    // index.
    expr->m_uses.assign(static_cast<std::size_t>(table.FieldCount()), false);
    if (!text.trimmed().isEmpty()) {
        TParser parser(text, table, expr->m_uses, expr->m_usesCalculated);
        expr->m_root = parser.Parse();
    }
    return expr;
}

bool TFilterExpression::Matches(const TRecord& record) const
{
    // Without a tree, which is the case for blank text, every record matches.
    return !m_root || m_root->Eval(record);
}

// Tells whether a change to the field may change the result of Matches. An index outside the table
// gives false unless a calculated field is used.
bool TFilterExpression::DependsOn(int fieldIndex) const
{
    // The fields that a calculated field reads are not tracked here, so its use counts as
    // depending on everything.
    if (m_usesCalculated)
        return true;
    return fieldIndex >= 0 && static_cast<std::size_t>(fieldIndex) < m_uses.size()
        && m_uses[static_cast<std::size_t>(fieldIndex)];
}

// --- Literals ----------------------------------------------------------------------------------

namespace FilterLiteral {

// Doubles each inner quote, the form Tokenize reduces again: it's becomes 'it''s'.
QString Quote(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// An invalid date becomes the keyword NULL without quotes, so a condition built as field = plus
// this text turns into a null test. A valid one is quoted, and LiteralFor later parses it, so the
// date format written here must be one it can read.
QString Of(const QDate& date)
{
    return date.isValid() ? Quote(TLocaleFormats::FormatDate(date)) : QStringLiteral("NULL");
}

QString Of(const QTime& time)
{
    if (!time.isValid())
        return QStringLiteral("NULL");
    QString text = TLocaleFormats::FormatTime(time);
    // Milliseconds are padded to three digits because they are a decimal fraction: 5 ms must be
    // .005, while .5 would mean half a second.
    if (time.msec() != 0)
        text += QStringLiteral(".%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    return Quote(text);
}

// Only the date decides about NULL; a valid date with an invalid time is written as midnight.
QString Of(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return QStringLiteral("NULL");
    const QTime t = time.isValid() ? time : QTime(0, 0);
    QString text = TLocaleFormats::FormatDateTime(date, t);
    if (t.msec() != 0)
        text += QStringLiteral(".%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    return Quote(text);
}

// With only the qint64 and double overloads, a call with an int would be ambiguous, so int has its
// own.
QString Of(int number)
{
    return QString::number(number);
}

QString Of(qint64 number)
{
    return QString::number(number);
}

QString Of(double number)
{
    // Fixed notation is needed because Tokenize refuses exponents. The shortest precision writes
    // just enough digits to get the same double back, so 0.1 stays 0.1.
    return QString::number(number, 'f', QLocale::FloatingPointShortest);
}

// Picks the notation from the kind of the value, so the result can be placed directly after an
// operator or in an IN list. Numbers, Booleans and NULL stay unquoted; text, dates and times are
// quoted.
QString Of(const TValue& value)
{
    switch (value.Kind()) {
    case TValue::TKind::Null: return QStringLiteral("NULL");
    case TValue::TKind::Integer: return Of(value.Raw());
    case TValue::TKind::Float: return Of(value.RawFloat());
    case TValue::TKind::Boolean: return value.Raw() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TValue::TKind::Date: return Of(value.AsDate());
    case TValue::TKind::Time: return Of(value.AsTime());
    case TValue::TKind::DateTime: return Of(value.AsDate(), value.AsTime());
    case TValue::TKind::Text: return Quote(value.AsText());
    }
    return QStringLiteral("NULL");
}

} // namespace FilterLiteral
