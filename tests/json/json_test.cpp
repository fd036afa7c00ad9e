/*
 * Checks the JSON model through its public calls: text is parsed, read or changed through
 * references into the document and written back, and the compact text or error message is compared
 * with a literal. Two helpers carry the table tests: one sends a whole document through a fresh
 * parse and write, the other wraps a single item in an array and calls a getter picked by name.
 * Both turn an EDravikError into text, so a table row states success and failure in the same
 * column. The tests share no document, and the one that changes process-wide locales puts them
 * back before it ends.
 */
#include "json/json.h"
#include "json/json_utils.h"
#include "support/qt_print.h"

#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The compact text a document is written back as, or the error its parse raised.
QString Reparse(const QString& text)
{
    TJson json;
    try {
        // ParseText is the one call under the try: an error raised by WriteText would leave this
        // function and fail the test instead of passing as a parse error.
        json.ParseText(text);
    } catch (const EDravikError& e) {
        return u"error: "_s + e.Message();
    }
    return json.WriteText();
}

struct TParseCase
{
    // Decoded as UTF-8, which matters for the cases that hold "€" and "ā" as plain characters.
    const char* text;
    const char* written; // or "error: " and the error text
};

TEST(Json, ParsesAndWritesBack)
{
    // 123456789012345678 has 18 digits and is rounded to 15, giving 1.23456789012346E17, while
    // 123456789012345 has exactly 15 and stays as it is. A backslash before an unknown letter is
    // dropped, so "\x" comes back as "x", and U+0101 becomes "?" whether it was escaped or typed.
    // A repeated name is kept as two pairs, in the order read.
    const TParseCase cases[] = {
        // A "not found" answer stops after its status; any other status reads the body.
        {R"({"httpStatus":404,"Body":<html>Not found</html>})", R"({"httpStatus":404})"},
        {R"({"httpStatus":200,"Body":<html>})", R"(error: <TJsonValue>"Body" parse error: <html>)"},
        {R"({"httpStatus":"404","Body":<html>})", R"(error: <TJsonValue>"Body" parse error: <html>)"},
        // An empty remainder is dropped, an empty item in between is an error.
        {"[1,2,]", "[1,2]"},
        {"[1,,2]", R"(error: <TJsonValue>"" parse error: )"},
        {"{}", "{}"},
        {" [ ] ", "[]"},
        {"[ NULL , True , fAlSe ]", "[null,true,false]"},
        {R"({"a":"x:y"})", R"({"a":"x:y"})"},
        {R"({ "a" : [ {"b" : "c,d"} , "]" ] })", R"({"a":[{"b":"c,d"},"]"]})"},
        {R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
        // Numbers: "." whatever the locale, 15 digits, "E" form outside the fixed range.
        {"[12.5,1E20,1e20,-0.5,100,0.00001,1.5e-7,123456789012345,1E15,123456789012345678]",
         "[12.5,1E20,1E20,-0.5,100,0.00001,1.5E-7,123456789012345,1E15,1.23456789012346E17]"},
        {"[1E999]", R"(error: <TJsonValue>"" parse error: 1E999)"},
        {"[0x10]", R"(error: <TJsonValue>"" parse error: 0x10)"},
        // Escapes: "/" is written escaped, characters outside printable ASCII as their byte.
        {R"(["a/b","a\/b","\"\\","\b\f\n\r\t"])", R"(["a\/b","a\/b","\"\\","\b\f\n\r\t"])"},
        {R"(["\u00e5\u00C5","\u20ac","€","\u0101","ā","\x","\u0081"])",
         R"(["\u00e5\u00c5","\u20ac","\u20ac","?","?","x","\u0081"])"},
        {R"(["\u00g5"])", R"(error: Invalid unicode \u00g5)"},
        {R"(["\u00"])", R"(error: Invalid unicode \u00)"},
        // Malformed pairs and roots.
        {R"({"a":1:2})", R"(error: <TJsonPair>"" parse error: "a":1:2)"},
        {R"({a:1})", R"(error: <TJsonPair>"" parse error: a)"},
        {R"({"a":})", R"(error: <TJsonPair>"" parse error: "a":)"},
        {R"({"a":{"b":[x]}})", R"(error: <TJsonValue>"b" parse error: x)"},
        {R"("abc")", R"(error: <TJson>"" parse error: "abc")"},
        {R"({"a":[1,2)", R"(error: <TJson>"" parse error: {"a":[1,2)"},
        {"[1}", "error: <TJson>\"\" parse error: [1}"},
        {"", R"(error: <TJson>"" parse error: )"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports all failing rows, with their input
    // printed.
    for (const TParseCase& c : cases)
        EXPECT_EQ(Reparse(QString::fromUtf8(c.text)), QString::fromUtf8(c.written)) << c.text;
}

