// Filter expressions: the semantics of every operator and of empty values, precedence, dates in
// quotes, letter case, the quoting helper, and the errors of malformed expressions.
#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "dataset/filter_expression.h"
#include "platform/locale_formats.h"
#include "support/qt_print.h"
#include "test_tables.h"

#include <gtest/gtest.h>

namespace {

// Cow-recording rows with empty codes and dates where the categories meet them. Id is the row's
// number for the expectations.
std::shared_ptr<TTable> MakeCowRecording()
{
    auto t = std::make_shared<TTable>(u"cdsImpKk"_s);
    t->AddField(u"Id"_s, TFieldType::Integer);
    t->AddField(u"IDBONR"_s, TFieldType::SmallInt);
    t->AddField(u"DASENKALV"_s, TFieldType::Date);
    t->AddField(u"DASINDAT"_s, TFieldType::Date);
    t->AddField(u"KDDIVMAS"_s, TFieldType::SmallInt);
    t->AddField(u"KDUT"_s, TFieldType::Boolean);
    t->AddField(u"KDHKAT"_s, TFieldType::SmallInt);
    t->AddField(u"VIMLK"_s, TFieldType::Float);
    t->AddField(u"FELTEXT"_s, TFieldType::Text, 40);
    t->AddField(u"DAMJLKN"_s, TFieldType::DateTime);
    t->AddField(u"TIMJLKN"_s, TFieldType::Time);
    TCursor c(t);
    // Set explicitly rather than left out, so the table of rows shows which fields are empty. Rows
    // 3 and 4 use it.
    const TValue none;
    // DASINDAT holds 1899-12-31 here as a real date, not as null. It therefore compares like any
    // other date, and DASENKALV > DASINDAT is true for this row.
    AddRow(c,
           {{u"Id"_s, Int(1)},
            {u"IDBONR"_s, Int(101)},
            {u"DASENKALV"_s, Day(2024, 3, 1)},
            {u"DASINDAT"_s, Day(1899, 12, 31)},
            {u"KDDIVMAS"_s, Int(2)},
            {u"KDUT"_s, Flag(false)},
            {u"KDHKAT"_s, Int(1)},
            {u"VIMLK"_s, Num(24.85)},
            {u"FELTEXT"_s, Txt(u"O'Brien"_s)},
            {u"DAMJLKN"_s, Stamp(2024, 3, 15, 6, 0)},
            {u"TIMJLKN"_s, Clock(6, 0)}});
    // The one row with KDUT true, so filters that ask for KDUT = 0 drop it. FELTEXT is an empty
    // text, which = '' finds and = NULL does not.
    AddRow(c,
           {{u"Id"_s, Int(2)},
            {u"IDBONR"_s, Int(102)},
            {u"DASENKALV"_s, Day(2023, 5, 1)},
            {u"DASINDAT"_s, Day(2024, 2, 1)},
            {u"KDDIVMAS"_s, Int(4)},
            {u"KDUT"_s, Flag(true)},
            {u"KDHKAT"_s, Int(3)},
            {u"VIMLK"_s, Num(12.5)},
            {u"FELTEXT"_s, Txt(u""_s)},
            {u"DAMJLKN"_s, Stamp(2024, 3, 15, 18, 30)},
            {u"TIMJLKN"_s, Clock(18, 30)}});
    // The row for empty values: DASINDAT, KDDIVMAS, VIMLK, FELTEXT and TIMJLKN are null. DASENKALV
    // sits exactly on 1899-12-31, so a strict > '1899-12-31' must leave the row out.
    AddRow(c,
           {{u"Id"_s, Int(3)},
            {u"IDBONR"_s, Int(103)},
            {u"DASENKALV"_s, Day(1899, 12, 31)},
            {u"DASINDAT"_s, none},
            {u"KDDIVMAS"_s, none},
            {u"KDUT"_s, Flag(false)},
            {u"KDHKAT"_s, Int(2)},
            {u"VIMLK"_s, none},
            {u"FELTEXT"_s, none},
            {u"DAMJLKN"_s, Stamp(2024, 3, 16, 6, 0)},
            {u"TIMJLKN"_s, none}});
    // TIMJLKN is one second before six, the nearest miss for < '06:00:00'. The text holds a comma
    // and a letter outside ASCII, so both must survive inside quotes.
    AddRow(c,
           {{u"Id"_s, Int(4)},
            {u"IDBONR"_s, Int(104)},
            {u"DASENKALV"_s, Day(2024, 3, 10)},
            {u"DASINDAT"_s, Day(2024, 1, 5)},
            {u"KDDIVMAS"_s, Int(1)},
            {u"KDUT"_s, Flag(false)},
            {u"KDHKAT"_s, none},
            {u"VIMLK"_s, Num(30)},
            {u"FELTEXT"_s, Txt(u"fel, två"_s)},
            {u"DAMJLKN"_s, none},
            {u"TIMJLKN"_s, Clock(5, 59, 59)}});
    return t;
}

// Runs one filter over the table and returns the Id of the rows it lets through, in the cursor's
// order. A malformed filter leaves as EFilterError from SetFilter, so callers pass filters that
// compile.
std::vector<qint64> Matching(const std::shared_ptr<TTable>& table, const QString& filter)
{
    // A new cursor for each call, so neither a filter nor a position is carried over from the call
    // before.
    TCursor c(table);
    c.SetFilter(filter);
    c.SetFiltered(true);
    return Column(c, u"Id"_s);
}

} // namespace

