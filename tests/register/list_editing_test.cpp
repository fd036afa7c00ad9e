/*
 * Drives TListEditing, the rules behind editing the milking list, against an in-memory
 * TTestMilking and a port that scripts the message boxes. A test adds rows with AddRow, puts the
 * cursor on one with GoTo, calls the editing object, and then reads the same cursor back through
 * Stored, Column or State. The editing object and the test work on the same cdsData cursor, so the
 * row it stands on and whether that row is open decide what a call does. LastId counts up from 1
 * as rows are appended, which is why the tests can address rows by the order they were added.
 */
#include "dataset/table.h"
#include "foundation/utils.h"
#include "list_rows.h"
#include "register/list_editing.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TCodeColumn = TListEditing::TCodeColumn;

// Message boxes are matched by their full text, so the two carriage returns belong to the
// expectation. This longer question, which reminds the user to take the sample cup out of the
// cassette, is the one asked when the row's cow has several vials; other rows get the shorter one
// below.
const QString kDeleteVialQuestion = u"Ta bort aktuell rad?\r\rKom ihåg att ta provkoppen ur kassetten!"_s;
const QString kDeleteQuestion = u"Ta bort aktuell rad?"_s;
const QString kBadCode = u"Felaktig diversekod angiven!"_s;

// Fixture with a fresh environment, message port, milking and editing object for each test, so
// LastId starts at 1 again every time. GoTo asserts inside a helper, and a failed ASSERT there
// leaves the helper but not the calling test.
class ListEditing : public ::testing::Test
{
protected:
    // Puts the list on the row with this LastId.
    void GoTo(int lastId) { ASSERT_TRUE(tm.cdsData.Locate(u"LastId"_s, {Int(lastId)})) << lastId; }
    // The codes of an offer after its first item, which must be "   " (no code).
    static std::vector<int> Codes(const QStringList& offer)
    {
        // EXPECT is used because ASSERT cannot be used in a function that returns a value. An
        // empty offer therefore runs on: value(0) then gives an empty string instead of reading
        // out of range, and the loop from 1 does nothing.
        EXPECT_FALSE(offer.isEmpty());
        EXPECT_EQ(offer.value(0), u"   "_s);
        std::vector<int> codes;
        for (qsizetype i = 1; i < offer.size(); ++i)
            codes.push_back(LeadingCode(offer[i]));
        return codes;
    }
    // Reads the row the cursor stands on, including values of an open row that has not been posted
    // yet. Some tests depend on that and check a field before their Post.
    TValue Stored(const char* field) { return tm.cdsData.Value(QString::fromLatin1(field)); }

    // Members are constructed in this order and destroyed in reverse. The environment and the port
    // have to be in place before the milking, and tm must exist before editing is built from it.
    TTestEnvironment env;
    TScriptedUserPort port;
    TTestMilking tm;
    TListEditing editing{tm};
};

// The block of codes 71-79 stands last in the Code1 offer of every cow case below and is absent
// from the Code2 offers.
const std::vector<int> kTreatments{71, 72, 73, 74, 75, 76, 77, 78, 79};

// Takes the first vector by value, so it can be extended in place without touching the caller's
// copy. The order is kept, which matters because offers are compared element by element.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// --- Offers ---------------------------------------------------------------------------------------

