/*
 * Reads, holds and writes JSON as a tree of nodes. ParseText checks the nesting depth, and then
 * each node's Parse cuts its text into views with Split and passes them on to newly added
 * children, down to the single values. Parents own their children through unique_ptr, while a
 * child's m_owner points back only so that errors can name the enclosing pair. WriteText walks the
 * same tree to build text, and AssignFrom makes deep copies that also work when the source lies
 * inside the target. Errors are thrown, so the Raise methods do not return.
 */
#include "json/json.h"

#include "json/json_utils.h"
#include "platform/code_page.h"

using namespace Qt::StringLiterals;

namespace {

// The position after the string that starts at `at` (a double quote), or the end of the text.
qsizetype SkipString(QStringView text, qsizetype at)
{
    // A backslash skips the character after it, so an escaped quote does not end the string: in
    // "a\"b" the quote at index 3 is passed over and the one at index 5 ends it, giving 6.
    for (++at; at < text.size(); ++at) {
        if (text[at] == u'\\')
            ++at;
        else if (text[at] == u'"')
            return at + 1;
    }
    return text.size();
}

// The position after the nested part that starts at `at` ("[" or "{"), or the end of the text.
qsizetype SkipNested(QStringView text, qsizetype at)
{
    // The bracket at `at` raises the depth to 1, so the return comes at its own closing bracket.
    // For [1,[2]],3 from index 0 the depth goes 1, 2, 1, 0 and the result is 7. Strings are
    // skipped whole, because brackets inside them do not count.
    int depth = 0;
    while (at < text.size()) {
        const QChar ch = text[at];
        if (ch == u'"') {
            at = SkipString(text, at);
            continue;
        }
        if (ch == u'[' || ch == u'{') {
            ++depth;
        } else if (ch == u']' || ch == u'}') {
            if (--depth == 0)
                return at + 1;
        }
        ++at;
    }
    return text.size();
}

bool Enclosed(QStringView text, QChar first, QChar last)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    return text.size() > 1 && text.front() == first && text.back() == last;
}

int HexDigit(QChar ch)
{
    if (ch >= u'0' && ch <= u'9')
        return ch.unicode() - u'0';
    if (ch >= u'a' && ch <= u'f')
        return ch.unicode() - u'a' + 10;
    if (ch >= u'A' && ch <= u'F')
        return ch.unicode() - u'A' + 10;
    return -1;
}

// The character of the four hexadecimal digits of a "\u" escape in its Windows-1252 form.
QChar UnicodeEscape(QStringView digits)
{
    // Starting at -1 for a wrong length sends a cut-off escape to the same error as a bad digit,
    // even when no digits are left for the loop.
    int code = digits.size() == 4 ? 0 : -1;
    for (const QChar ch : digits) {
        const int digit = HexDigit(ch);
        if (digit < 0 || code < 0) {
            code = -1;
            break;
        }
        // For "20ac" the code runs 2, 32, 522, 8364, which is U+20AC, the euro sign.
        code = code * 16 + digit;
    }
    if (code < 0)
        throw EJsonError(u"Invalid unicode \\u"_s + digits.toString());
    // The round trip through the code page limits the text to characters Windows-1252 can hold;
    // others become what TCodePage puts in their place.
    return TCodePage::ToUnicode(TCodePage::FromUnicode(QChar(static_cast<char16_t>(code))));
}

// The written texts of an array's values or an object's pairs between their brackets.
template <class TNode>
QString WriteChildren(QChar open, const std::vector<std::unique_ptr<TNode>>& children, QChar close)
{
    // No children gives just the two brackets, as in [] or {}.
    QString out(open);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            out += u',';
        out += children[i]->WriteText();
    }
    return out + close;
}

// Copies of another node's children, each made by `make` and assigned from its original.
template <class TNode, class TMake>
std::vector<std::unique_ptr<TNode>> CopyChildren(const std::vector<std::unique_ptr<TNode>>& children, TMake make)
{
    // The copies are collected in a new vector, so the caller's old children live until its
    // assignment. This is what allows the source to be one of their descendants.
    std::vector<std::unique_ptr<TNode>> copies;
    for (const auto& child : children) {
        copies.push_back(make());
        copies.back()->AssignFrom(child.get());
    }
    return copies;
}

} // namespace