TEST(Filter, SemanticsOfEveryOperatorAndOfEmptyValues)
{
    struct TCase
    {
        // UTF-8 bytes, turned into a QString in the loop below. The case with 'fel, två' depends
        // on that conversion.
        const char* filter;
        // Compared as a whole vector, so the order counts too: the rows must come as they were
        // added.
        std::vector<qint64> ids;
    };
    // Some cases are chosen to tell two readings apart. KDDIVMAS = 4 OR KDDIVMAS = 1 AND KDUT = 0
    // gives 2 and 4; with OR taken first, row 2 would fail on its true KDUT. NOT KDDIVMAS = 4 AND
    // KDUT = 0 would let row 2 in if NOT covered the whole AND. DAMJLKN < '2024-03-16' drops row
    // 3, stamped 06:00 that day, because a date alone means midnight. FELTEXT > 'O' keeps 'fel,
    // två', since capitals sort before small letters.
    const TCase cases[] = {

        // Empty values: only "= NULL" and "<> NULL" see them; any other comparison is false.
        {"KDDIVMAS = NULL", {3}},
        {"KDDIVMAS <> NULL", {1, 2, 4}},
        {"KDDIVMAS IS NULL", {3}},
        {"KDDIVMAS IS NOT NULL", {1, 2, 4}},
        {"KDDIVMAS <> 4", {1, 4}},
        {"NOT (KDDIVMAS = 4)", {1, 3, 4}},
        {"KDDIVMAS < 3", {1, 4}},
        {"KDDIVMAS >= 2", {1, 2}},
        {"KDDIVMAS > NULL", {}},
        {"KDDIVMAS != 1", {1, 2}},
        // IN and NOT IN (NOT turns the false of an empty value into true).
        {"KDHKAT IN (1, 3)", {1, 2}},
        {"KDHKAT NOT IN (1,3)", {3, 4}},
        {"KDHKAT IN (2)", {3}},
        // Field to field; an empty side is false.
        {"DASENKALV > DASINDAT", {1, 4}},
        {"DASINDAT > DASENKALV", {2}},
        {"DASINDAT <> DASENKALV", {1, 2, 4}},
        // Precedence: NOT over AND over OR; parentheses.
        {"KDDIVMAS = 2 OR KDDIVMAS = 4 AND KDUT = 0", {1}},
        {"(KDDIVMAS = 2 OR KDDIVMAS = 4) AND KDUT = 0", {1}},
        {"KDDIVMAS = 4 OR KDDIVMAS = 1 AND KDUT = 0", {2, 4}},
        {"NOT KDDIVMAS = 4 AND KDUT = 0", {1, 3, 4}},
        {"NOT (KDDIVMAS = 4 OR KDUT = 1)", {1, 3, 4}},
        {"((KDHKAT = 1) OR ((KDHKAT = 2)))", {1, 3}},
        // Dates and date-times in quotes, the fixed '1899-12-31', times.
        {"DASENKALV > '1899-12-31'", {1, 2, 4}},
        {"DASINDAT = '1899-12-31'", {1}},
        {"DASENKALV >= '2024-03-01' AND DASENKALV <= '2024-03-10'", {1, 4}},
        {"DAMJLKN >= '2024-03-15 12:00:00'", {2, 3}},
        {"DAMJLKN = '2024-03-15 6:00'", {1}},
        {"DAMJLKN < '2024-03-16'", {1, 2}},
        {"TIMJLKN < '06:00:00'", {4}},
        // Numbers, booleans, texts (a doubled quote, an empty text differs from null).
        {"VIMLK > 12.5", {1, 4}},
        {"VIMLK = 24.85", {1}},
        {"VIMLK <= -1", {}},
        {"KDUT = 1", {2}},
        {"KDUT = FALSE", {1, 3, 4}},
        {"KDUT <> TRUE", {1, 3, 4}},
        {"FELTEXT = 'O''Brien'", {1}},
        {"FELTEXT = ''", {2}},
        {"FELTEXT = NULL", {3}},
        {"FELTEXT = 'fel, två'", {4}},
        {"FELTEXT > 'O'", {1, 4}},
        // Letter case of keywords and field names; bracketed names; a value on the left.
        {"kddivmas = 2 and kdut = 0 Or idbonr = 104", {1, 4}},
        {"[KdHkat] in (3)", {2}},
        {"2 = KDDIVMAS", {1}},
        {"103 < IDBONR", {4}},
        // Constant comparisons and the empty filter.
        {"1 = 1", {1, 2, 3, 4}},
        {"NULL = 1", {}},
        {"   ", {1, 2, 3, 4}},
        // A category filter of the reconciliation as it is built.
        {"KDUT = 0 AND KDDIVMAS <> 4 AND ((DASINDAT > DASENKALV) OR (KDDIVMAS = 2 AND DASENKALV > DASINDAT AND "
         "DASENKALV > '2024-02-20')) AND (DASENKALV = NULL OR DASENKALV >= '2024-03-01') AND KDHKAT IN (1, 3)",
         {1}},
    };
    // Filtering does not change the rows, so one table serves all the cases.
    const auto table = MakeCowRecording();
    // The last case passes row 1 alone: its category is 2, it has 2024-03-01 after both 1899-12-31
    // and 2024-02-20, and that date just meets the >= limit. Row 2 falls on KDUT, row 3 on its
    // null KDDIVMAS, and row 4 on both sides of the inner OR.
    for (const TCase& c : cases)
        EXPECT_EQ(Matching(table, QString::fromUtf8(c.filter)), c.ids) << c.filter;
}