TEST_F(ListEditing, CowRowsAreOfferedTheCodesTheirYieldAndOtherCodeAllow)
{
    struct TCase
    {
        const char* name;
        TValue averageYield;
        TValue code1;
        TValue code2;
        bool ordinary;
        std::vector<int> code1Offer;
        std::vector<int> code2Offer;
    };
    // The yield decides most: 25.0 adds 31 and removes 2 and 4, a null yield gives 2 and 4 but not
    // 31, and a yield of 0 gives none of the three. The columns also limit each other: Code2 10
    // takes 10 out of the Code1 offer, and Code1 10 takes it out of the Code2 offer. A column's
    // own code does not shrink its own offer, as Code1 2 still finds 2 offered.
    const TCase cases[] = {
        {"yield 25.0", Num(25.0), {}, {}, true, Join({5, 6, 9, 10, 11, 19, 20, 31}, kTreatments), {6, 9, 10, 11, 19}},
        {"no yield", {}, {}, {}, true, Join({2, 4, 5, 6, 9, 10, 11, 19, 20}, kTreatments), {4, 6, 9, 10, 11, 19}},
        {"yield 0", Num(0.0), {}, {}, true, Join({5, 6, 9, 10, 11, 19, 20}, kTreatments), {6, 9, 10, 11, 19}},
        {"without analysis", Num(25.0), {}, {}, false, Join({5, 6, 9, 10, 11, 19}, kTreatments), {6, 9, 10, 11, 19}},
        {"Code2 4", {}, {}, Int(4), true, Join({6, 9, 10, 11, 19}, kTreatments), {4, 6, 9, 10, 11, 19}},
        {"Code2 10", Num(25.0), {}, Int(10), true, Join({5, 6, 9, 11, 19, 20, 31}, kTreatments), {6, 9, 10, 11, 19}},
        {"Code1 2", {}, Int(2), {}, true, Join({2, 4, 5, 6, 9, 10, 11, 19, 20}, kTreatments), {6, 9, 10, 11, 19}},
        {"Code1 20", {}, Int(20), {}, true, Join({2, 4, 5, 6, 9, 10, 11, 19, 20}, kTreatments), {6, 9, 10, 11, 19}},
        {"Code1 10", {}, Int(10), {}, true, Join({2, 4, 5, 6, 9, 10, 11, 19, 20}, kTreatments), {4, 6, 9, 11, 19}},
    };
    // Rows pile up over the cases, one per case, so the counter follows the LastId each new row
    // gets.
    int lastId = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddRow(tm.cdsData,
               {{"CowId", Int(123)}, {"AverageYield", c.averageYield}, {"Code1", c.code1}, {"Code2", c.code2}});
        GoTo(++lastId);
        // Set for every case because the editing object lives through the whole loop; the case
        // without analysis would otherwise leave its setting to the cases after it. That setting
        // removes 20 and 31 from the Code1 offer.
        editing.SetOrdinaryTest(c.ordinary);
        EXPECT_EQ(Codes(editing.CodeOffer(TCodeColumn::Code1)), c.code1Offer);
        EXPECT_EQ(Codes(editing.CodeOffer(TCodeColumn::Code2)), c.code2Offer);
    }
}

// Code 5 has two texts, chosen by whether the row has a yield. The offers above are compared by
// number alone and would not notice a wrong text, so whole items are looked up here.
TEST_F(ListEditing, CodeFiveReadsAfterTheYield)
{
    AddRow(tm.cdsData, {{"CowId", Int(1)}, {"AverageYield", Num(25.0)}});
    AddRow(tm.cdsData, {{"CowId", Int(2)}});
    GoTo(1);
    EXPECT_TRUE(editing.CodeOffer(TCodeColumn::Code1).contains(u"5 Produktionsstörning"_s));
    GoTo(2);
    EXPECT_TRUE(editing.CodeOffer(TCodeColumn::Code1).contains(u"5 Får ej mjölkas"_s));
    EXPECT_TRUE(editing.CodeOffer(TCodeColumn::Code1).contains(u"2 Sinläggning"_s));
}