// --- TJsonBase ------------------------------------------------------------------------------------

TJsonBase::TJsonBase(TJsonBase* owner)
    : m_owner(owner)
{}

TJsonBase::~TJsonBase() = default;

void TJsonBase::ParseText(QStringView text)
{
    // Checked once over the whole text before any node is built, because parsing recurses with
    // each level and very deep input could exhaust the stack.
    if (NestingDepth(text) > kMaxNesting)
        RaiseParseError(Trim(text));
    Parse(text);
}

QString TJsonBase::OwnerName() const
{
    // The search starts at the owner, not at this node, so a pair that fails reports the pair
    // around it. For the 1 in {"a":[1]} it climbs over the array and its value to the pair "a".
    // Outside any pair the name is empty.
    for (const TJsonBase* node = m_owner; node; node = node->m_owner) {
        if (const auto* pair = dynamic_cast<const TJsonPair*>(node))
            return pair->PairName();
    }
    return QString();
}

QStringView TJsonBase::Trim(QStringView text)
{
    return JsonUtils::Trim(text);
}

bool TJsonBase::IsJsonText(QStringView text)
{
    text = Trim(text);
    try {
        // The items of an outer array are parsed one by one into throwaway values, so the whole
        // tree is never held. An array that is nested too deeply takes the other branch, where
        // ParseText throws and the answer is false. A single value such as 5 passes here, although
        // TJson::Parse accepts only an object or an array.
        if (IsJsonArray(text) && NestingDepth(text) <= kMaxNesting) {
            for (const QStringView item : SplitItems(text))
                TJsonValue().ParseText(item);
        } else {
            TJsonValue().ParseText(text);
        }
        return true;
    } catch (const EDravikError&) {
        return false;
    }
}

int TJsonBase::NestingDepth(QStringView text)
{
    int depth = 0;
    int deepest = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar ch = text[at];
        if (ch == u'"') {
            at = SkipString(text, at);
            continue;
        }
        // Remembers the highest level reached: {"a":[1]} gives 2. A closing bracket at level 0 is
        // ignored, so the count never turns negative.
        if (ch == u'[' || ch == u'{')
            deepest = std::max(deepest, ++depth);
        else if ((ch == u']' || ch == u'}') && depth > 0)
            --depth;
        ++at;
    }
    return deepest;
}

QList<QStringView> TJsonBase::SplitItems(QStringView text)
{
    // Expects text already known to be enclosed, as it drops the first and last character unseen.
    // The items are views into the caller's text, which must outlive them.
    return Split(Trim(text.mid(1, text.size() - 2)), u',');
}

bool TJsonBase::SplitPair(QStringView text, QString* name, QStringView* value)
{
    // A colon inside a string or a nested part does not separate, so "a:b":{"c":1} gives two
    // parts. On false neither output is touched; on success the name is decoded while the value is
    // still raw text.
    const QList<QStringView> items = Split(text, u':');
    if (items.size() != 2 || !IsJsonString(items[0]))
        return false;
    *name = Decode(items[0].mid(1, items[0].size() - 2));
    *value = items[1];
    return true;
}

bool TJsonBase::IsJsonArray(QStringView text)
{
    return Enclosed(text, u'[', u']');
}

bool TJsonBase::IsJsonObject(QStringView text)
{
    return Enclosed(text, u'{', u'}');
}

bool TJsonBase::IsJsonString(QStringView text)
{
    return Enclosed(text, u'"', u'"');
}

