/*
 * Checks the logic behind a sort dialog: it matches a cursor's current index to a choice, reorders
 * the cursor as soon as a choice is set, and keeps or undoes that on closing. The tests call Open,
 * SetChoice and Close in that order, because Close(false) goes back to the state found at Open.
 */
#include "find_sort_fixture.h"
#include "workflow/sort_logic.h"

#include <gtest/gtest.h>

namespace {

TSortLogic MainWindowSort(TCursor& cursor)
{
    return TSortLogic(cursor, {u"Standard"_s, u"Löpnummer"_s}, {u"Primary"_s, u"CowId"_s});
}

TEST(SortLogic, OpeningSelectsTheChoiceOfTheCurrentIndex)
{
    struct
    {
        QString index;
        // "cowid" still gives choice 1 although the list says "CowId", so case is ignored;
        // "BarCode" is not offered and gives -1, as does a null name.
        int choice;
    } const cases[] = {{u"Primary"_s, 0}, {u"cowid"_s, 1}, {u"BarCode"_s, -1}, {QString(), -1}};
    for (const auto& c : cases) {
        TSmallList list;
        list.cursor.SetIndexName(c.index);
        TSortLogic sort = MainWindowSort(list.cursor);
        sort.Open();
        EXPECT_EQ(sort.Choice(), c.choice) << c.index.toStdString();
    }
}

TEST(SortLogic, AChoiceReordersAtOnceCancelRestoresOkKeeps)
{
    struct
    {
        bool accepted;
        QString indexAfter;
        QList<int> orderAfter;
    } const cases[] = {{false, u"Primary"_s, {30, 5, 17, 8}}, {true, u"CowId"_s, {5, 8, 17, 30}}};
    for (const auto& c : cases) {
        TSmallList list;
        TSortLogic sort = MainWindowSort(list.cursor);
        sort.Open();
        sort.SetChoice(1);
        EXPECT_EQ(list.Order(), (QList<int>{5, 8, 17, 30})) << "the grid shows the new order behind the dialog";
        list.cursor.Last(); // the user may have moved meanwhile
        sort.Close(c.accepted);
        EXPECT_EQ(list.cursor.IndexName(), c.indexAfter);
        EXPECT_EQ(list.Order(), c.orderAfter);
        EXPECT_EQ(list.CurrentCow(), 5) << "the position comes back";
    }
}

} // namespace

namespace {

TEST(SortLogic, CancelPutsAFieldListOrderBack)
{
    TSmallList list;
    list.cursor.SetIndexFieldNames(u"BarCode"_s);
    TSortLogic sort = MainWindowSort(list.cursor);
    sort.Open();
    EXPECT_EQ(sort.Choice(), -1);
    sort.SetChoice(1);
    sort.Close(false);
    // The order 30, 5, 17, 8 is also that of Primary, so this check is what proves that the field
    // list itself returned.
    EXPECT_EQ(list.cursor.IndexFieldNames(), u"BarCode"_s);
    EXPECT_EQ(list.Order(), (QList<int>{30, 5, 17, 8}));
}

} // namespace