// Checks a long filter on a view that must keep itself up to date: rows leave and join as they are
// posted, through this cursor or another one on the same table.
TEST(Filter, PendingBarcodeFilterOfTheMilkingList)
{
    auto list = MakeMilkingList();
    TCursor c(list);
    const TValue none;
    // LastId tells the rows apart.
    AddRow(c, {{u"CowId"_s, Int(1)}, {u"LastId"_s, Int(1)}, {u"AverageYield"_s, Num(20)}}); // waits
    // Has a barcode already, so the first condition shuts it out.
    AddRow(c,
           {{u"CowId"_s, Int(2)}, {u"LastId"_s, Int(2)}, {u"AverageYield"_s, Num(20)}, {u"BarCode"_s, Int(1234567)}});
    // Code1 is 2, one of the three codes that the filter excludes.
    AddRow(c, {{u"CowId"_s, Int(3)}, {u"LastId"_s, Int(3)}, {u"AverageYield"_s, Num(20)}, {u"Code1"_s, Int(2)}});
    // Has no average yield, but code 31 is one of those accepted in place of a yield.
    AddRow(c, {{u"CowId"_s, Int(4)}, {u"LastId"_s, Int(4)}, {u"Code1"_s, Int(31)}}); // waits
    // Passes the test on Code1 as null and then fails on Code2, which is 4.
    AddRow(c, {{u"CowId"_s, Int(5)}, {u"LastId"_s, Int(5)}, {u"AverageYield"_s, Num(20)}, {u"Code2"_s, Int(4)}});
    AddRow(c, {{u"CowId"_s, Int(6)}, {u"LastId"_s, Int(6)}}); // no yield
    // Code2 is filled, but with a value other than 4, so the row stays in.
    AddRow(c,
           {{u"CowId"_s, Int(7)}, {u"LastId"_s, Int(7)}, {u"AverageYield"_s, Num(20)}, {u"Code2"_s, Int(1)}}); // waits
    TCursor pending;
    // The clone works on the same rows as c, which is why a post through c can change what pending
    // shows.
    pending.CloneCursor(c, true);
    // The order by LastId decides where a joining row appears: row 6 has to land between 4 and 7.
    pending.SetIndexFieldNames(u"LastId"_s);
    // The tests for Null beside the <> tests are needed: a null Code1 makes Code1 <> 2 false, so
    // without Code1 = Null the row with LastId 1 would be lost although it has no code at all.
    pending.SetFilter(
        u"BarCode = Null and (Code1 = Null or (Code1 <> 2 and Code1 <> 4 and Code1 <> 20)) and (Code2 = Null or "
        "(Code2 <> 4)) and ((AverageYield <> Null) or Code1 = 31 or Code1 = 44 or Code1 = 48)"_s);
    pending.SetFiltered(true);
    EXPECT_EQ(Column(pending, u"LastId"_s), (std::vector<qint64>{1, 4, 7}));

    // Reading a barcode into the current row moves it out of the view; the next one takes its place.
    pending.First();
    // Column left pending past its last row. The First above puts it on LastId 1, the row that now
    // gets the barcode.
    pending.Edit();
    pending.Field(u"BarCode"_s).SetInteger(7654321);
    pending.Post();
    // The posted row fails BarCode = Null and vanishes from under the cursor, which must then
    // stand on the following row and not past the end.
    EXPECT_EQ(pending.Value(u"LastId"_s), Int(4));
    // The count covers the rows that pass the filter, here 4 and 7, not the seven in the table.
    EXPECT_EQ(pending.RecordCount(), 2);
    // A row changed through another cursor joins the view at its place.
    c.Locate(u"LastId"_s, {Int(6)});
    // The change goes through c because c has no filter: the row with LastId 6 is hidden from
    // pending and could not be found there.
    c.Edit();
    c.Field(u"AverageYield"_s).SetFloat(15);
    c.Post();
    EXPECT_EQ(Column(pending, u"LastId"_s), (std::vector<qint64>{4, 6, 7}));
}