// Two settings could bring in a decimal comma, Qt's default locale and the C library's LC_NUMERIC,
// so the test changes both. They are process-wide and must be put back for the tests that run
// afterwards.
TEST(Json, WritesNumbersWithAPointUnderADecimalCommaLocale)
{
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    // setlocale returns a pointer to storage that a later call may overwrite, hence the copy into
    // a std::string.
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    // A missing locale makes setlocale return null and change nothing; the test then goes on with
    // just Qt's side set to Swedish.
    std::setlocale(LC_NUMERIC, "sv_SE.UTF-8"); // when the system has it
    EXPECT_EQ(Reparse(u"[12.5,-0.25,1E20]"_s), u"[12.5,-0.25,1E20]"_s);
    EXPECT_EQ(Reparse(u"[12,5]"_s), u"[12,5]"_s); // two numbers, never 12.5
    // Reached after a mismatch too, because EXPECT_EQ does not leave the function.
    std::setlocale(LC_NUMERIC, cLocale.c_str());
    QLocale::setDefault(before);
}

// ValueOf is a lookup that can change the document: an unknown name gets a new pair at the end of
// the object.
TEST(Json, ValueOfFindsIgnoringCaseAndAppendsAnAbsentName)
{
    TJson json;
    json.ParseText(uR"({"Body":{"token":"t-1"}})"_s);
    EXPECT_EQ(json.ValueOf(u"BODY"_s).GetObject().ValueOf(u"token"_s).GetText(), u"t-1"_s);

    TJsonObject& body = json.ValueOf(u"body"_s).GetObject();
    TJsonValue& absent = body.ValueOf(u"expires"_s);
    // An absent value is a state of its own, apart from a parsed null, although both are written
    // as null.
    EXPECT_TRUE(absent.IsNone());
    EXPECT_FALSE(absent.IsNullValue());
    // These getters answer with the empty value of their type instead of raising an error, and
    // they leave the state alone: the text written below still has null.
    EXPECT_EQ(absent.GetText(), QString());
    EXPECT_EQ(absent.GetNumber(), 0);
    EXPECT_EQ(absent.GetInteger(), 0);
    EXPECT_FALSE(absent.GetBoolean());
    EXPECT_FALSE(absent.GetDateTime().isValid());
    EXPECT_EQ(body.PairCount(), 2);
    EXPECT_EQ(json.WriteText(), uR"({"Body":{"token":"t-1","expires":null}})"_s);
    // An absent container reads as an empty one.
    EXPECT_EQ(body.ValueOf(u"list"_s).GetArray().ValueCount(), 0);
    // GetArray did change its value: "list" is now a real empty array, where "expires" stayed null
    // after the scalar getters. A null that was parsed is refused by GetArray, as the typed access
    // cases show.
    EXPECT_EQ(json.WriteText(), uR"({"Body":{"token":"t-1","expires":null,"list":[]}})"_s);
}

// A getter applied to the first item of a one-item array: its result as text, or the error.
struct TAccessCase
{
    const char* item;
    // The method name that Access compares with; a name it does not know ends in GetArray.
    const char* getter;
    const char* result;
};