TEST_F(ListEditing, TankSamplesShareTheirAnalyses)
{
    struct TCase
    {
        const char* name;
        TValue t1Code1;
        std::vector<int> t2Offer;
    };
    // The offer of T2 depends on the Code1 that T1 holds. With 44 on T1, T2 is offered 48 in place
    // of 44; with 31 on T1, only 44 is left.
    const TCase cases[] = {
        {"T1 without code", {}, {31, 44}},
        {"T1 with 44", Int(44), {31, 48}},
        {"T1 with 31", Int(31), {44}},
    };
    AddRow(tm.cdsData, {{"CowId", Int(TTestMilking::TankSample1)}});
    AddRow(tm.cdsData, {{"CowId", Int(TTestMilking::TankSample2)}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        GoTo(1);
        tm.cdsData.Edit();
        tm.cdsData.Field(u"Code1"_s).SetValue(c.t1Code1);
        // Posted before the cursor moves to T2, so the offer is worked out from a stored T1 row.
        tm.cdsData.Post();
        GoTo(2);
        EXPECT_EQ(Codes(editing.CodeOffer(TCodeColumn::Code1)), c.t2Offer);
        // A tank sample has no second code to choose. The offer still holds its blank first item,
        // which Codes checks and then leaves out.
        EXPECT_EQ(Codes(editing.CodeOffer(TCodeColumn::Code2)), std::vector<int>{});
    }
    // T1 itself is offered by what T2 holds.
    GoTo(2);
    tm.cdsData.Edit();
    tm.cdsData.Field(u"Code1"_s).SetValue(Int(44));
    tm.cdsData.Post();
    GoTo(1);
    // T1 still holds 31 from the last case, and 31 remains in its own offer; only the 44 on T2
    // changes the choice.
    EXPECT_EQ(Codes(editing.CodeOffer(TCodeColumn::Code1)), (std::vector<int>{31, 48}));
}

// --- Entering codes and dates ---------------------------------------------------------------------

TEST_F(ListEditing, AChosenItemStoresItsNumber)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    GoTo(1);
    editing.StoreCode(TCodeColumn::Code1, u"10 Ej dräktig"_s);
    EXPECT_EQ(Stored("Code1"), Int(10));
    editing.StoreCode(TCodeColumn::Code2, u"4 Amko"_s);
    EXPECT_EQ(Stored("Code2"), Int(4));
    // The blank item stores null and not 0, so the field reads as having no code.
    editing.StoreCode(TCodeColumn::Code2, u"   "_s);
    EXPECT_TRUE(Stored("Code2").IsNull());
}

TEST_F(ListEditing, LeavingAPickListAcceptsOnlyOfferedCodes)
{
    // The yield shapes the offer used below: 5 is in it with its production text, 2 is not. That
    // is why "2 Sinläggning" is refused although it is a real item for a cow without a yield, and
    // 44 is refused because it is offered to tank samples.
    AddRow(tm.cdsData, {{"CowId", Int(5)}, {"AverageYield", Num(25.0)}});
    GoTo(1);
    const QStringList offer = editing.CodeOffer(TCodeColumn::Code1);
    struct TCase
    {
        const char* text;
        bool accepted;
    };
    // The pick list's text is compared on its first two characters as the items are, so "7"
    // ("07") names no code and neither does the number alone of a one-digit code ("02").
    const TCase cases[] = {
        {"", true},    {"   ", true}, {"10 Ej dräktig", true},
        {"10", true},  {"73", true},  {"5 Produktionsstörning", true},
        {"7", false},  {"2", false},  {"2 Sinläggning", false},
        {"44", false}, {"99", false},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        // Expect takes the text, the kind, the buttons shown and the answer to give. It is
        // scripted for refused texts alone, and the zero count of pending expectations below
        // proves that the message was really shown.
        if (!c.accepted)
            port.Expect(kBadCode, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        EXPECT_EQ(editing.LeavePickList(text, offer), c.accepted);
        EXPECT_EQ(port.PendingExpectations(), 0);
    }
}

TEST_F(ListEditing, Code1DateTakesCompactAndDashedDates)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}, {"Code1", Int(2)}});
    GoTo(1);
    // All three spellings must give the same day; the six-digit form leaves out the century, and
    // 24 is read as 2024.
    for (const char* text : {"20240115", "240115", "2024-01-15"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(editing.EnterCode1Date(QString::fromLatin1(text)));
        EXPECT_EQ(Stored("Code1Date"), Day(2024, 1, 15));
    }
    // Empty input is accepted and clears the stored date.
    EXPECT_TRUE(editing.EnterCode1Date(QString()));
    EXPECT_TRUE(Stored("Code1Date").IsNull());

    // Two-digit 99 is read as 1999, unlike 24 above. The date also serves as the earlier value
    // that the refused input further down must leave alone.
    EXPECT_TRUE(editing.EnterCode1Date(u"990115"_s));
    QString message;
    // The expected message is fetched from the converter itself, so the test does not repeat its
    // wording. If the conversion did not throw, the message would stay empty and the assertion
    // below would stop the test.
    try {
        CompactToDate(u"24x1"_s);
    } catch (const EDravikError& error) {
        message = error.Message();
    }
    ASSERT_FALSE(message.isEmpty());
    port.Expect(message, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(editing.EnterCode1Date(u"24x1"_s));
    EXPECT_EQ(Stored("Code1Date"), Day(1999, 1, 15));
}

// --- Follow-up ------------------------------------------------------------------------------------

TEST_F(ListEditing, AnUndatedCodeEmptiesTheDateOfTheCodeBefore)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    GoTo(1);
    // 73 is a code that keeps a date and 10 is one that does not, so changing from one to the
    // other must clear Code1Date without any further call.
    editing.StoreCode(TCodeColumn::Code1, u"73 Mastit"_s);
    ASSERT_TRUE(editing.EnterCode1Date(u"20240115"_s));
    EXPECT_EQ(Stored("Code1Date"), Day(2024, 1, 15));
    editing.StoreCode(TCodeColumn::Code1, u"10 Ej dräktig"_s);
    EXPECT_EQ(Stored("Code1"), Int(10));
    EXPECT_TRUE(Stored("Code1Date").IsNull());
    // A date typed for an undated code goes at once.
    EXPECT_TRUE(editing.EnterCode1Date(u"20240115"_s));
    EXPECT_TRUE(Stored("Code1Date").IsNull());
}