TJsonValueType TJsonBase::AnalyzeValueType(QStringView text)
{
    // Decides by the outer form alone: the inside of an object or array is examined only when it
    // is parsed. The words null, true and false match in any case, and what fits no form gives
    // jvNone.
    text = Trim(text);
    double number = 0;
    // Up to one character leaves no room for brackets, quotes or words, so only a number such as 7
    // is possible.
    if (text.size() <= 1)
        return JsonUtils::TryTextToNumber(text, &number) ? jvNumber : jvNone;
    if (IsJsonObject(text))
        return jvObject;
    if (IsJsonArray(text))
        return jvArray;
    if (IsJsonString(text))
        return jvString;
    if (text.compare(u"null"_s, Qt::CaseInsensitive) == 0)
        return jvNull;
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 || text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return jvBoolean;
    return JsonUtils::TryTextToNumber(text, &number) ? jvNumber : jvNone;
}

QString TJsonBase::Decode(QStringView text)
{
    // Most of the work is needed only for escapes; without a backslash the text is copied as it
    // is.
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is dropped.
        if (++i >= text.size())
            break;
        switch (text[i].unicode()) {
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'u':
            // i stands on the "u", so the digits are the next four characters. After i += 4 it
            // stands on the last digit, and the loop's own step moves past it.
            out += UnicodeEscape(text.mid(i + 1, 4));
            i += 4;
            break;
        // Quote, slash and backslash stand for themselves after a backslash, and so does any
        // letter not listed above.
        default: out += text[i]; break;
        }
    }
    return out;
}

QString TJsonBase::Encode(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // Each continue here goes on with the next character of the for loop and so skips the
        // general handling below.
        switch (ch.unicode()) {
        case u'\b': out += u"\\b"_s; continue;
        case u'\t': out += u"\\t"_s; continue;
        case u'\n': out += u"\\n"_s; continue;
        case u'\f': out += u"\\f"_s; continue;
        case u'\r': out += u"\\r"_s; continue;
        case u'"':
        case u'/':
        case u'\\':
            out += u'\\';
            out += ch;
            continue;
        default: break;
        }
        // A character beyond the basic plane is one character without a Windows-1252 form.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        // For a surrogate pair the step above has already passed the second half, so the pair
        // gives one "?" and not two. A lone surrogate also becomes "?".
        if (!TCodePage::CanEncode(ch) || ch.isSurrogate()) {
            out += u'?';
        } else if (ch.unicode() < 32 || ch.unicode() >= 128) {
            // The character's own code, so that every reader gets it back (the Windows-1252 byte
            // would turn "€" into a control character).
            out += u"\\u"_s;
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(hex[(ch.unicode() >> shift) & 15]);
        } else {
            out += ch;
        }
    }
    return out;
}

// Cuts the text at separators on its outermost level only, since strings and nested parts are
// jumped over whole. Commas in [1,[2,3]] therefore give 1 and [2,3] once SplitItems has removed
// the outer brackets.
QList<QStringView> TJsonBase::Split(QStringView text, QChar separator)
{
    QList<QStringView> items;
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar ch = text[at];
        if (ch == u'"') {
            at = SkipString(text, at);
            continue;
        }
        if (ch == u'[' || ch == u'{') {
            at = SkipNested(text, at);
            continue;
        }
        if (ch == separator) {
            items << Trim(text.mid(start, at - start));
            start = at + 1;
        }
        ++at;
    }
    // What follows the last separator counts only if something is there. Empty text thus gives no
    // items, which is how [] and {} become empty nodes.
    const QStringView rest = Trim(text.mid(std::min(start, text.size())));
    if (!rest.isEmpty())
        items << rest;
    return items;
}

QString TJsonBase::ValueTypeName(TJsonValueType type)
{
    // Indexed by the enum value, so the names must stay in the order of TJsonValueType and grow
    // with it.
    static const char* const names[] = {"jvNone", "jvNull", "jvString", "jvNumber", "jvBoolean", "jvObject", "jvArray"};
    return QString::fromLatin1(names[type]);
}

void TJsonBase::RaiseError(const QString& message) const
{
    throw EJsonError(u"<"_s + ClassName() + u">"_s + message);
}

void TJsonBase::RaiseParseError(QStringView text) const
{
    // Passing both arguments in one arg call replaces the markers in a single pass, so a "%2"
    // within a name is left alone.
    RaiseError(u"\"%1\" parse error: %2"_s.arg(OwnerName(), text));
}