QString Access(const TAccessCase& c)
{
    TJson json;
    // A root must be an object or an array, so a bare item such as 12.9 is parsed as [12.9]. This
    // happens outside the try: a malformed item fails the test rather than looking like a getter's
    // error.
    json.ParseText(QString(u"["_s + QString::fromUtf8(c.item) + u"]"_s));
    // The value belongs to json, so the reference is good until this function returns.
    TJsonValue& v = json.ArrayRoot()->ValueAt(0);
    const QString getter = QString::fromLatin1(c.getter);
    try {
        if (getter == u"GetText"_s)
            return v.GetText();
        if (getter == u"GetNumber"_s)
            return JsonUtils::NumberToText(v.GetNumber());
        if (getter == u"GetInteger"_s)
            return QString::number(v.GetInteger());
        if (getter == u"GetBoolean"_s)
            return v.GetBoolean() ? u"true"_s : u"false"_s;
        // An invalid date-time shows as "0", which the table expects both for null and for text of
        // another shape.
        if (getter == u"GetDateTime"_s)
            return v.GetDateTime().isValid() ? v.GetDateTime().toString(u"yyyy-MM-dd hh:mm:ss.zzz"_s) : u"0"_s;
        if (getter == u"GetObject"_s)
            return QString::number(v.GetObject().PairCount());
        return QString::number(v.GetArray().ValueCount());
    } catch (const EDravikError& e) {
        return u"error: "_s + e.Message();
    }
}

TEST(Json, TypedAccess)
{
    // GetInteger cuts a number toward zero (-12.9 gives -12) but refuses the string "12.5"; 3E9,
    // above the 32-bit maximum 2147483647, is an error. GetDateTime fails in two ways: text of
    // another shape, such as a date without a time, gives an invalid date, while the right shape
    // with an impossible part, such as February 30, raises an error. An offset has to be well
    // formed but does not shift the time.
    const TAccessCase cases[] = {
        {R"("12")", "GetInteger", "12"},
        {R"("12.5")", "GetInteger", "error: '12.5' is not a valid integer value"},
        {"12.9", "GetInteger", "12"},
        {"-12.9", "GetInteger", "-12"},
        {"3E9", "GetInteger", "error: '3000000000' is not a valid integer value"},
        {"true", "GetInteger", "1"},
        {"null", "GetInteger", "0"},
        {"{}", "GetInteger", R"(error: <TJsonValue>"" value type error: jvObject to jvNumber)"},
        {R"("12.5")", "GetNumber", "12.5"},
        {R"("x")", "GetNumber", "error: 'x' is not a valid floating point value"},
        {"false", "GetNumber", "0"},
        {"[]", "GetNumber", R"(error: <TJsonValue>"" value type error: jvArray to jvNumber)"},
        {"12.5", "GetText", "12.5"},
        {"TRUE", "GetText", "true"},
        {"null", "GetText", ""},
        {"[1]", "GetText", R"(error: <TJsonValue>"" value type error: jvArray to jvString)"},
        {R"("True")", "GetBoolean", "true"},
        {R"("yes")", "GetBoolean", "false"},
        {"0.5", "GetBoolean", "true"},
        {"{}", "GetBoolean", R"(error: <TJsonValue>"" value type error: jvObject to jvBoolean)"},
        {R"("2024-01-31T06:05:04.123Z")", "GetDateTime", "2024-01-31 06:05:04.123"},
        {R"("2024-01-31T06:05:04")", "GetDateTime", "2024-01-31 06:05:04.000"},
        {R"("2024-01-31 06:05:04")", "GetDateTime", "0"},
        // The other ISO 8601 shapes of a web service: a fraction of one to seven digits, "Z" or an
        // offset; the clock time is kept as written.
        {R"("2024-01-31T06:05:04.123")", "GetDateTime", "2024-01-31 06:05:04.123"},
        {R"("2024-01-31T06:05:04Z")", "GetDateTime", "2024-01-31 06:05:04.000"},
        {R"("2024-01-31T06:05:04+01:00")", "GetDateTime", "2024-01-31 06:05:04.000"},
        {R"("2024-01-31T06:05:04.5-05:30")", "GetDateTime", "2024-01-31 06:05:04.500"},
        {R"("2024-01-31T06:05:04.1234567")", "GetDateTime", "2024-01-31 06:05:04.123"},
        {R"("2024-01-31T06:05:04.1234567Z")", "GetDateTime", "2024-01-31 06:05:04.123"},
        {R"("2024-01-31T06:05:04.12345678")", "GetDateTime", "0"},
        {R"("2024-01-31T06:05:04.")", "GetDateTime", "0"},
        {R"("2024-01-31T06:05:04+1:00")", "GetDateTime", "0"},
        {R"("2024-01-31T06:05:04+24:00")", "GetDateTime", "0"},
        {R"("2024-01-31T06:05:04 ")", "GetDateTime", "0"},
        {R"("2024-02-30T06:05:04")", "GetDateTime", "error: '2024-02-30' is not a valid date"},
        {R"("2024-01-31")", "GetDateTime", "0"},
        {R"("2024-13-31T06:05:04")", "GetDateTime", "error: '2024-13-31' is not a valid date"},
        {R"("2024-01-31T24:00:00")", "GetDateTime", "error: '24:00:00' is not a valid time"},
        {"null", "GetDateTime", "0"},
        {"20240131", "GetDateTime", R"(error: <TJsonValue>"" value type error: jvNumber to jvString)"},
        {R"({"a":1})", "GetObject", "1"},
        {"[1,2]", "GetArray", "2"},
        {"[1,2]", "GetObject", R"(error: <TJsonValue>"" value type error: jvArray to jvObject)"},
        {"null", "GetArray", R"(error: <TJsonValue>"" value type error: jvNull to jvArray)"},
    };
    for (const TAccessCase& c : cases)
        EXPECT_EQ(Access(c), QString::fromUtf8(c.result)) << c.item << " " << c.getter;
}