TEST(Filter, CalculatedFieldsCanBeFiltered)
{
    // The calculated field is the difference of the two stamps in hours: 20:00 to 08:00 gives 12
    // for cow 1, and 02:00 to 08:00 gives 6 for cow 2.
    auto milkings = MakeMilkings();
    TCursor c(milkings);
    AddRow(c,
           {{u"CowId"_s, Int(1)},
            {u"PrevMilkingDateTime"_s, Stamp(2024, 3, 14, 20, 0)},
            {u"MilkingDateTime"_s, Stamp(2024, 3, 15, 8, 0)}});
    AddRow(c,
           {{u"CowId"_s, Int(2)},
            {u"PrevMilkingDateTime"_s, Stamp(2024, 3, 15, 2, 0)},
            {u"MilkingDateTime"_s, Stamp(2024, 3, 15, 8, 0)}});
    c.SetFilter(u"TimeBetweenMilkings > 10"_s);
    c.SetFiltered(true);
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{1}));
    // Cow 2 is filtered out of c, so a second, unfiltered cursor is needed to reach it. Last lands
    // on it because it was added last.
    TCursor edit(milkings);
    edit.Last();
    edit.Edit();
    // Noon of the day before makes the gap 20 hours. The filter names the calculated field, so
    // changing one of its sources must be enough to bring the row into c.
    edit.Field(u"PrevMilkingDateTime"_s).SetDateTime(QDateTime(QDate(2024, 3, 14), QTime(12, 0), Qt::UTC));
    edit.Post();
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{1, 2}));
}

