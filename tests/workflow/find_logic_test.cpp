/*
 * Drives the find dialog's logic without a window and checks where it leaves the list's cursor. A
 * test opens TFindLogic on a cursor, chooses what to search by, sets a key, and confirms with Ok
 * or goes straight to Close. Open may put the cursor on the index of the choice, and Close gives
 * the list its own order back, returning to the starting row unless a search succeeded. The lists
 * start on cow 5, so 5 in an expectation means that nothing moved. The scripted port counts the
 * beeps.
 */
#include "find_sort_fixture.h"
#include "register/milking_tables.h"
#include "support/barcodes.h"
#include "support/scripted_user_port.h"
#include "workflow/find_logic.h"
#include "workflow/main_controller.h"

#include <gtest/gtest.h>

namespace {

// The main window's find configuration.
TFindSettings MainWindowFind()
{
    // The four lists run in parallel: choice 1 takes its index, field and key length from position
    // 1 of each. The other settings keep their defaults, and the tests count on these: choice 0
    // first, not incremental, searching by index.
    TFindSettings s;
    s.choices = {u"Löpnummer"_s, u"Streckkod"_s};
    s.indexNames = {u"CowId"_s, u"BarCode"_s};
    s.fieldNames = {u"CowId"_s, u"BarCode"_s};
    s.keyLengths = {u"4"_s, u"8"_s};
    return s;
}

// One search from cow 5. The name becomes part of the test's name, so it may hold only letters and
// digits and must be unique.
struct TFindCase
{
    const char* name;
    int choice;
    QString key;
    bool closes;    // OK lets the dialog close
    int cowAfterOk; // current cow after OK, while the dialog is still open
    int cowAfterClose;
    int beeps;
};

class FindOk : public ::testing::TestWithParam<TFindCase>
{};

TEST_P(FindOk, MovesToTheKeyOrStaysOpenWithABeep)
{
    const TFindCase& c = GetParam();
    TScriptedUserPort port;
    TSmallList list;
    TFindLogic find(list.cursor, MainWindowFind());
    find.Open();
    // The choice has to come before the key, because switching the choice empties the key.
    find.SetChoice(c.choice);
    find.SetKey(c.key);

    // An empty or blank key also closes the dialog, without a move or a beep; only a key that is
    // not found keeps it open.
    EXPECT_EQ(find.Ok(), c.closes);
    EXPECT_EQ(list.CurrentCow(), c.cowAfterOk);
    EXPECT_EQ(port.Beeps(), c.beeps);
    EXPECT_EQ(find.Key(), c.key) << "the key stays for the user to correct";

    find.Close();
    EXPECT_EQ(list.CurrentCow(), c.cowAfterClose);
    EXPECT_EQ(list.cursor.IndexName(), u"Primary"_s) << "the list's own index comes back";
    // Checks the rows themselves along with the index name, so the order really is the one from
    // before Open.
    EXPECT_EQ(list.Order(), (QList<int>{30, 5, 17, 8}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FindOk,
                         ::testing::Values(TFindCase{"CowFound", 0, u"17"_s, true, 17, 17, 0},
                                           TFindCase{"CowMissing", 0, u"12"_s, false, 5, 5, 1},
                                           TFindCase{"EmptyKey", 0, QString(), true, 5, 5, 0},
                                           TFindCase{"BlankKey", 0, u"  "_s, true, 5, 5, 0},
                                           TFindCase{"BarcodeFound", 1, u"44444444"_s, true, 8, 8, 0},
                                           TFindCase{"BarcodeMissing", 1, u"12345678"_s, false, 5, 5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list's "Streckkod" finds a vial by the eight digits printed on it (the stored number and its
// check digit) as well as by the seven-digit number the list holds; a wrong check digit finds nothing.
TEST(FindLogic, TheListFindsAVialByItsPrintedDigits)
{
    struct TCase
    {
        const char* name;
        QString key;
        int cowAfterOk; // 0: not found, the dialog stays open
    };
    // The check digit of 1234567 is 0: the weights 3 and 1 in turn give the sum 60, a multiple of
    // 10. So "12345670" finds cow 30 while "12345678" fails. The number 123 is printed with
    // leading zeros and must still be found. "30" is a cow number but no stored barcode.
    const TCase cases[] = {
        {"PrintedDigits", Ean8(1234567), 30}, {"StoredNumber", u"1234567"_s, 30},    {"LeadingZeros", Ean8(123), 17},
        {"StoredNumberShort", u"123"_s, 17},  {"WrongCheckDigit", u"12345678"_s, 0}, {"CowNumberAsBarcode", u"30"_s, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserPort port;
        TTestMilking tm;
        TCursor& data = tm.cdsData;
        for (const auto& [cow, barcode] : {std::pair{5, 7654321}, std::pair{30, 1234567}, std::pair{17, 123}}) {
            data.Append();
            data.Field(u"CowId"_s).SetInteger(cow);
            data.Field(u"BarCode"_s).SetInteger(barcode);
            data.Post();
        }
        // Goes back to cow 5, the first row added, which is the row expected whenever nothing is
        // found.
        data.First();
        // Uses the main controller's own settings and not the local copy, so a change to the real
        // list's search shows here.
        TFindLogic find(data, TMainController::ListFindSettings());
        find.Open();
        find.SetChoice(1);
        find.SetKey(c.key);
        EXPECT_EQ(find.Ok(), c.cowAfterOk != 0);
        EXPECT_EQ(data.Value(u"CowId"_s).AsInteger(), c.cowAfterOk != 0 ? c.cowAfterOk : 5);
        EXPECT_EQ(port.Beeps(), c.cowAfterOk != 0 ? 0 : 1);
        find.Close();
    }
}

TEST(FindLogic, MissingKeyThenAnotherTryThenCancelReturnsToTheStart)
{
    TScriptedUserPort port;
    TSmallList list;
    TFindLogic find(list.cursor, MainWindowFind());
    find.Open();
    find.SetKey(u"12"_s);
    ASSERT_FALSE(find.Ok());
    // Cow 30 exists, but Ok is not pressed again. Close must then go back to cow 5, and the single
    // beep belongs to the failed "12".
    find.SetKey(u"30"_s);
    ASSERT_FALSE(find.Settings().incremental);
    EXPECT_EQ(list.CurrentCow(), 5) << "not incremental: typing does not move";
    // Cancel: closing without OK.
    find.Close();
    EXPECT_EQ(list.CurrentCow(), 5);
    EXPECT_EQ(port.Beeps(), 1);
}

TEST(FindLogic, OpeningSelectsTheFirstChoiceWithItsIndexAndKeyLength)
{
    TSmallList list;
    TFindSettings settings = MainWindowFind();
    settings.firstChoice = 1;
    TFindLogic find(list.cursor, settings);
    find.Open();
    EXPECT_EQ(find.Choice(), 1);
    EXPECT_EQ(find.MaxLength(), 8);
    EXPECT_EQ(list.cursor.IndexName(), u"BarCode"_s);
    EXPECT_TRUE(list.cursor.ControlsDisabled()) << "not incremental: the grid waits";
    // The index has changed but the cursor is still on the same cow: opening must not jump to the
    // first row of the new order.
    EXPECT_EQ(list.CurrentCow(), 5);
    find.Close();
    EXPECT_FALSE(list.cursor.ControlsDisabled());
    EXPECT_EQ(list.cursor.IndexName(), u"Primary"_s);
}

TEST(FindLogic, SwitchingTheChoiceEmptiesTheKeyAndSetsItsLength)
{
    TSmallList list;
    TFindLogic find(list.cursor, MainWindowFind());
    find.Open();
    EXPECT_EQ(find.MaxLength(), 4);
    find.SetKey(u"123456"_s);
    EXPECT_EQ(find.Key(), u"1234"_s) << "cut at the key length";

    find.SetChoice(1);
    EXPECT_EQ(find.Key(), QString());
    EXPECT_EQ(find.MaxLength(), 8);
    EXPECT_EQ(list.cursor.IndexName(), u"BarCode"_s);

    // Switches back as well, with a key that would fit the new length of 4, to show that the key
    // is emptied and not just cut.
    find.SetKey(u"4444"_s);
    find.SetChoice(0);
    EXPECT_EQ(find.Key(), QString());
    EXPECT_EQ(find.MaxLength(), 4);
    EXPECT_EQ(list.cursor.IndexName(), u"CowId"_s);
    find.Close();
}

TEST(FindLogic, OnlyDigitsAndControlKeysPass)
{
    // The last character is a digit by Unicode but not one of 0 to 9, so a general digit test
    // would let it through wrongly.
    struct
    {
        QChar c;
        bool accepted;
    } const cases[] = {{u'0', true},  {u'9', true},  {u'\b', true}, {u'\r', true},
                       {u'a', false}, {u'-', false}, {u' ', false}, {QChar(0x0663), false}};
    // AcceptChar is static but beeps through the user port, so the scripted port has to exist
    // before the first call.
    TScriptedUserPort port;
    int refused = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(TFindLogic::AcceptChar(c.c), c.accepted) << int(c.c.unicode());
        refused += c.accepted ? 0 : 1;
    }
    EXPECT_EQ(port.Beeps(), refused) << "every refused character beeps once";
}

TEST(FindLogic, IncrementalFollowsEveryChangeToTheNearestKey)
{
    TScriptedUserPort port;
    TSmallList list;
    TFindSettings settings = MainWindowFind();
    settings.incremental = true;
    TFindLogic find(list.cursor, settings);
    find.Open();
    EXPECT_FALSE(list.cursor.ControlsDisabled());
    struct
    {
        QString key;
        // In cow order the list is 5, 8, 17, 30, and a key goes to the first cow at or above it: 9
        // gives 17 and 18 gives 30. Beyond the end, 99 stays on the last cow. The empty key does
        // not move, so its result is the 8 of the step before.
        int cow;
    } const steps[] = {{u"1"_s, 5}, {u"9"_s, 17}, {u"18"_s, 30}, {u"99"_s, 30}, {u"8"_s, 8}, {QString(), 8}};
    for (const auto& step : steps) {
        find.SetKey(step.key);
        EXPECT_EQ(list.CurrentCow(), step.cow) << step.key.toStdString();
    }
    EXPECT_TRUE(find.Ok());
    find.Close();
    EXPECT_EQ(list.CurrentCow(), 8);
    EXPECT_EQ(list.cursor.IndexName(), u"Primary"_s);
    EXPECT_EQ(port.Beeps(), 0);
}

TEST(FindLogic, FieldModeSearchesTheFieldAndLeavesTheIndexAlone)
{
    TScriptedUserPort port;
    TSmallList list;
    TFindSettings settings = MainWindowFind();
    settings.fieldMode = true;
    TFindLogic find(list.cursor, settings);
    find.Open();
    EXPECT_EQ(list.cursor.IndexName(), u"Primary"_s);
    find.SetKey(u"12"_s);
    EXPECT_FALSE(find.Ok());
    find.SetKey(u"8"_s);
    EXPECT_TRUE(find.Ok());
    find.Close();
    EXPECT_EQ(list.CurrentCow(), 8);
    EXPECT_EQ(list.cursor.IndexName(), u"Primary"_s);
    EXPECT_EQ(port.Beeps(), 1);
}

} // namespace

namespace {

// A list ordered by a field list rather than a named index gets that order back.
TEST(FindLogic, AFieldListOrderComesBack)
{
    TScriptedUserPort port;
    TSmallList list;
    // With a field list there is no index name to remember, so Close has to restore the field
    // names instead.
    list.cursor.SetIndexFieldNames(u"LastId"_s);
    TFindLogic find(list.cursor, MainWindowFind());
    find.Open();
    find.SetKey(u"8"_s);
    ASSERT_TRUE(find.Ok());
    find.Close();
    EXPECT_EQ(list.cursor.IndexName(), QString());
    EXPECT_EQ(list.cursor.IndexFieldNames(), u"LastId"_s);
    EXPECT_EQ(list.Order(), (QList<int>{30, 5, 17, 8}));
    EXPECT_EQ(list.CurrentCow(), 8);
}

} // namespace