TEST_F(ListEditing, EditsAnswerTheProgramsNotes)
{
    // All three input fields are assigned in every case, while "edited" names the one field
    // AfterEdit is told about. The note is judged from the row's values together with that name.
    struct TCase
    {
        const char* name;
        TValue code1;
        TValue date;
        TValue averageYield;
        const char* notes;
        const char* edited;
        TValue expected;
    };
    const TValue date = Day(2024, 1, 15);
    // Only the answered text is taken away: "+ Saknar sindatum" becomes "+" once code 2 has its
    // date, while a note made up of nothing but the missing-yield text becomes null. The
    // missing-yield note goes when the row has a yield, or when it has code 2 with a date and no
    // yield. With both a dry-off and a yield it stays.
    const TCase cases[] = {
        {"dry-off answers the check", Int(2), date, {}, "+ Saknar sindatum", "Code1Date", Txt("+")},
        {"dry-off answers a missing yield", Int(2), date, {}, "Saknar 24 tim avkastning", "Code1", {}},
        {"dry-off without date", Int(2), {}, {}, "+ Saknar sindatum", "Code1Date", Txt("+ Saknar sindatum")},
        {"yield answers a missing yield", {}, {}, Num(12.5), "Saknar 24 tim avkastning", "AverageYield", {}},
        {"code 2 answers it too", {}, {}, Num(12.5), "Saknar 24 tim avkastning", "Code2", {}},
        {"no yield keeps it", {}, {}, {}, "Saknar 24 tim avkastning", "AverageYield", Txt("Saknar 24 tim avkastning")},
        {"dry-off with a yield keeps it", Int(2), date, Num(12.5), "Saknar 24 tim avkastning", "Code1Date",
         Txt("Saknar 24 tim avkastning")},
        {"other notes stay", {}, {}, Num(12.5), "+ Kalvade 2024-01-01", "AverageYield", Txt("+ Kalvade 2024-01-01")},
    };
    int lastId = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddRow(tm.cdsData, {{"CowId", Int(7)}, {"Notes", Txt(c.notes)}});
        GoTo(++lastId);
        // As the grid assigns the farmer's input, then asks for the follow-up.
        tm.cdsData.Edit();
        tm.cdsData.Field(u"Code1"_s).SetValue(c.code1);
        tm.cdsData.Field(u"Code1Date"_s).SetValue(c.date);
        tm.cdsData.Field(u"AverageYield"_s).SetValue(c.averageYield);
        editing.AfterEdit(QString::fromLatin1(c.edited));
        EXPECT_EQ(Stored("Notes"), c.expected);
        // The note was read from the row while it was still open; this closes it before the next
        // case appends its own.
        tm.cdsData.Post();
    }
}