TEST(Filter, MalformedExpressionsNameTheExpressionAndThePosition)
{
    const auto table = MakeCowRecording();
    struct TCase
    {
        const char* filter;
        // Counted from 1. An error at the end of the expression stands one past its last
        // character: "KDDIVMAS = " has 11, so the position is 12. For two fields that cannot be
        // compared it is the place of the operator.
        int position;
        // The middle part of the message; the text around it is the same for all the cases and is
        // added in the check below.
        const char* fault;
    };
    const TCase cases[] = {
        {"KDDIVMAS = ", 12, "expected a field or a value but found end of expression"},
        {"KDDIVMAS 2", 10, "expected a comparison operator but found 2"},
        {"(KDDIVMAS = 2", 14, "expected \")\" but found end of expression"},
        {"KDDIVMAS = 2)", 13, "unexpected \")\""},
        {"Nothing = 1", 1, "unknown field \"Nothing\""},
        {"FELTEXT = 'abc", 11, "unterminated quoted text"},
        {"KDDIVMAS = 2 AND", 17, "expected a field or a value but found end of expression"},
        {"DASENKALV > 'igår'", 13, "the value 'igår' does not fit field \"DASENKALV\""},
        {"DASENKALV > '2024-02-30'", 13, "the value '2024-02-30' does not fit field \"DASENKALV\""},
        {"KDDIVMAS = 'x'", 12, "the value 'x' does not fit field \"KDDIVMAS\""},
        {"FELTEXT = 5", 11, "the value 5 does not fit field \"FELTEXT\""},
        {"KDHKAT IN (1, 3", 16, "expected \",\" or \")\" but found end of expression"},
        {"KDHKAT IN 1", 11, "expected \"(\" after IN but found 1"},
        {"KDDIVMAS = 2 KDUT = 0", 14, "unexpected \"KDUT\""},
        {"KDDIVMAS == 2", 10, "unknown operator \"==\""},
        {"VIMLK = 1.2.3", 9, "invalid number \"1.2.3\""},
        {"DASENKALV > VIMLK", 11, "fields \"DASENKALV\" and \"VIMLK\" cannot be compared"},
        {"FELTEXT LIKE 'a%'", 9, "expected a comparison operator but found LIKE"},
        {"KDDIVMAS = 2 AND AND", 18, "expected a field or a value but found AND"},
        {"KDDIVMAS # 2", 10, "unexpected character \"#\""},
    };
    for (const TCase& c : cases) {
        const QString filter = QString::fromUtf8(c.filter);
        try {
            // The table is needed to compile, since unknown fields and values that do not fit a
            // field's type are refused here, before any row is read.
            TFilterExpression::Compile(filter, *table);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.filter;
        } catch (const EFilterError& e) {
            EXPECT_EQ(e.Position(), c.position) << c.filter;
            // The filter and the fault go in with one call, so nothing inside the filter text can
            // be taken for the place of the fault. The second call fills the marker that is left,
            // the position.
            EXPECT_EQ(e.Message(),
                      u"Invalid filter expression \"%1\": %2 at position %3."_s.arg(filter, QString::fromUtf8(c.fault))
                          .arg(c.position));
        }
    }
    // A refused filter leaves the cursor's filter as it was.
    TCursor cursor(table);
    // A working filter must be in force first, or there would be nothing for the refused one to
    // damage.
    cursor.SetFilter(u"KDHKAT = 3"_s);
    cursor.SetFiltered(true);
    EXPECT_THROW(cursor.SetFilter(u"KDHKAT ="_s), EFilterError);
    EXPECT_EQ(cursor.Filter(), u"KDHKAT = 3"_s);
    // The rows are checked as well as the text: a cursor that kept the old text but lost the
    // compiled expression would pass the line above and fail here.
    EXPECT_EQ(Column(cursor, u"Id"_s), (std::vector<qint64>{2}));
}

TEST(Filter, DeepNestingIsRefusedAndModerateNestingWorks)
{
    const auto table = MakeCowRecording();
    TCursor cursor(table);
    // Filtering is already on when the text is set, so SetFilter alone has to bring the new filter
    // into effect.
    cursor.SetFiltered(true);
    // 256 levels are the most the parser takes; 128 NOTs and 128 parentheses still read.
    const QString moderate = u"NOT "_s.repeated(128) + u"("_s.repeated(128) + u"KDHKAT = 3"_s + u")"_s.repeated(128);
    cursor.SetFilter(moderate);
    // An even number of NOTs cancels out, which leaves KDHKAT = 3 and row 2. One NOT lost or added
    // would give 1, 3 and 4 instead.
    EXPECT_EQ(Column(cursor, u"Id"_s), (std::vector<qint64>{2}));

    struct TCase
    {
        QString filter;
        int position; // of the first token past the limit
    };
    // Positions follow from the width of a level. A parenthesis is one character, so level 257 is
    // at 257. "NOT " is four, so 256 of them end at 1024. "( NOT " is six characters for two
    // levels, so 128 repeats use up the limit and the next begins at 769. In the last case 15
    // characters come before the first parenthesis.
    const TCase cases[] = {
        {u"("_s.repeated(20000) + u"KDHKAT = 3"_s + u")"_s.repeated(20000), 257},
        {u"NOT "_s.repeated(20000) + u"KDHKAT = 3"_s, 4 * 256 + 1},
        {u"( NOT "_s.repeated(10000) + u"KDHKAT = 3"_s + u")"_s.repeated(10000), 6 * 128 + 1},
        {u"KDHKAT = 3 AND "_s + u"("_s.repeated(257) + u"KDHKAT = 3"_s + u")"_s.repeated(257), 15 + 257},
    };
    for (const TCase& c : cases) {
        try {
            TFilterExpression::Compile(c.filter, *table);
            // The filters run to tens of thousands of characters, so the output shows just their
            // start.
            ADD_FAILURE() << "accepted: " << c.filter.left(40).toStdString();
        } catch (const EFilterError& e) {
            EXPECT_EQ(e.Position(), c.position) << c.filter.left(40).toStdString();
            // The message quotes the whole filter, so the check looks for the fixed part and
            // leaves the position to the check above.
            EXPECT_TRUE(e.Message().contains(u"nested more than 256 levels deep at position"_s))
                << e.Message().left(80).toStdString();
        }
    }
}

