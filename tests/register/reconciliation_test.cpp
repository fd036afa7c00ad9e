/*
 * Checks how cows that the fetched cow-recording data hold but the list lacks are found, sorted
 * into categories, announced and added. Rows go into cdsImpKk, Collect compares them with cdsData
 * and leaves the missing cows with their KDTYP in cdsUpdateKk, ShowLines or Show words the result,
 * and Apply appends the rows to cdsData. Collect therefore comes first, and again once the input
 * has changed. The clock and the locale formats are shared beyond a single test, so a test that
 * changes one of them puts it back.
 */
#include "list_rows.h"
#include "platform/clock.h"
#include "platform/locale_formats.h"
#include "register/reconciliation.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

TEST(CategoryFilter, DatesAreQuotedInTheLocaleAndTheNoDateIsFixed)
{
    // T is the test date and R lies four days earlier, 2024-01-27. DASENKALV > '1899-12-31' is
    // needed because a missing calving date is stored as that day and would otherwise satisfy <=
    // R.
    EXPECT_EQ(CategoryFilter(2, QDate(2024, 1, 31)),
              u"KDUT = 0 AND KDDIVMAS <> 4 AND LAKTNR = 1 AND KDAVKAST = 5 AND DASENKALV > '1899-12-31' AND "
              "DASENKALV <= '2024-01-27' AND (DAUTG = NULL OR DAUTG >= '2024-01-31') AND KDHKAT IN (1, 3)"_s);
    // A number without a category of its own, here 0 and 9, gives just the closing part that the
    // other filters tested here share.
    EXPECT_EQ(CategoryFilter(0, QDate(2024, 1, 31)), u"(DAUTG = NULL OR DAUTG >= '2024-01-31') AND KDHKAT IN (1, 3)"_s);
    EXPECT_EQ(CategoryFilter(9, QDate(2024, 1, 31)), CategoryFilter(0, QDate(2024, 1, 31)));

    // No test date: today.
    TClock::SetFixed(QDate(2024, 3, 2));
    // Four days back from 2 March crosses the leap day (1 March, then 29, 28 and 27 February), so
    // R is 2024-02-27.
    EXPECT_EQ(CategoryFilter(7, QDate()),
              u"KDUT = 0 AND KDDIVMAS <> 4 AND DASENKALV > DASINDAT AND DASENKALV > '2024-02-27' AND (DAUTG = NULL "
              "OR DAUTG >= '2024-03-02') AND KDHKAT IN (1, 3)"_s);
    TClock::Reset();

    // Another short date format: T and R follow it, the missing date does not.
    TLocaleFormatSettings other = TLocaleFormats::Swedish();
    other.shortDateFormat = u"dd/MM/yyyy"_s;
    other.dateSeparator = u'/';
    TLocaleFormats::Set(other);
    const QString filter = CategoryFilter(6, QDate(2024, 1, 31));
    TLocaleFormats::Set(TLocaleFormats::Swedish());
    EXPECT_EQ(filter,
              u"KDUT = 0 AND KDDIVMAS = 2 AND KDAVKAST = 3 AND KDDIVMAS <> 4 AND KDDIV2 = 2 AND (DASINDAT < "
              "DASENKALV OR DASINDAT = '1899-12-31') AND (DAUTG = NULL OR DAUTG >= '31/01/2024') AND KDHKAT "
              "IN (1, 3)"_s);
}