TEST_F(ListEditing, AYieldIsPostedAtOnceAndTheRowReopened)
{
    AddRow(tm.cdsData, {{"CowId", Int(7)}, {"Notes", Txt("Saknar 24 tim avkastning")}});
    GoTo(1);
    tm.cdsData.Edit();
    tm.cdsData.Field(u"AverageYield"_s).SetFloat(18.5);
    // Entering a yield posts the row and opens it again within this one call. The state alone
    // could not show that, since it is Edit both before and after, so a second cursor on the same
    // data is used to see what was stored.
    const TListEditing::TFollowUp followUp = editing.AfterEdit(u"AverageYield"_s);
    EXPECT_TRUE(followUp.updateBarcodeButtons);
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Edit);
    // Another cursor sees the posted row: the yield, and the note it answered gone.
    TCursor other;
    other.CloneCursor(tm.cdsData, true);
    other.First();
    EXPECT_EQ(other.Value(u"AverageYield"_s), Num(18.5));
    EXPECT_TRUE(other.Value(u"Notes"_s).IsNull());
    // The posted yield makes the row wait for its barcode.
    EXPECT_EQ(tm.PendingBarcodeView.RecordCount(), 1);
}

TEST_F(ListEditing, ACodeOnANewRowWaitsForItsCowIdButAYieldIsPosted)
{
    // A new row without a CowId cannot be posted. Editing Code1 leaves it alone and open, so the
    // user can fill in the columns in any order, whereas editing the yield tries to post at once.
    tm.cdsData.Append();
    tm.cdsData.Field(u"Code1"_s).SetInteger(10);
    EXPECT_TRUE(editing.AfterEdit(u"Code1"_s).updateBarcodeButtons);
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);

    // The yield's post is refused for the missing CowId; the message is the field check's and
    // the row stays open for correction.
    tm.cdsData.Field(u"AverageYield"_s).SetFloat(12.0);
    // The text is built from the CowId field itself, so the expectation follows the field's own
    // label and wording.
    port.Expect(FieldMessages::Required(tm.cdsData.Table().FieldByName(u"CowId"_s)), TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    editing.AfterEdit(u"AverageYield"_s);
    EXPECT_EQ(port.PendingExpectations(), 0);
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
    // A row that is open but not posted does not count as a record.
    EXPECT_EQ(tm.cdsData.RecordCount(), 0);

    // With a CowId in place the same call goes through, and the state turns from Insert to Edit:
    // the row is now stored and reopened.
    tm.cdsData.Field(u"CowId"_s).SetInteger(42);
    editing.AfterEdit(u"AverageYield"_s);
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Edit);
    EXPECT_EQ(tm.cdsData.RecordCount(), 1);
}

TEST_F(ListEditing, ClearCode1EmptiesAndPosts)
{
    AddRow(tm.cdsData, {{"CowId", Int(7)}, {"Code1", Int(20)}});
    GoTo(1);
    // Differs from AfterEdit on a yield in that the row is posted and left closed, in Browse
    // state.
    EXPECT_TRUE(editing.ClearCode1());
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Browse);
    EXPECT_TRUE(Stored("Code1").IsNull());
}

// --- Editable fields ------------------------------------------------------------------------------

TEST_F(ListEditing, OnlyTheInputColumnsAreEditableAndTheyByRowKind)
{
    struct TCase
    {
        const char* name;
        TValue cowId;
        bool imported;
        std::vector<QString> editable;
    };
    // Written in the table's field order, because the loop below collects names in that order and
    // compares the whole vector. The last check also requires InputColumns to give the same order.
    const std::vector<QString> all{u"CowId"_s, u"AverageYield"_s, u"Code1"_s, u"Code1Date"_s, u"Code2"_s};
    const TCase cases[] = {
        {"typed in", Int(12), false, all},
        {"imported", Int(12), true, {u"AverageYield"_s, u"Code1"_s, u"Code1Date"_s, u"Code2"_s}},
        {"tank sample", Int(TTestMilking::TankSample1), false, {u"AverageYield"_s, u"Code1"_s}},
        {"second tank sample", Int(TTestMilking::TankSample2), false, {u"AverageYield"_s, u"Code1"_s}},
    };
    int lastId = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddRow(tm.cdsData, {{"CowId", c.cowId}, {"Imported", Flag(c.imported)}});
        GoTo(++lastId);
        std::vector<QString> editable;
        for (int i = 0; i < tm.cdsData.FieldCount(); ++i) {
            const QString name = tm.cdsData.Table().Field(i).Name();
            // The answer depends on the current row as well as on the column: an imported row
            // locks its CowId, and a tank sample leaves only the yield and Code1 open.
            if (editing.FieldEditable(name))
                editable.push_back(name);
        }
        EXPECT_EQ(editable, c.editable);
    }
    EXPECT_EQ(TListEditing::InputColumns(), QStringList(all.begin(), all.end()));
}