void TJsonBase::RaiseValueTypeError(TJsonValueType from, TJsonValueType to) const
{
    RaiseError(u"\"%1\" value type error: %2 to %3"_s.arg(OwnerName(), ValueTypeName(from), ValueTypeName(to)));
}

void TJsonBase::RaiseAssignError(const TJsonBase* source) const
{
    RaiseError(u"assign error: %1 to %2"_s.arg(source ? source->ClassName() : u"nil"_s, ClassName()));
}

// --- TJsonValue -----------------------------------------------------------------------------------

TJsonValue::TJsonValue(TJsonBase* owner)
    : TJsonBase(owner)
{}

TJsonValue::~TJsonValue() = default;

// Drops every payload before the new type is set, so only the member that belongs to m_type ever
// carries data. References to the old object or array are invalid afterwards. For jvObject and
// jvArray the caller must create the node right away, since WriteText follows the pointer
// unchecked.
void TJsonValue::SetType(TJsonValueType type)
{
    m_text.clear();
    m_number = 0;
    m_boolean = false;
    m_object.reset();
    m_array.reset();
    m_type = type;
}

void TJsonValue::ClearValue()
{
    SetType(jvNone);
}

void TJsonValue::SetText(const QString& text)
{
    SetType(jvString);
    m_text = text;
}

// None and null read as empty text; an object or array has no text form here and throws.
QString TJsonValue::GetText() const
{
    switch (m_type) {
    case jvString: return m_text;
    case jvNumber: return JsonUtils::NumberToText(m_number);
    case jvBoolean: return m_boolean ? u"true"_s : u"false"_s;
    case jvNone:
    case jvNull: return QString();
    default: RaiseValueTypeError(m_type, jvString);
    }
}

double TJsonValue::GetNumber() const
{
    switch (m_type) {
    case jvString: return JsonUtils::TextToNumber(m_text);
    case jvNumber: return m_number;
    case jvBoolean: return m_boolean ? 1 : 0;
    case jvNone:
    case jvNull: return 0;
    default: RaiseValueTypeError(m_type, jvNumber);
    }
}

// A fraction is cut off and not rounded. The error names jvNumber, as integers have no value type
// of their own.
int TJsonValue::GetInteger() const
{
    switch (m_type) {
    case jvString: return JsonUtils::TextToInteger(m_text);
    case jvNumber: return JsonUtils::TruncToInteger(m_number);
    case jvBoolean: return m_boolean ? 1 : 0;
    case jvNone:
    case jvNull: return 0;
    default: RaiseValueTypeError(m_type, jvNumber);
    }
}

bool TJsonValue::GetBoolean() const
{
    switch (m_type) {
    // Only the word "true" counts, so the string "1" is false while the number 1 is true.
    case jvString: return m_text.compare(u"true"_s, Qt::CaseInsensitive) == 0;
    case jvNumber: return m_number != 0;
    case jvBoolean: return m_boolean;
    case jvNone:
    case jvNull: return false;
    default: RaiseValueTypeError(m_type, jvBoolean);
    }
}

// Stricter than the other getters: a number or boolean throws. Text that is no date gives an
// invalid QDateTime.
QDateTime TJsonValue::GetDateTime() const
{
    switch (m_type) {
    case jvString: return JsonUtils::IsDateTimeText(m_text) ? JsonUtils::TextToDateTime(m_text) : QDateTime();
    case jvNone:
    case jvNull: return QDateTime();
    default: RaiseValueTypeError(m_type, jvString);
    }
}

TJsonObject& TJsonValue::GetObject()
{
    // An unset value turns into an empty object on first access, which lets callers build a tree
    // by asking for it. A value that is null, or of another type, throws and keeps what it has.
    if (m_type == jvNone) {
        SetType(jvObject);
        m_object = std::make_unique<TJsonObject>(this);
    }
    if (m_type != jvObject)
        RaiseValueTypeError(m_type, jvObject);
    return *m_object;
}