// The message quotes the innermost pair around the value, here "animalID" and not the outer
// "Body".
TEST(Json, TypeErrorNamesTheNearestPair)
{
    TJson json;
    json.ParseText(uR"({"Body":[{"animalID":{"x":1}}]})"_s);
    TJsonValue& id = json.ValueOf(u"Body"_s).GetArray().ValueAt(0).GetObject().ValueOf(u"animalID"_s);
    try {
        id.GetText();
        // FAIL records the failure and leaves the test, so a getter that returns normally cannot
        // pass unnoticed.
        FAIL() << "no error";
    } catch (const EJsonError& e) {
        EXPECT_EQ(e.Message(), uR"(<TJsonValue>"animalID" value type error: jvObject to jvString)"_s);
    }
}

TEST(Json, PutTextAppendsAndEncodes)
{
    TJson json;
    // PutText on a document that was never parsed makes its root an object.
    json.PutText(u"userId"_s, u"anna"_s);
    // The \x01 stands last in the literal because a hex escape takes in any hex digits that follow
    // it.
    json.PutText(u"password"_s, u"å\"/\\\x01"_s);
    // A name that exists is added again, not replaced: the first "userId" keeps "anna" and a third
    // pair follows.
    json.PutText(u"userId"_s, u"b"_s);
    EXPECT_EQ(json.WriteText(), uR"({"userId":"anna","password":"\u00e5\"\/\\\u0001","userId":"b"})"_s);

    TJson array;
    array.ParseText(u"[1]"_s);
    try {
        array.PutText(u"a"_s, u"b"_s);
        FAIL() << "no error";
    } catch (const EJsonError& e) {
        EXPECT_EQ(e.Message(), u"<TJson>json struct type is not jsObject"_s);
    }
    TJson none;
    // A document without a root writes empty text. QString() equals any empty string, so null and
    // empty are not told apart here.
    EXPECT_EQ(none.WriteText(), QString());
}

TEST(Json, AssignFromCopiesDeeplyOrRefuses)
{
    TJson source;
    source.ParseText(uR"({"a":[1,{"b":"c"}],"d":null})"_s);

    TJson copy;
    copy.AssignFrom(&source);
    // Emptying the source's array after the copy shows whether the two documents share values.
    source.ValueOf(u"a"_s).GetArray().ClearValues();
    EXPECT_EQ(copy.WriteText(), uR"({"a":[1,{"b":"c"}],"d":null})"_s);

    // A value takes a copy of its own child; a document takes a value holding an array.
    TJsonValue& a = copy.ValueOf(u"a"_s);
    // The source lies inside the target: item 1 of the array held by a is the object {"b":"c"}.
    // Its content must be secured before the old array is released, or the copy would read freed
    // values.
    a.AssignFrom(&a.GetArray().ValueAt(1));
    EXPECT_EQ(copy.WriteText(), uR"({"a":{"b":"c"},"d":null})"_s);
    TJsonValue holder;
    holder.ParseText(u"[true]"_s);
    TJson fromValue;
    fromValue.AssignFrom(&holder);
    EXPECT_EQ(fromValue.WriteText(), u"[true]"_s);

    // The calls are stored as lambdas so that they run later, inside the try of the loop. They
    // capture copy and holder by reference, and both outlive the array.
    const std::pair<std::function<void()>, QString> refusals[] = {
        {[&] { TJsonArray().AssignFrom(copy.ObjectRoot()); }, u"<TJsonArray>assign error: TJsonObject to TJsonArray"_s},
        {[&] { TJsonObject().AssignFrom(&holder); }, u"<TJsonObject>assign error: TJsonValue to TJsonObject"_s},
        {[&] { TJson().AssignFrom(nullptr); }, u"<TJson>assign error: nil to TJson"_s},
        {[&] { TJson().AssignFrom(&copy.ValueOf(u"d"_s)); }, u"<TJson>assign error: TJsonValue to TJson"_s},
        {[&] { TJsonValue().AssignFrom(&copy.ObjectRoot()->PairAt(0)); },
         u"<TJsonValue>assign error: TJsonPair to TJsonValue"_s},
    };
    for (const auto& [assign, expected] : refusals) {
        try {
            assign();
            // ADD_FAILURE does not return, so the remaining refusals are still tried.
            ADD_FAILURE() << "no error for " << expected.toStdString();
        } catch (const EJsonError& e) {
            EXPECT_EQ(e.Message(), expected);
        }
    }
}