// --- New rows -------------------------------------------------------------------------------------

TEST_F(ListEditing, RowsAreAppendedOnAnEmptyGridAndPastTheLastInputColumn)
{
    // Entering the empty grid starts a row only from the CowId column.
    EXPECT_FALSE(editing.EnterGrid(u"AverageYield"_s));
    EXPECT_TRUE(editing.EnterGrid(u"CowId"_s));
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
    EXPECT_EQ(editing.InsertColumn(), u"CowId"_s);
    tm.cdsData.Field(u"CowId"_s).SetInteger(1);
    // Code2 is the last input column, so leaving Code1Date just moves on. Leaving Code2 posts the
    // open row, which makes the count 1, and opens the next.
    EXPECT_FALSE(editing.LeaveColumnForward(u"Code1Date"_s));
    EXPECT_TRUE(editing.LeaveColumnForward(u"Code2"_s));
    EXPECT_EQ(tm.cdsData.RecordCount(), 1);
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
    tm.cdsData.Field(u"CowId"_s).SetInteger(2);
    tm.cdsData.Post();
    // InsertColumn names a column only while a new row is open; after the post it is empty.
    // EnterGrid now refuses too, as the list has rows.
    EXPECT_TRUE(editing.InsertColumn().isEmpty());
    EXPECT_FALSE(editing.EnterGrid(u"CowId"_s));

    // Not on a row before the last.
    GoTo(1);
    EXPECT_FALSE(editing.LeaveColumnForward(u"Code2"_s));
    GoTo(2);
    EXPECT_TRUE(editing.LeaveColumnForward(u"Code2"_s));
    // LastId is already set on the open row, before any post.
    EXPECT_EQ(Stored("LastId"), Int(3));

    // An untouched new row that cannot be posted: the append reports it and the row stays.
    ASSERT_TRUE(editing.AppendRow());
    // The append just above succeeded although the open row had no CowId, since nothing had been
    // entered in it. With a yield typed, the row has to be posted first, and that fails.
    tm.cdsData.Field(u"AverageYield"_s).SetFloat(10.0);
    port.Expect(FieldMessages::Required(tm.cdsData.Table().FieldByName(u"CowId"_s)), TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    EXPECT_FALSE(editing.AppendRow());
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
}

// --- Deleting -------------------------------------------------------------------------------------

TEST_F(ListEditing, DeletingAVialLowersTheCowsOtherVials)
{
    for (int i = 0; i < 3; ++i)
        AddRow(tm.cdsData, {{"CowId", Int(123)}, {"Milkings", Int(3)}, {"Position", Int(i + 1)}});
    AddRow(tm.cdsData, {{"CowId", Int(124)}, {"Milkings", Int(2)}});
    GoTo(2);

    port.Expect(kDeleteVialQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel,
                TMsgDlgBtn::Cancel);
    EXPECT_FALSE(editing.DeleteRow(editing.DeleteEnabled(false)));
    EXPECT_EQ(tm.cdsData.RecordCount(), 4);
    // Column walks the cursor to the end of the list, so the row to delete has to be found again
    // before the next attempt.
    EXPECT_EQ(Column(tm.cdsData, "Milkings"), (std::vector<qint64>{3, 3, 3, 2}));

    GoTo(2);
    port.Expect(kDeleteVialQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    EXPECT_TRUE(editing.DeleteRow(editing.DeleteEnabled(false)));
    // The -1 stands for the null Position of cow 124.
    EXPECT_EQ(Column(tm.cdsData, "Position"), (std::vector<qint64>{1, 3, -1}));
    // The two vials left of cow 123 go from 3 to 2. Cow 124 had 2 from the start and must keep it;
    // lowering every row would show as 1 here.
    EXPECT_EQ(Column(tm.cdsData, "Milkings"), (std::vector<qint64>{2, 2, 2}));
}

TEST_F(ListEditing, DeletingARowAsksAndIsRefusedWhileDisabled)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    GoTo(1);
    // No question is scripted, as a disabled delete returns before asking.
    EXPECT_FALSE(editing.DeleteRow(false));
    port.Expect(kDeleteQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::Cancel);
    EXPECT_FALSE(editing.DeleteRow(true));
    EXPECT_EQ(tm.cdsData.RecordCount(), 1);
    port.Expect(kDeleteQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    EXPECT_TRUE(editing.DeleteRow(true));
    EXPECT_EQ(tm.cdsData.RecordCount(), 0);
}

TEST_F(ListEditing, DeleteIsEnabledForRowsWithALastIdOrSeveralVials)
{
    struct TCase
    {
        const char* name;
        TValue lastId;
        TValue milkings;
        bool detailsView;
        bool enabled;
    };
    // A LastId enables the delete outside the details view, and more than one vial enables it in
    // both views. One vial without a LastId is not enough.
    const TCase cases[] = {
        {"row", Int(50), {}, false, true},
        {"row, details view", Int(50), {}, true, false},
        {"no LastId", {}, Int(1), false, false},
        {"several vials", {}, Int(2), false, true},
        {"several vials, details", {}, Int(2), true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddRow(tm.cdsData, {{"CowId", Int(5)}, {"Milkings", c.milkings}});
        tm.cdsData.Last();
        tm.cdsData.Edit();
        // Appending fills LastId in, so the case's value, which may be null, has to be written
        // over it afterwards.
        tm.cdsData.Field(u"LastId"_s).SetValue(c.lastId);
        tm.cdsData.Post();
        EXPECT_EQ(editing.DeleteEnabled(c.detailsView), c.enabled);
        // Each case removes its row, so Last finds the row just added.
        tm.cdsData.Delete();
    }
}

TEST_F(ListEditing, BarcodeButtonsFollowTheRowAndTheWaitingVials)
{
    // The first row has a yield and no barcode, so a vial is waiting to be read. The second
    // already has its barcode, which gives something to erase.
    AddRow(tm.cdsData, {{"CowId", Int(5)}, {"AverageYield", Num(20.0)}});
    AddRow(tm.cdsData, {{"CowId", Int(6)}, {"AverageYield", Num(20.0)}, {"BarCode", Int(1234567)}});
    GoTo(1);
    EXPECT_TRUE(editing.BarcodeButtons(false).readEnabled);
    EXPECT_FALSE(editing.BarcodeButtons(false).eraseEnabled);
    GoTo(2);
    EXPECT_TRUE(editing.BarcodeButtons(false).eraseEnabled);
    // Passing true turns both buttons off, whatever the row holds, and so does a test without
    // analysis below.
    EXPECT_FALSE(editing.BarcodeButtons(true).eraseEnabled);
    EXPECT_FALSE(editing.BarcodeButtons(true).readEnabled);
    editing.SetOrdinaryTest(false);
    EXPECT_FALSE(editing.BarcodeButtons(false).readEnabled);
    EXPECT_FALSE(editing.BarcodeButtons(false).eraseEnabled);
}

TEST_F(ListEditing, AnOpenRowIsPostedOrAnUntouchedNewRowDropped)
{
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    GoTo(1);
    EXPECT_TRUE(editing.PostOpenRow()); // nothing open
    tm.cdsData.Edit();
    tm.cdsData.Field(u"AverageYield"_s).SetFloat(11.0);
    EXPECT_TRUE(editing.PostOpenRow());
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Browse);
    EXPECT_EQ(Stored("AverageYield"), Num(11.0));

    // Nothing has been entered in this row, so it is dropped without a message and counts as
    // success; the list stays at one record.
    tm.cdsData.Append();
    EXPECT_TRUE(editing.PostOpenRow());
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Browse);
    EXPECT_EQ(tm.cdsData.RecordCount(), 1);

    tm.cdsData.Append();
    tm.cdsData.Field(u"Code1"_s).SetInteger(4);
    port.Expect(FieldMessages::Required(tm.cdsData.Table().FieldByName(u"CowId"_s)), TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    // One entered code is enough to make the row worth keeping. The refused post leaves it open
    // with its values, and adding the CowId lets the same call store it.
    EXPECT_FALSE(editing.PostOpenRow());
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
    tm.cdsData.Field(u"CowId"_s).SetInteger(6);
    EXPECT_TRUE(editing.PostOpenRow());
    EXPECT_EQ(tm.cdsData.RecordCount(), 2);
}