TJsonArray& TJsonValue::GetArray()
{
    if (m_type == jvNone) {
        SetType(jvArray);
        m_array = std::make_unique<TJsonArray>(this);
    }
    if (m_type != jvArray)
        RaiseValueTypeError(m_type, jvArray);
    return *m_array;
}

void TJsonValue::Parse(QStringView text)
{
    // The old content goes first, so `text` must not be a view into this value's own text.
    ClearValue();
    text = Trim(text);
    const TJsonValueType type = AnalyzeValueType(text);
    switch (type) {
    // RaiseParseError throws, so this case does not run on into the next one.
    case jvNone: RaiseParseError(text);
    case jvString: SetText(Decode(text.mid(1, text.size() - 2))); break;
    case jvNumber:
        SetType(jvNumber);
        m_number = JsonUtils::TextToNumber(text);
        break;
    case jvBoolean:
        SetType(jvBoolean);
        m_boolean = text.compare(u"true"_s, Qt::CaseInsensitive) == 0;
        break;
    case jvObject:
        SetType(jvObject);
        m_object = std::make_unique<TJsonObject>(this);
        ParseNode(*m_object, text);
        break;
    case jvArray:
        SetType(jvArray);
        m_array = std::make_unique<TJsonArray>(this);
        ParseNode(*m_array, text);
        break;
    case jvNull: SetType(jvNull); break;
    }
}

QString TJsonValue::WriteText() const
{
    switch (m_type) {
    case jvString: return u'"' + Encode(m_text) + u'"';
    case jvNumber: return JsonUtils::NumberToText(m_number);
    case jvBoolean: return m_boolean ? u"true"_s : u"false"_s;
    case jvObject: return m_object->WriteText();
    case jvArray: return m_array->WriteText();
    case jvNone:
    case jvNull: break;
    }
    // An unset value is written as null, so reading the text back gives jvNull and not jvNone.
    return u"null"_s;
}

void TJsonValue::AssignFrom(const TJsonBase* node)
{
    if (node == this)
        return;
    // The copy is made before the old payload goes: the source may lie inside it.
    if (const auto* value = dynamic_cast<const TJsonValue*>(node)) {
        // A value holding an object or array passes its payload to the branches below, which do
        // the deep copy.
        if (value->m_type == jvObject) {
            AssignFrom(value->m_object.get());
        } else if (value->m_type == jvArray) {
            AssignFrom(value->m_array.get());
        } else {
            // Everything is copied to locals first, because SetType may destroy the array or
            // object that holds the source.
            const TJsonValueType type = value->m_type;
            const QString text = value->m_text;
            const double number = value->m_number;
            const bool boolean = value->m_boolean;
            SetType(type);
            m_text = text;
            m_number = number;
            m_boolean = boolean;
        }
    } else if (const auto* object = dynamic_cast<const TJsonObject*>(node)) {
        // The copy gets this value as its owner, so error messages name the pairs of the new tree.
        auto copy = std::make_unique<TJsonObject>(this);
        copy->AssignFrom(object);
        SetType(jvObject);
        m_object = std::move(copy);
    } else if (const auto* array = dynamic_cast<const TJsonArray*>(node)) {
        auto copy = std::make_unique<TJsonArray>(this);
        copy->AssignFrom(array);
        SetType(jvArray);
        m_array = std::move(copy);
    } else {
        // A null node fails all the casts and ends here as well.
        RaiseAssignError(node);
    }
}

// --- TJsonArray -----------------------------------------------------------------------------------

TJsonArray::TJsonArray(TJsonBase* owner)
    : TJsonBase(owner)
{}

TJsonArray::~TJsonArray() = default;

TJsonValue& TJsonArray::AddValue()
{
    // The items are held by pointer, so a returned reference stays valid when the vector grows; it
    // ends when the values are cleared or replaced.
    m_items.push_back(std::make_unique<TJsonValue>(this));
    return *m_items.back();
}