namespace {

// Another locale's formats for the length of one test.
class OtherLocale
{
public:
    // The formats are shared by the whole program, not by one cursor, so they must be put back
    // before another test runs.
    explicit OtherLocale(const TLocaleFormatSettings& settings) { TLocaleFormats::Set(settings); }
    // Runs when the scope ends, even on an exception. It goes back to the Swedish formats, not to
    // those found on entry, so these scopes must not be nested.
    ~OtherLocale() { TLocaleFormats::Set(TLocaleFormats::Swedish()); }
};

} // namespace

TEST(Filter, QuotedLiteralsFollowTheLocaleAndTheQuotingHelperReadsBack)
{
    const auto table = MakeCowRecording();
    // Every kind of value, put into an expression by the helper, finds its own row.
    const std::vector<std::pair<QString, TValue>> values = {
        {u"IDBONR"_s, Int(103)},
        {u"VIMLK"_s, Num(24.85)},
        {u"KDUT"_s, Flag(true)},
        {u"FELTEXT"_s, Txt(u"O'Brien"_s)},
        {u"DASENKALV"_s, Day(2024, 3, 10)},
        {u"DAMJLKN"_s, Stamp(2024, 3, 15, 18, 30)},
        {u"TIMJLKN"_s, Clock(5, 59, 59)},
    };
    const TLocaleFormatSettings us{u"MM/dd/yyyy"_s, u'/', u"h:mm:ss"_s, u':', u'.'};
    for (const TLocaleFormatSettings& locale : {TLocaleFormats::Swedish(), us}) {
        // Lives for one turn of the loop, so the formats are back to Swedish before the next
        // locale is set.
        OtherLocale scope(locale);
        for (const auto& [field, value] : values) {
            // Writing and reading both happen inside the scope: the helper formats the value with
            // the same settings by which the parser then reads it.
            const QString filter = field + u" = "_s + FilterLiteral::Of(value);
            // The number of rows is enough, because each value in the list occurs in exactly one
            // row of the table.
            EXPECT_EQ(Matching(table, filter).size(), 1u) << filter.toStdString();
        }
        // The fixed date is read whatever the locale.
        EXPECT_EQ(Matching(table, u"DASINDAT = '1899-12-31'"_s), (std::vector<qint64>{1}));
    }
    {
        OtherLocale scope(us);
        EXPECT_EQ(FilterLiteral::Of(QDate(2024, 3, 10)), u"'03/10/2024'"_s);
        // Shows that the month is read first: taken as 3 October, the text would match no row.
        EXPECT_EQ(Matching(table, u"DASENKALV = '03/10/2024'"_s), (std::vector<qint64>{4}));
    }
    // The scope above has ended, so the expectations from here on hold for the Swedish formats.
    EXPECT_EQ(FilterLiteral::Quote(u"it's"_s), u"'it''s'"_s);
    EXPECT_EQ(FilterLiteral::Of(TValue()), u"NULL"_s);
    // A number keeps its decimal point although the Swedish formats show a comma; in an expression
    // the comma separates the values of an IN list.
    EXPECT_EQ(FilterLiteral::Of(12.5), u"12.5"_s);
    EXPECT_EQ(FilterLiteral::Of(QDate(2024, 3, 15), QTime(6, 0)), u"'2024-03-15 06:00:00'"_s);
}