// Valid documents read by Qt's own reader and by the model, written back by the model, mean the
// same.
TEST(Json, AgreesWithQtOnValidDocuments)
{
    // A new document must stay within what the model can write: U+0101, for instance, comes back
    // as "?", and the two readers would no longer agree.
    const char* documents[] = {
        R"({"httpStatus":200,"Body":[{"animalId":"SE-012345-0001-1","serialNumberInHerd":1,)"
        R"("milkingStartTime":"2024-01-31T06:05:04.123Z","milkingSuccess":null,"milkingMilkWeight":12.25}]})",
        R"([[],{},[[1,2],[3]],{"a":{"b":{"c":[true,false,null]}}}])",
        R"({"text":"tab\there \"quoted\" back\\slash \/ \u00e5\u00e4\u00f6","e":-1.5e-3,"big":1e300})",
        R"( { "spaced" : [ 1 , 2 ] , "name with : colon" : "x , y" } )",
    };
    for (const char* document : documents) {
        const QString written = Reparse(QString::fromUtf8(document));
        const QJsonDocument expected = QJsonDocument::fromJson(document);
        // A document Qt cannot read gives a null QJsonDocument, and unreadable written text would
        // give one too; without this check the two would compare equal.
        ASSERT_FALSE(expected.isNull()) << document;
        EXPECT_EQ(QJsonDocument::fromJson(written.toUtf8()), expected) << written.toStdString();
    }
}

TEST(Json, HostileTextIsParsedOrRefused)
{
    // About 5 MB of records.
    QString big = u"["_s;
    // The comma ending the record also follows the last one, giving ",]"; the parser drops that
    // empty remainder, so it adds no item.
    const QString record = uR"({"animalId":"SE-012345-0001-1","serialNumberInHerd":12,"w":12.5},)"_s;
    while (big.size() < 5'000'000)
        big += record;
    big += u"]"_s;
    TJson json;
    json.ParseText(big);
    // A record is 65 characters. After 76,923 of them the text has 4,999,996 characters, still
    // short of the limit, so one more is added: 76,924, the quotient plus one. A record of another
    // length needs this sum checked again.
    EXPECT_EQ(json.ArrayRoot()->ValueCount(), 5'000'000 / record.size() + 1);

    const auto nested = [](int depth) -> QString { return QString(depth, u'[') + QString(depth, u']'); };
    // The limit itself is still accepted, which fixes the boundary as inclusive.
    EXPECT_EQ(Reparse(nested(TJsonBase::kMaxNesting)), nested(TJsonBase::kMaxNesting));
    const QString deep = nested(200'000);
    EXPECT_TRUE(Reparse(deep).startsWith(u"error: <TJson>\"\" parse error: [[["_s));
    EXPECT_TRUE(Reparse(QString(200'000, u'{')).startsWith(u"error: <TJson>"_s));

    // Half of the text has lost the root's closing bracket, so it cannot parse wherever in a
    // record the cut falls.
    const QString truncated = big.left(big.size() / 2);
    EXPECT_TRUE(Reparse(truncated).startsWith(u"error: "_s));
}

} // namespace