void TJsonArray::Parse(QStringView text)
{
    ClearValues();
    text = Trim(text);
    if (!IsJsonArray(text))
        RaiseParseError(text);
    for (const QStringView item : SplitItems(text))
        ParseNode(AddValue(), item);
}

QString TJsonArray::WriteText() const
{
    return WriteChildren(u'[', m_items, u']');
}

void TJsonArray::AssignFrom(const TJsonBase* node)
{
    // The cast also gives null for a null node, so both a missing and a wrong source raise the
    // assign error.
    const auto* array = dynamic_cast<const TJsonArray*>(node);
    if (!array)
        RaiseAssignError(node);
    if (array == this)
        return;
    m_items = CopyChildren(array->m_items, [this] { return std::make_unique<TJsonValue>(this); });
}

// --- TJsonPair ------------------------------------------------------------------------------------

TJsonPair::TJsonPair(TJsonBase* owner, const QString& name)
    : TJsonBase(owner)
    , m_name(name)
    , m_value(std::make_unique<TJsonValue>(this))
{}

TJsonPair::~TJsonPair() = default;

void TJsonPair::Parse(QStringView text)
{
    QStringView value;
    if (!SplitPair(text, &m_name, &value)) {
        // Split again only to word the error. With two parts the name was at fault and is shown
        // alone: a:1 reports a. Otherwise the whole pair text is shown.
        const QList<QStringView> items = Split(text, u':');
        RaiseParseError(items.size() == 2 ? items[0] : Trim(text));
    }
    ParseNode(*m_value, value);
}

QString TJsonPair::WriteText() const
{
    // One arg call for both parts matters here too: a "%2" inside the name must not be replaced by
    // the value.
    return u"\"%1\":%2"_s.arg(Encode(m_name), m_value->WriteText());
}

void TJsonPair::AssignFrom(const TJsonBase* node)
{
    const auto* pair = dynamic_cast<const TJsonPair*>(node);
    if (!pair)
        RaiseAssignError(node);
    if (pair == this)
        return;
    // The name is saved first, because the source pair may lie inside m_value and vanish when that
    // is assigned.
    const QString name = pair->m_name;
    m_value->AssignFrom(pair->m_value.get());
    m_name = name;
}

// --- TJsonObject ----------------------------------------------------------------------------------

TJsonObject::TJsonObject(TJsonBase* owner)
    : TJsonBase(owner)
{}

TJsonObject::~TJsonObject() = default;

TJsonPair& TJsonObject::AddPair(const QString& name)
{
    // Does not look for an existing pair of that name. Duplicates are kept in order, and
    // IndexOfName finds the first one.
    m_pairs.push_back(std::make_unique<TJsonPair>(this, name));
    return *m_pairs.back();
}

