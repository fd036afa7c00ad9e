#pragma once

// The JSON document model of the test-milking web API: text parsed into a tree of nodes, typed
// access to the values, and the tree written back as compact JSON text. Every node knows the node
// that created it (its owner), and the owner frees its children. The texts are those of the
// Windows-1252 code page: a "\u" escape becomes the character's Windows-1252 form ("?" when it has
// none), and on output every character outside printable ASCII becomes "\u" and its code in four
// lower-case hexadecimal digits (å is written \u00e5, € \u20ac).
//
// The model is lenient where the API's answers need it and strict where a mistake would go
// unseen: null, true and false are read in any letter case, [1,2,] reads as two items while
// [1,,2] is an error, names of an object need not be unique (lookups find the first, ignoring
// letter case), and an object stops reading after a pair "httpStatus" with the number 404, so the
// body of a "not found" answer is never read. A text nested deeper than kMaxNesting levels is
// refused with a parse error before anything is read.
//
// Errors are EJsonError with the text "<class name>message": "\"owner name\" parse error: text",
// "\"owner name\" value type error: kind to kind", "assign error: class to class" and
// "json struct type is not jsObject"; a bad "\u" escape raises "Invalid unicode \uXXXX" without the
// class prefix. Number and date conversions raise EConvertError. A failed parse leaves a partly
// filled tree, which the caller discards.

#include "foundation/utils.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class EJsonError : public EDravikError
{
    using EDravikError::EDravikError;
};

// The kinds of a value, in this order; jvNone is a value that was never set.
enum TJsonValueType { jvNone, jvNull, jvString, jvNumber, jvBoolean, jvObject, jvArray };

class TJsonBase
{
public:
    // Deeper nesting of brackets and braces is refused: parsing recurses once a level.
    static constexpr int kMaxNesting = 100;

    explicit TJsonBase(TJsonBase* owner);
    virtual ~TJsonBase();
    TJsonBase(const TJsonBase&) = delete;
    TJsonBase& operator=(const TJsonBase&) = delete;

    // Clears the node and reads it from the text.
    void ParseText(QStringView text);
    virtual QString WriteText() const = 0;
    // A deep copy of a suitable node; raises the assign error for any other.
    virtual void AssignFrom(const TJsonBase* node) = 0;
    virtual QString ClassName() const = 0;

    // The name of the nearest pair above this node, or empty.
    QString OwnerName() const;

    // The kind of a value text (trimmed first).
    static TJsonValueType AnalyzeValueType(QStringView text);
    static bool IsJsonArray(QStringView text);
    static bool IsJsonObject(QStringView text);
    static bool IsJsonString(QStringView text);
    // The text between a string's quotes with its escapes resolved.
    static QString Decode(QStringView text);
    // A text with the escapes of JSON output (without the quotes).
    static QString Encode(QStringView text);
    // The items between the separators outside strings and nested parts, each trimmed; empty
    // items count, the remainder after the last separator only when it is not empty.
    static QList<QStringView> Split(QStringView text, QChar separator);
    static QString ValueTypeName(TJsonValueType type);
    // Blanks and control characters removed at both ends.
    static QStringView Trim(QStringView text);
    // Whether the text reads as a value of the model (ParseText of a TJsonValue would succeed). The
    // items of an array are read one at a time and dropped, so that a large array is never held
    // as a whole tree.
    static bool IsJsonText(QStringView text);
    // The deepest nesting of brackets and braces outside strings.
    static int NestingDepth(QStringView text);
    // The item texts of an array's or an object's text (brackets included, trimmed), as Split
    // gives them for the text between the brackets.
    static QList<QStringView> SplitItems(QStringView text);
    // A pair's text split into its decoded name and its value's text; false when it is no
    // "name":value.
    static bool SplitPair(QStringView text, QString* name, QStringView* value);

protected:
    // Reads the node from the text once the nesting has been checked.
    virtual void Parse(QStringView text) = 0;
    // Parse of a child node (the nesting was checked where the text came in).
    static void ParseNode(TJsonBase& node, QStringView text) { node.Parse(text); }
    [[noreturn]] void RaiseError(const QString& message) const;
    [[noreturn]] void RaiseParseError(QStringView text) const;
    [[noreturn]] void RaiseValueTypeError(TJsonValueType from, TJsonValueType to) const;
    [[noreturn]] void RaiseAssignError(const TJsonBase* source) const;

private:
    TJsonBase* m_owner;
};

class TJsonObject;
class TJsonArray;

class TJsonValue : public TJsonBase
{
public:
    explicit TJsonValue(TJsonBase* owner = nullptr);
    ~TJsonValue() override;