namespace {

// The cow-recording data of one cow as the fetch stores it; a missing date is 1899-12-31.
struct TKkCow
{
    // The tests fill this struct by position, so the field order carries meaning: {8, calved, 3,
    // 1, noDate, 4} sets divmas to 4. Many neighbours are integers, and a field inserted between
    // them could shift values without a compile error.
    int cow = 0;
    QDate calved = {};
    int lactation = 2;
    std::optional<int> avkast = 1;
    QDate dried = QDate(1899, 12, 31);
    std::optional<int> divmas = 1;
    std::optional<int> div2 = 1;
    bool left = false;
    std::optional<int> hkat = 1;
    QDate departed = {};
};

// An absent number has to stay an empty field and not become 0; the cases with KDHKAT or KDDIVMAS
// empty depend on it.
TValue Opt(const std::optional<int>& v)
{
    return v ? TValue::FromInteger(*v) : TValue();
}

void AddKk(TTestMilking& tm, const TKkCow& c)
{
    AddRow(tm.cdsImpKk,
           {{"IDBONR", Int(c.cow)},
            {"DASENKALV", TValue::FromDate(c.calved)},
            {"LAKTNR", Int(c.lactation)},
            {"KDAVKAST", Opt(c.avkast)},
            {"DASINDAT", TValue::FromDate(c.dried)},
            {"KDDIVMAS", Opt(c.divmas)},
            {"KDDIV2", Opt(c.div2)},
            {"KDUT", Flag(c.left)},
            {"KDHKAT", Opt(c.hkat)},
            {"DAUTG", TValue::FromDate(c.departed)}});
}

// Test date 2024-01-31; R is 2024-01-27.
const QDate kTestDate(2024, 1, 31);

class Reconciliation : public ::testing::Test
{
protected:
    // KDTYP per cow of cdsUpdateKk, "cow:category".
    QStringList Collected()
    {
        QStringList found;
        TCursor update(tm.cdsUpdateKk.TablePtr());
        // Sorting by cow number makes the result independent of insertion order: cows 7 and 1,
        // added in that order, read back as 1 and 7.
        update.SetIndexFieldNames(u"IDBONR"_s);
        for (update.First(); !update.Eof(); update.Next())
            found.append(
                u"%1:%2"_s.arg(update.Value(u"IDBONR"_s).AsInteger()).arg(update.Value(u"KDTYP"_s).AsInteger()));
        return found;
    }
    // The list's rows in LastId order: CowId, Code1, Code1Date, Code2, Notes, LastId, Imported, Empty.
    QStringList ListRows()
    {
        TCursor list(tm.cdsData.TablePtr());
        // LastId follows the order of adding, so the expected rows also prove the sequence in
        // which Apply worked.
        list.SetIndexFieldNames(u"LastId"_s);
        QStringList rows;
        for (list.First(); !list.Eof(); list.Next()) {
            QStringList cells;
            for (const QString& f : {u"CowId"_s, u"Code1"_s, u"Code1Date"_s, u"Code2"_s, u"Notes"_s, u"LastId"_s,
                                     u"Imported"_s, u"Empty"_s})
                cells.append(LocaleText::Of(list.Value(f)));
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    TScriptedUserPort port;
    TTestMilking tm;
};

} // namespace

// Cow 6 shows the precedence: calved on 2024-01-29, after both R and its drying-off date, it meets
// the filter of category 7 as well, yet is expected once, under 5.
TEST_F(Reconciliation, EveryCowUnderItsLowestCategory)
{
    struct TCase
    {
        const char* what;
        TKkCow cow;
        int category; // 0: not added
    };
    const QDate noDate(1899, 12, 31);
    // Several dates sit on the edges. Calving on R itself (cow 1) still counts as <= R and gives
    // 2; one day later (cow 2) gives 7. Departure on 30 January drops cow 10, while cow 11 leaves
    // on T, passes DAUTG >= T and stays.
    const TCase cases[] = {
        {"heifer calved four days before", {1, QDate(2024, 1, 27), 1, 5, noDate, 1}, 2},
        {"heifer calved three days before", {2, QDate(2024, 1, 28), 1, 5, noDate, 1}, 7},
        {"cow calved after drying off", {3, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 2, 1}, 3},
        {"other lactating cow", {4, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1}, 4},
        {"dried off after calving", {5, QDate(2023, 3, 1), 3, 1, QDate(2024, 1, 10), 1}, 5},
        {"dry cow that is also one not to milk", {6, QDate(2024, 1, 29), 3, 1, QDate(2023, 8, 1), 2, 1}, 5},
        {"dry without drying-off date", {7, QDate(2023, 3, 1), 3, 3, noDate, 2, 2}, 6},
        {"nurse cow", {8, QDate(2023, 3, 1), 3, 1, noDate, 4}, 8},
        {"departed (KDUT)", {9, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1, 1, true}, 0},
        {"departure before the test date",
         {10, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1, 1, false, 1, QDate(2024, 1, 30)},
         0},
        {"departure on the test date",
         {11, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1, 1, false, 3, QDate(2024, 1, 31)},
         4},
        {"KDHKAT 2", {12, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1, 1, false, 2}, 0},
        {"KDHKAT empty", {13, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1, 1, false, std::nullopt}, 0},
        {"KDDIVMAS empty", {14, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), std::nullopt}, 0},
        {"already in the list", {15, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1}, 0},
    };
    // Cow 15 has the same data as cow 4, so its row in the list is what keeps it out.
    AddRow(tm.cdsData, {{"CowId", Int(15)}});
    QStringList expected;
    // expected grows in case order while Collected reads in cow order. They agree because the
    // cases are numbered upwards, so a new case needs a higher number than the one before it.
    for (const TCase& c : cases) {
        AddKk(tm, c.cow);
        if (c.category > 0)
            expected.append(u"%1:%2"_s.arg(c.cow.cow).arg(c.category));
    }
    TReconciliation check(tm, kTestDate);
    ASSERT_TRUE(check.Collect());
    EXPECT_EQ(Collected(), expected);
}

TEST_F(Reconciliation, ApplyAddsTheRowsOfEachCategory)
{
    const QDate noDate(1899, 12, 31);
    AddRow(tm.cdsData, {{"CowId", Int(100)}, {"Imported", Flag(true)}});
    // The rows go in by category, which puts cow 2 next to last. The text below is grouped by
    // category, while the new list rows come in cow order, so the two orders can be told apart.
    AddKk(tm, {1, QDate(2024, 1, 27), 1, 5, noDate, 1});               // 2
    AddKk(tm, {3, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 2, 1}); // 3
    AddKk(tm, {4, QDate(2023, 10, 1), 3, 1, QDate(2023, 8, 1), 1});    // 4
    AddKk(tm, {5, QDate(2023, 3, 1), 3, 1, QDate(2024, 1, 10), 1});    // 5
    AddKk(tm, {7, QDate(2023, 3, 1), 3, 3, noDate, 2, 2});             // 6
    AddKk(tm, {2, QDate(2024, 1, 28), 1, 5, noDate, 1});               // 7
    AddKk(tm, {8, QDate(2023, 3, 1), 3, 1, noDate, 4});                // 8
    TReconciliation check(tm, kTestDate);
    ASSERT_TRUE(check.Collect());
    // Within a group come header, blank line and cows, with the cow number right-aligned to four
    // places. The trailing blanks in categories 2, 3 and 4 are part of the text.
    EXPECT_EQ(check.ShowLines(),
              (QStringList{u"1 nykalvad kviga kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    1 kalvade: 2024-01-27 "_s,
                           QString(),
                           u"1 nykalvad ko kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    3 kalvade: 2023-10-01 "_s,
                           QString(),
                           u"1 övrig lakterande ko kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    4 "_s,
                           QString(),
                           u"1 sinlagd ko kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    5 sinlagd: 2024-01-10"_s,
                           QString(),
                           u"1 sinlagd ko som saknar sindatum kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    7"_s,
                           QString(),
                           u"1 ko som inte får provmjölkas kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    2 kalvade: 2024-01-28"_s,
                           QString(),
                           u"1 amko kommer att läggas till:"_s,
                           QString(),
                           u"Ko:    8"_s}));
    // The category decides the cells: 7 sets Code1 to 5, categories 5 and 6 set it to 2, with
    // Code1Date only where a drying-off date is known, and 8 sets Code2 to 4. Categories 2, 3 and
    // 4 leave the codes empty.
    ASSERT_TRUE(check.Apply());
    // Added in cow order, each with the next LastId and the flags of a new row.
    EXPECT_EQ(ListRows(),
              (QStringList{
                  u"100|||||1|True|False"_s,
                  u"1||||+ Kalvade 2024-01-27|2|False|False"_s,
                  u"2|5|||+ Kalvade 2024-01-28|3|False|False"_s,
                  u"3||||+ Kalvade 2023-10-01|4|False|False"_s,
                  u"4||||+|5|False|False"_s,
                  u"5|2|2024-01-10||+|6|False|False"_s,
                  u"7|2|||+ Saknar sindatum|7|False|False"_s,
                  u"8|||4|+|8|False|False"_s,
              }));

    // A second check adds nothing and says so.
    ASSERT_TRUE(check.Collect());
    EXPECT_EQ(Collected(), QStringList());
    // With nothing to add, Show gives a message instead of a text window, and the port has to be
    // told of it beforehand.
    port.Expect(u"Alla kor i kokontrollen finns med i listan!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    check.Show();
    ASSERT_TRUE(check.Apply());
    EXPECT_EQ(ListRows().size(), 8);
    EXPECT_EQ(port.BusyDepth(), 0);
}

// A cow 0000 in the answer names no cow the list can hold: it is skipped with a line, and the other
// missing cows are still added.
TEST_F(Reconciliation, ACowNumberedZeroIsSkippedWithALine)
{
    const QDate noDate(1899, 12, 31);
    AddKk(tm, {0, QDate(2023, 3, 1), 3, 1, QDate(2024, 1, 10), 1}); // 5
    // Two rows numbered 0 lead to one line: the check below finds a blank line directly before the
    // last line, not a second copy of it.
    AddKk(tm, {0, QDate(2023, 3, 1), 3, 1, noDate, 4});             // 8, the same number again
    AddKk(tm, {5, QDate(2023, 3, 1), 3, 1, QDate(2024, 1, 10), 1}); // 5
    AddKk(tm, {8, QDate(2023, 3, 1), 3, 1, noDate, 4});             // 8
    TReconciliation check(tm, kTestDate);
    ASSERT_TRUE(check.Collect());
    EXPECT_EQ(Collected(), (QStringList{u"5:5"_s, u"8:8"_s}));
    const QStringList lines = check.ShowLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(
        lines.mid(lines.size() - 2),
        (QStringList{QString(),
                     u"Ko: 0000 i kokontrollen har inget giltigt löpnummer (1-9999) och läggs inte till i listan"_s}));
    // The skipped cow uses up no LastId: cows 5 and 8 get 1 and 2.
    ASSERT_TRUE(check.Apply());
    EXPECT_EQ(ListRows(), (QStringList{u"5|2|2024-01-10||+|1|False|False"_s, u"8|||4|+|2|False|False"_s}));
}

TEST_F(Reconciliation, ShowLayouts)
{
    const QDate noDate(1899, 12, 31);
    // One nurse cow: the memo starts with its singular header.
    AddKk(tm, {5, QDate(2023, 3, 1), 3, 1, noDate, 4});
    TReconciliation check(tm, kTestDate);
    ASSERT_TRUE(check.Collect());
    check.Show();
    ASSERT_EQ(port.TextWindows().size(), 1);
    EXPECT_EQ(port.TextWindows()[0].caption, u"Information"_s);
    EXPECT_EQ(port.TextWindows()[0].lines,
              (QStringList{u"1 amko kommer att läggas till:"_s, QString(), u"Ko:    5"_s}));

    // Two dry cows: the plural header with the count.
    tm.cdsImpKk.Table().EmptyTable();
    // Collect starts afresh on the same object, so cow 5, which was not applied, is gone from the
    // text. The higher number goes in first to show that the lines come in cow order.
    AddKk(tm, {1234, QDate(2023, 3, 1), 3, 1, QDate(2024, 1, 10), 1});
    AddKk(tm, {12, QDate(2023, 3, 1), 3, 1, QDate(2023, 12, 15), 1});
    ASSERT_TRUE(check.Collect());
    EXPECT_EQ(check.ShowLines(),
              (QStringList{u"2 sinlagda kor kommer att läggas till:"_s, QString(), u"Ko:   12 sinlagd: 2023-12-15"_s,
                           u"Ko: 1234 sinlagd: 2024-01-10"_s}));
    ASSERT_TRUE(check.Apply());
    EXPECT_EQ(ListRows(),
              (QStringList{u"12|2|2023-12-15||+|1|False|False"_s, u"1234|2|2024-01-10||+|2|False|False"_s}));
}

TEST_F(Reconciliation, NothingFetchedNothingDone)
{
    AddRow(tm.cdsData, {{"CowId", Int(1)}});
    TReconciliation check(tm, kTestDate);
    // False means that there were no fetched data to compare; when the list already holds every
    // cow, Collect returns true with an empty result.
    EXPECT_FALSE(check.Collect());
    EXPECT_EQ(check.ShowLines(), QStringList());
    EXPECT_EQ(ListRows().size(), 1);
}

TEST_F(Reconciliation, NoTestDateMeansToday)
{
    const QDate noDate(1899, 12, 31);
    // Today being 2024-03-10, R is 2024-03-06. The clock stays fixed through both the constructor
    // and Collect.
    TClock::SetFixed(QDate(2024, 3, 10));
    AddKk(tm, {1, QDate(2024, 3, 6), 1, 5, noDate, 1}); // four days before today: category 2
    AddKk(tm, {2, QDate(2024, 3, 7), 1, 5, noDate, 1}); // three days before: category 7
    TReconciliation check(tm, QDate());
    ASSERT_TRUE(check.Collect());
    TClock::Reset();
    EXPECT_EQ(Collected(), (QStringList{u"1:2"_s, u"2:7"_s}));
}

TEST_F(Reconciliation, TheFiltersWorkInAnotherDateFormat)
{
    TLocaleFormatSettings other = TLocaleFormats::Swedish();
    other.shortDateFormat = u"dd/MM/yyyy"_s;
    other.dateSeparator = u'/';
    TLocaleFormats::Set(other);
    AddKk(tm, {7, QDate(2023, 3, 1), 3, 3, QDate(1899, 12, 31), 2, 2}); // 6: compares with '1899-12-31'
    AddKk(tm, {1, QDate(2024, 1, 27), 1, 5, QDate(1899, 12, 31), 1});   // 2
    TReconciliation check(tm, kTestDate);
    // Collect and ShowLines both have to run under the other format. Their results are kept so
    // that the Swedish format is back before ASSERT_TRUE can leave the test.
    const bool collected = check.Collect();
    const QStringList lines = check.ShowLines();
    TLocaleFormats::Set(TLocaleFormats::Swedish());
    ASSERT_TRUE(collected);
    EXPECT_EQ(Collected(), (QStringList{u"1:2"_s, u"7:6"_s}));
    EXPECT_EQ(lines[2], u"Ko:    1 kalvade: 27/01/2024 "_s);
}