int TJsonObject::IndexOfName(const QString& name) const
{
    for (std::size_t i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs[i]->PairName().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

TJsonValue& TJsonObject::ValueOf(const QString& name)
{
    const int index = IndexOfName(name);
    // A missing name is added with an unset value, so even a lookup can extend the object, and the
    // new pair is written as null.
    return index >= 0 ? PairAt(index).PairValue() : AddPair(name).PairValue();
}

void TJsonObject::PutText(const QString& name, const QString& text)
{
    // Appends in every case, unlike ValueOf, which reuses a pair with the same name.
    AddPair(name).PairValue().SetText(text);
}

void TJsonObject::Parse(QStringView text)
{
    ClearPairs();
    text = Trim(text);
    if (!IsJsonObject(text))
        RaiseParseError(text);
    for (const QStringView item : SplitItems(text)) {
        // The pair is added with an empty name because its Parse fills in both name and value.
        TJsonPair& pair = AddPair(QString());
        ParseNode(pair, item);
        // The body of a "not found" answer is never read.
        const TJsonValue& value = pair.PairValue();
        // Only the pairs up to this one are kept, so in {"httpStatus":404,"x":1} the second is not
        // parsed. The name must match exactly here, while IndexOfName ignores case.
        if (pair.PairName() == u"httpStatus"_s && value.ValueType() == jvNumber && value.GetNumber() == 404)
            break;
    }
}

QString TJsonObject::WriteText() const
{
    return WriteChildren(u'{', m_pairs, u'}');
}

void TJsonObject::AssignFrom(const TJsonBase* node)
{
    const auto* object = dynamic_cast<const TJsonObject*>(node);
    if (!object)
        RaiseAssignError(node);
    if (object == this)
        return;
    // The old pairs are replaced only when all copies are ready, so the source may be an object
    // nested in this one.
    m_pairs = CopyChildren(object->m_pairs, [this] { return std::make_unique<TJsonPair>(this, QString()); });
}

// --- TJson ----------------------------------------------------------------------------------------

TJson::TJson()
    : TJsonBase(nullptr)
{}

TJson::~TJson() = default;

void TJson::ClearValue()
{
    m_type = jsNone;
    m_object.reset();
    m_array.reset();
}

TJsonObject& TJson::RootObject()
{
    // An array root is never turned into an object; ValueOf and PutText therefore throw on it. An
    // empty document becomes an object on first use.
    if (m_type == jsArray)
        RaiseError(u"json struct type is not jsObject"_s);
    if (m_type == jsNone) {
        m_type = jsObject;
        m_object = std::make_unique<TJsonObject>(this);
    }
    return *m_object;
}

TJsonValue& TJson::ValueOf(const QString& name)
{
    return RootObject().ValueOf(name);
}

void TJson::PutText(const QString& name, const QString& text)
{
    RootObject().PutText(name, text);
}

void TJson::Parse(QStringView text)
{
    ClearValue();
    text = Trim(text);
    if (IsJsonArray(text)) {
        m_type = jsArray;
        m_array = std::make_unique<TJsonArray>(this);
        ParseNode(*m_array, text);
        return;
    }
    // A bare value such as 5 or "a" is no valid root.
    if (!IsJsonObject(text))
        RaiseParseError(text);
    m_type = jsObject;
    m_object = std::make_unique<TJsonObject>(this);
    ParseNode(*m_object, text);
}

QString TJson::WriteText() const
{
    switch (m_type) {
    case jsArray: return m_array->WriteText();
    case jsObject: return m_object->WriteText();
    case jsNone: break;
    }
    // An empty document gives empty text, not null as an unset TJsonValue does.
    return QString();
}

void TJson::AssignFrom(const TJsonBase* node)
{
    // A null node is an error, whereas an empty TJson is a valid source that clears this one.
    if (!node)
        RaiseAssignError(node);
    if (node == this)
        return;
    // Whatever wraps the data is reduced to the array or object inside it, so the copying below
    // has just two cases.
    const TJsonBase* source = node;
    if (const auto* json = dynamic_cast<const TJson*>(node))
        source = json->m_type == jsArray ? static_cast<const TJsonBase*>(json->m_array.get()) : json->m_object.get();
    else if (const auto* value = dynamic_cast<const TJsonValue*>(node)) {
        source = value->ValueType() == jvObject ? static_cast<const TJsonBase*>(value->ObjectValue())
                                                : value->ArrayValue();
        // The value holds neither an object nor an array, and a document cannot have such a root.
        if (!source)
            RaiseAssignError(node);
    }
    if (!source) { // a TJson of kind none
        ClearValue();
        return;
    }
    if (const auto* array = dynamic_cast<const TJsonArray*>(source)) {
        // Copied before ClearValue, since the source may be part of the tree that is about to be
        // deleted.
        auto copy = std::make_unique<TJsonArray>(this);
        copy->AssignFrom(array);
        ClearValue();
        m_type = jsArray;
        m_array = std::move(copy);
    } else if (const auto* object = dynamic_cast<const TJsonObject*>(source)) {
        auto copy = std::make_unique<TJsonObject>(this);
        copy->AssignFrom(object);
        ClearValue();
        m_type = jsObject;
        m_object = std::move(copy);
    } else {
        // Reached, for example, by a TJsonPair, which is neither a container nor a wrapper handled
        // above.
        RaiseAssignError(node);
    }
}