    TJsonValueType ValueType() const { return m_type; }
    QString GetText() const;
    double GetNumber() const;
    int GetInteger() const;
    bool GetBoolean() const;
    // Invalid (day 0) when a string has no date-time shape, or for none and null.
    QDateTime GetDateTime() const;
    // A value never set becomes an empty container first.
    TJsonObject& GetObject();
    TJsonArray& GetArray();
    // The container a value of that kind holds; null for any other kind.
    const TJsonObject* ObjectValue() const { return m_object.get(); }
    const TJsonArray* ArrayValue() const { return m_array.get(); }
    bool IsNone() const { return m_type == jvNone; }
    bool IsNullValue() const { return m_type == jvNull; }
    void SetText(const QString& text);
    void ClearValue();

    QString WriteText() const override;
    void AssignFrom(const TJsonBase* node) override;
    QString ClassName() const override { return QStringLiteral("TJsonValue"); }

protected:
    void Parse(QStringView text) override;

private:
    void SetType(TJsonValueType type);

    TJsonValueType m_type = jvNone;
    QString m_text;
    double m_number = 0;
    bool m_boolean = false;
    std::unique_ptr<TJsonObject> m_object;
    std::unique_ptr<TJsonArray> m_array;
};

class TJsonArray : public TJsonBase
{
public:
    explicit TJsonArray(TJsonBase* owner = nullptr);
    ~TJsonArray() override;

    TJsonValue& AddValue();
    int ValueCount() const { return static_cast<int>(m_items.size()); }
    TJsonValue& ValueAt(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    void ClearValues() { m_items.clear(); }

    QString WriteText() const override;
    void AssignFrom(const TJsonBase* node) override;
    QString ClassName() const override { return QStringLiteral("TJsonArray"); }

protected:
    void Parse(QStringView text) override;

private:
    std::vector<std::unique_ptr<TJsonValue>> m_items;
};

class TJsonPair : public TJsonBase
{
public:
    TJsonPair(TJsonBase* owner, const QString& name);
    ~TJsonPair() override;

    const QString& PairName() const { return m_name; }
    TJsonValue& PairValue() const { return *m_value; }

    QString WriteText() const override;
    void AssignFrom(const TJsonBase* node) override;
    QString ClassName() const override { return QStringLiteral("TJsonPair"); }

protected:
    void Parse(QStringView text) override;

private:
    QString m_name;
    std::unique_ptr<TJsonValue> m_value;
};

class TJsonObject : public TJsonBase
{
public:
    explicit TJsonObject(TJsonBase* owner = nullptr);
    ~TJsonObject() override;

    TJsonPair& AddPair(const QString& name);
    int PairCount() const { return static_cast<int>(m_pairs.size()); }
    TJsonPair& PairAt(int index) const { return *m_pairs.at(static_cast<std::size_t>(index)); }
    // The first pair of that name, ignoring letter case; -1 for none.
    int IndexOfName(const QString& name) const;
    // The first pair's value; when there is none a pair of that name is appended and its value
    // (kind jvNone) returned.
    TJsonValue& ValueOf(const QString& name);
    // Always appends a new pair whose value is the text.
    void PutText(const QString& name, const QString& text);
    void ClearPairs() { m_pairs.clear(); }

    QString WriteText() const override;
    void AssignFrom(const TJsonBase* node) override;
    QString ClassName() const override { return QStringLiteral("TJsonObject"); }

protected:
    void Parse(QStringView text) override;

private:
    std::vector<std::unique_ptr<TJsonPair>> m_pairs;
};

// The document root: an array, an object or nothing.
class TJson : public TJsonBase
{
public:
    enum TStructType { jsNone, jsArray, jsObject };

    TJson();
    ~TJson() override;

    // The root containers; null when the root is of the other kind or none.
    TJsonObject* ObjectRoot() const { return m_object.get(); }
    TJsonArray* ArrayRoot() const { return m_array.get(); }
    // On the root object (a root of kind none becomes an empty object first); raises
    // "json struct type is not jsObject" when the root is an array.
    TJsonValue& ValueOf(const QString& name);
    void PutText(const QString& name, const QString& text);
    void ClearValue();

    // Empty text when the root is none.
    QString WriteText() const override;
    void AssignFrom(const TJsonBase* node) override;
    QString ClassName() const override { return QStringLiteral("TJson"); }

protected:
    void Parse(QStringView text) override;

private:
    TJsonObject& RootObject();

    TStructType m_type = jsNone;
    std::unique_ptr<TJsonObject> m_object;
    std::unique_ptr<TJsonArray> m_array;
};
