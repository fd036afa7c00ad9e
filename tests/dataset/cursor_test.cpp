// Cursors: index order, unique keys, searches, ranges, several cursors on one table's rows, clone
// cursors, master-detail, display updates, bookmarks.
#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "support/qt_print.h"
#include "test_tables.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The list with rows 1..6 (LastId) entered in this order; Code1 falls from the first row on, with
// empty values in between.
std::shared_ptr<TTable> ListWithCodes(TCursor& c)
{
    auto list = c.TablePtr();
    const TValue none;
    const std::vector<std::tuple<qint64, qint64, TValue, TValue>> rows = {
        // LastId, CowId, Code1, Code2
        {1, 40, Int(5), Int(1)}, {2, 30, none, Int(1)}, {3, 20, Int(3), none},
        {4, 10, Int(3), Int(1)}, {5, 30, none, none},   {6, 5, Int(1), Int(2)},
    };
    for (const auto& [lastId, cowId, code1, code2] : rows)
        AddRow(c, {{u"LastId"_s, Int(lastId)}, {u"CowId"_s, Int(cowId)}, {u"Code1"_s, code1}, {u"Code2"_s, code2}});
    return list;
}

class CountingObserver : public TCursorObserver
{
public:
    void ViewAboutToReset() override { ++aboutToReset; }
    void ViewReset() override { ++resets; }
    void RowInserted(int rank) override { inserted.push_back(rank); }
    void RowRemoved(int rank) override { removed.push_back(rank); }
    void RowChanged(int rank) override { changed.push_back(rank); }
    void PositionChanged() override { ++moves; }
    int aboutToReset = 0;
    int resets = 0;
    int moves = 0;
    std::vector<int> inserted;
    std::vector<int> removed;
    std::vector<int> changed;
};

} // namespace

TEST(Cursor, IndexOrderPutsEmptyValuesFirstAndKeepsEntryOrderForEqualKeys)
{
    TCursor c(MakeMilkingList());
    ListWithCodes(c);
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{1, 2, 3, 4, 5, 6})); // no index: entry order
    c.SetIndexFieldNames(u"Code1"_s);
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{2, 5, 6, 3, 4, 1}));
    c.SetIndexFieldNames(u"Code1"_s, u"Code1"_s); // descending: empty values last
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{1, 3, 4, 6, 2, 5}));
    c.SetIndexFieldNames(u"code2;CODE1"_s);
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{5, 3, 2, 4, 1, 6}));
    EXPECT_EQ(c.IndexFieldNames(), u"code2;CODE1"_s);
    c.SetIndexName(u"cowid"_s);
    EXPECT_EQ(c.IndexName(), u"CowId"_s);
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{5, 10, 20, 30, 30, 40}));
    EXPECT_THROW(c.SetIndexName(u"Nothing"_s), EDatabaseError);

    // An edit moves the row to its new place and the cursor goes with it.
    c.FindKey({Int(20)});
    c.Edit();
    c.Field(u"CowId"_s).SetInteger(35);
    c.Post();
    EXPECT_EQ(c.Value(u"LastId"_s), Int(3));
    EXPECT_EQ(c.RecNo(), 5);
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{5, 10, 30, 30, 35, 40}));
}

TEST(Cursor, UniqueIndexRefusesADuplicateKeyAtPost)
{
    TCursor c(MakeMilkingList());
    ListWithCodes(c);
    c.Append();
    c.Field(u"LastId"_s).SetInteger(2);
    c.Field(u"CowId"_s).SetInteger(30); // LastId;MilkingUnit;Position;CowId = 2;-;-;30 exists
    try {
        c.Post();
        FAIL() << "duplicate posted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  u"Det finns redan en rad med samma värden i LastId;MilkingUnit;Position;CowId (index 'Primary')."_s);
    }
    EXPECT_EQ(c.State(), TDataSetState::Insert);
    c.Field(u"Position"_s).SetInteger(1);
    c.Post();
    EXPECT_EQ(c.Table().RecordCount(), 7);

    c.Locate(u"LastId"_s, {Int(1)});
    c.Edit();
    c.Field(u"Code1"_s).SetInteger(9); // the row keeps its own key
    c.Post();
    c.Edit();
    c.Field(u"LastId"_s).SetInteger(4);
    c.Field(u"CowId"_s).SetInteger(10);
    EXPECT_THROW(c.Post(), EDatabaseError);
    c.Cancel();
    EXPECT_EQ(c.Value(u"LastId"_s), Int(1));
}

TEST(Cursor, FindKeyFindNearestAndLocate)
{
    TCursor c(MakeMilkingList());
    ListWithCodes(c);
    EXPECT_THROW(c.FindKey({Int(5)}), EDatabaseError); // no index
    c.SetIndexName(u"CowId"_s);
    c.First();
    EXPECT_TRUE(c.FindKey({Int(30)}));
    EXPECT_EQ(c.Value(u"LastId"_s), Int(2)); // the first of equal keys
    EXPECT_FALSE(c.FindKey({Int(31)}));
    EXPECT_EQ(c.Value(u"LastId"_s), Int(2)); // not moved
    c.FindNearest({Int(31)});
    EXPECT_EQ(c.Value(u"CowId"_s), Int(40));
    EXPECT_FALSE(c.Eof());
    c.FindNearest({Int(50)});
    EXPECT_EQ(c.Value(u"CowId"_s), Int(40));
    EXPECT_TRUE(c.Eof());
    EXPECT_TRUE(c.FindKey({Num(10.0)})); // converted to the field's type

    // Locate on fields that are not the index: the first match in the cursor's own order.
    EXPECT_TRUE(c.Locate(u"Code2;Code1"_s, {Int(1), TValue()}));
    EXPECT_EQ(c.Value(u"LastId"_s), Int(2));
    EXPECT_FALSE(c.Locate(u"Code2;Code1"_s, {Int(2), Int(5)}));
    EXPECT_EQ(c.Value(u"LastId"_s), Int(2));
    c.SetIndexFieldNames(u"CowId"_s, u"CowId"_s);
    EXPECT_TRUE(c.Locate(u"Code2"_s, {Int(1)}));
    EXPECT_EQ(c.Value(u"LastId"_s), Int(1)); // CowId 40 comes first in descending order
    // Only rows the cursor shows are found.
    c.SetFilter(u"CowId < 35"_s);
    c.SetFiltered(true);
    EXPECT_TRUE(c.Locate(u"Code2"_s, {Int(1)}));
    EXPECT_EQ(c.Value(u"LastId"_s), Int(2));
    EXPECT_FALSE(c.Locate(u"CowId"_s, {Int(40)}));

    // Texts: exact, case-insensitive, partial.
    TCursor t(c.TablePtr());
    t.First();
    t.Edit();
    t.Field(u"Notes"_s).SetString(u"Kalvade nyss"_s);
    t.Post();
    EXPECT_FALSE(t.Locate(u"Notes"_s, {Txt(u"kalvade nyss"_s)}));
    EXPECT_TRUE(t.Locate(u"Notes"_s, {Txt(u"kalvade nyss"_s)}, {true, false}));
    EXPECT_TRUE(t.Locate(u"Notes"_s, {Txt(u"Kalv"_s)}, {false, true}));
    EXPECT_FALSE(t.Locate(u"Notes"_s, {Txt(u"Kalv"_s)}));
}

TEST(Cursor, RangeShowsASpanOfTheLeadingIndexFields)
{
    TCursor c(MakeMilkingList());
    ListWithCodes(c);
    EXPECT_THROW(c.SetRange({Int(1)}, {Int(2)}), EDatabaseError); // no index
    c.SetIndexFieldNames(u"Code1;CowId"_s);
    c.SetRange({Int(2)}, {Int(3)});
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{4, 3}));
    c.SetRange({Int(3), Int(15)}, {Int(5)});
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{3, 1}));
    c.SetRange({TValue()}, {TValue()}); // empty values are a key like any other
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{2, 5}));
    c.CancelRange();
    EXPECT_EQ(c.RecordCount(), 6);
}

TEST(Cursor, RowsChangedThroughOneCursorAreSeenByAll)
{
    auto list = MakeMilkingList();
    TCursor a(list);
    ListWithCodes(a);
    TCursor b(list);
    b.SetIndexName(u"CowId"_s);
    a.Locate(u"LastId"_s, {Int(3)});
    b.Locate(u"LastId"_s, {Int(3)});
    b.Edit();
    b.Field(u"Notes"_s).SetString(u"ändrad"_s);
    b.Post();
    EXPECT_EQ(a.Value(u"Notes"_s), Txt(u"ändrad"_s));
    EXPECT_EQ(a.Value(u"LastId"_s), Int(3));

    // A row deleted elsewhere: the cursor that stood on it moves to the following row.
    b.Delete();
    EXPECT_EQ(a.Value(u"LastId"_s), Int(4));
    EXPECT_EQ(b.Value(u"CowId"_s), Int(30)); // b follows its own order
    EXPECT_EQ(a.RecordCount(), 5);
    AddRow(b, {{u"LastId"_s, Int(7)}, {u"CowId"_s, Int(1)}});
    EXPECT_EQ(a.RecordCount(), 6);
    EXPECT_EQ(a.Value(u"LastId"_s), Int(4));
    EXPECT_EQ(b.RecNo(), 1);

    // An edit open in one cursor keeps its own assignments; other fields show what others posted.
    a.Edit();
    a.Field(u"Code1"_s).SetInteger(8);
    TCursor other(list);
    other.Locate(u"LastId"_s, {Int(4)});
    other.Edit();
    other.Field(u"Code1"_s).SetInteger(9);
    other.Field(u"Code2"_s).SetInteger(9);
    other.Post();
    EXPECT_EQ(a.Value(u"Code2"_s), Int(9));
    a.Post();
    EXPECT_EQ(other.Value(u"Code1"_s), Int(8));
    EXPECT_EQ(other.Value(u"Code2"_s), Int(9));

    // The deleting loop of the desktop database model.
    for (a.First(); !a.Eof();) {
        if (a.Value(u"CowId"_s).AsInteger() >= 30)
            a.Delete();
        else
            a.Next();
    }
    EXPECT_EQ(Column(a, u"CowId"_s), (std::vector<qint64>{10, 5, 1}));
    EXPECT_EQ(Column(b, u"CowId"_s), (std::vector<qint64>{1, 5, 10}));
}

TEST(Cursor, CloneCursorWithAndWithoutReset)
{
    TCursor source(MakeMilkingList());
    ListWithCodes(source);
    source.SetIndexName(u"CowId"_s);
    source.SetFilter(u"Code2 <> NULL"_s);
    source.SetFiltered(true);
    source.SetRange({Int(10)}, {Int(40)});
    source.Last();

    TCursor same;
    same.CloneCursor(source, false);
    EXPECT_EQ(same.IndexName(), u"CowId"_s);
    EXPECT_TRUE(same.Filtered());
    EXPECT_EQ(same.Value(u"LastId"_s), Int(1)); // starts on the source's row
    EXPECT_EQ(Column(same, u"LastId"_s), (std::vector<qint64>{4, 2, 1}));
    same.SetFilter(u"Code2 = 1"_s);
    same.SetIndexFieldNames(u"LastId"_s);
    same.CancelRange();
    EXPECT_EQ(Column(same, u"LastId"_s), (std::vector<qint64>{1, 2, 4}));
    EXPECT_EQ(Column(source, u"LastId"_s), (std::vector<qint64>{4, 2, 1})); // untouched

    TCursor fresh;
    fresh.CloneCursor(source, true);
    EXPECT_FALSE(fresh.Filtered());
    EXPECT_FALSE(fresh.HasRange());
    EXPECT_EQ(fresh.IndexName(), QString());
    EXPECT_EQ(Column(fresh, u"LastId"_s), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
    source.SetFiltered(false);
    EXPECT_EQ(fresh.RecordCount(), 6);

    // Rows posted through a clone are rows of the same table.
    AddRow(fresh, {{u"LastId"_s, Int(7)}, {u"CowId"_s, Int(15)}, {u"Code2"_s, Int(1)}});
    EXPECT_EQ(Column(same, u"LastId"_s), (std::vector<qint64>{1, 2, 4, 7}));
}

TEST(Cursor, DetailFollowsTheMasterRow)
{
    auto listTable = MakeMilkingList();
    TCursor list(listTable);
    for (qint64 cow : {7, 3, 9})
        AddRow(list, {{u"LastId"_s, Int(cow)}, {u"CowId"_s, Int(cow)}});
    auto milkingTable = MakeMilkings();
    TCursor milkings(milkingTable);
    for (qint64 cow : {3, 7, 3, 9, 3, 8})
        AddRow(milkings, {{u"CowId"_s, Int(cow)}, {u"Yield"_s, Num(cow + milkings.Table().RecordCount() / 10.0)}});

    list.SetIndexName(u"CowId"_s);
    TCursor detail(milkingTable);
    EXPECT_THROW(detail.SetMasterSource(&list, u"CowId"_s), EDatabaseError); // no index yet
    detail.SetIndexName(u"CowId"_s);
    detail.SetMasterSource(&list, u"CowId"_s);
    list.First();
    EXPECT_EQ(detail.RecordCount(), 3);
    EXPECT_EQ(Column(detail, u"CowId"_s), (std::vector<qint64>{3, 3, 3}));
    list.Next();
    EXPECT_EQ(Column(detail, u"CowId"_s), (std::vector<qint64>{7}));

    // A new detail row takes the master's key.
    detail.Append();
    EXPECT_EQ(detail.Value(u"CowId"_s), Int(7));
    detail.Field(u"Yield"_s).SetFloat(11);
    detail.Post();
    EXPECT_EQ(detail.RecordCount(), 2);

    // The master's key posted through another cursor: the detail follows.
    TCursor edit(listTable);
    edit.Locate(u"CowId"_s, {Int(7)});
    edit.Edit();
    edit.Field(u"CowId"_s).SetInteger(8);
    edit.Post();
    EXPECT_EQ(list.Value(u"CowId"_s), Int(8));
    EXPECT_EQ(Column(detail, u"CowId"_s), (std::vector<qint64>{8}));

    // Display updates off on the master: the detail waits until they come on again.
    list.DisableControls();
    list.Last();
    EXPECT_EQ(Column(detail, u"CowId"_s), (std::vector<qint64>{8}));
    list.EnableControls();
    EXPECT_EQ(Column(detail, u"CowId"_s), (std::vector<qint64>{9}));

    // A master without rows leaves the detail empty.
    list.SetFilter(u"CowId > 100"_s);
    list.SetFiltered(true);
    EXPECT_EQ(detail.RecordCount(), 0);
    detail.ClearMasterSource();
    EXPECT_EQ(detail.RecordCount(), 7);
}

TEST(Cursor, DisplayUpdatesOffTellObserversOnce)
{
    TCursor c(MakeMilkingList());
    CountingObserver seen;
    c.AddObserver(&seen);
    AddRow(c, {{u"LastId"_s, Int(1)}, {u"CowId"_s, Int(1)}});
    EXPECT_EQ(seen.inserted, (std::vector<int>{0}));
    c.DisableControls();
    c.DisableControls();
    for (int i = 2; i <= 5; ++i)
        AddRow(c, {{u"LastId"_s, Int(i)}, {u"CowId"_s, Int(i)}});
    c.SetIndexFieldNames(u"CowId"_s, u"CowId"_s);
    c.EnableControls();
    EXPECT_EQ(seen.resets, 0); // still off: the calls nest
    c.EnableControls();
    EXPECT_EQ(seen.aboutToReset, 1);
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(seen.inserted.size(), 1u);
    c.DisableControls();
    c.EnableControls(); // nothing happened: nothing to tell
    EXPECT_EQ(seen.resets, 1);

    // Changes made elsewhere arrive with the ranks of this cursor's order.
    TCursor other(c.TablePtr());
    AddRow(other, {{u"LastId"_s, Int(6)}, {u"CowId"_s, Int(3)}});
    EXPECT_EQ(seen.inserted.back(), 3); // 5, 4, 3, the new 3 after the older one, 2, 1
    other.Locate(u"LastId"_s, {Int(1)});
    other.Edit();
    other.Field(u"Notes"_s).SetString(u"x"_s);
    other.Post();
    EXPECT_EQ(seen.changed, (std::vector<int>{5}));
    other.Delete();
    EXPECT_EQ(seen.removed, (std::vector<int>{5}));
    c.RemoveObserver(&seen);
}

TEST(Cursor, BookmarksRecordNumbersAndMoves)
{
    TCursor c(MakeMilkingList());
    ListWithCodes(c);
    c.SetIndexName(u"CowId"_s);
    c.SetRecNo(3);
    EXPECT_EQ(c.Value(u"CowId"_s), Int(20));
    const TCursor::TBookmark mark = c.Bookmark();
    c.First();
    EXPECT_TRUE(c.Bof());
    c.Prior();
    EXPECT_TRUE(c.Bof());
    EXPECT_EQ(c.MoveBy(4), 4);
    EXPECT_EQ(c.RecNo(), 5);
    EXPECT_EQ(c.MoveBy(10), 1);
    EXPECT_TRUE(c.Eof());
    EXPECT_TRUE(c.GotoBookmark(mark));
    EXPECT_EQ(c.Value(u"CowId"_s), Int(20));
    c.Delete();
    EXPECT_FALSE(c.BookmarkValid(mark));
    EXPECT_FALSE(c.GotoBookmark(mark));
    c.SetFilter(u"CowId > 25"_s);
    c.SetFiltered(true);
    EXPECT_EQ(c.RecNo(), 1); // a new filter starts at the first row
    EXPECT_FALSE(c.BookmarkValid(c.BookmarkAt(-1)));
}

TEST(Cursor, EmptyTableEndsEditsOnEveryCursor)
{
    auto list = MakeMilkingList();
    TCursor a(list);
    ListWithCodes(a);
    TCursor b(list);
    b.Append();
    b.Field(u"CowId"_s).SetInteger(1);
    a.Last();
    list->EmptyTable();
    EXPECT_EQ(b.State(), TDataSetState::Browse);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.Eof());
    EXPECT_THROW(a.Delete(), EDatabaseError);
    b.Post(); // nothing open any more
    EXPECT_EQ(list->RecordCount(), 0);
}

// Many random inserts, edits and deletes: every cursor's maintained order stays the one sorting
// the rows from scratch gives, also when the sorted blocks split and empty.
TEST(Cursor, OrdersStayConsistentUnderManyRandomChanges)
{
    auto t = std::make_shared<TTable>(u"t"_s);
    t->AddField(u"A"_s, TFieldType::Integer);
    t->AddField(u"B"_s, TFieldType::Text, 10);
    t->AddIndex({u"AB"_s, u"A;B"_s, u"B"_s, false, false});
    TCursor byA(t);
    byA.SetIndexName(u"AB"_s);
    TCursor filtered(t);
    filtered.SetIndexFieldNames(u"B"_s);
    filtered.SetFilter(u"A < 50"_s);
    filtered.SetFiltered(true);
    TCursor work(t);
    std::mt19937 random(12345);
    auto someValue = [&]() { return random() % 10 == 0 ? TValue() : Int(random() % 100); };
    struct TEntry
    {
        TCursor::TBookmark mark;
        TValue a;
        QString b;
    };
    for (int step = 0; step < 6000; ++step) {
        const unsigned what = random() % 10;
        if (what < 6 || t->RecordCount() < 10) {
            work.Append();
            work.Field(u"A"_s).SetValue(someValue());
            work.Field(u"B"_s).SetString(QString::number(random() % 1000));
            work.Post();
        } else {
            work.SetRecNo(static_cast<int>(random() % static_cast<unsigned>(t->RecordCount())) + 1);
            if (what < 8) {
                work.Edit();
                work.Field(u"A"_s).SetValue(someValue());
                work.Post();
            } else {
                work.Delete();
            }
        }
        if (step % 1500 != 1499)
            continue;
        // Entry order from a cursor without index, then sorted here.
        TCursor all(t);
        std::vector<TEntry> entries;
        for (all.First(); !all.Eof(); all.Next())
            entries.push_back({all.Bookmark(), all.Value(u"A"_s), all.Value(u"B"_s).AsText()});
        std::vector<TEntry> byAB = entries;
        std::stable_sort(byAB.begin(), byAB.end(), [](const TEntry& x, const TEntry& y) {
            const int c = TValue::Compare(x.a, y.a);
            return c != 0 ? c < 0 : x.b > y.b; // B descending
        });
        std::vector<TEntry> small;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(small),
                     [](const TEntry& e) { return !e.a.IsNull() && e.a.Raw() < 50; });
        std::stable_sort(small.begin(), small.end(), [](const TEntry& x, const TEntry& y) { return x.b < y.b; });
        for (const auto& [cursor, expectedEntries] :
             {std::pair<TCursor*, std::vector<TEntry>*>{&byA, &byAB}, {&filtered, &small}}) {
            std::vector<TCursor::TBookmark> expected, actual;
            for (const TEntry& e : *expectedEntries)
                expected.push_back(e.mark);
            for (int r = 0; r < cursor->RecordCount(); ++r) // read by rank, as maintained
                actual.push_back(cursor->BookmarkAt(r));
            ASSERT_EQ(actual, expected) << "step " << step;
        }
    }
    EXPECT_GT(t->RecordCount(), 1500);
}

TEST(RowBatch, HandsItsRowsToTheTableInOrderAndChecksUniqueIndexes)
{
    auto table = MakeMilkingList();
    TCursor c(table);
    const int cowId = table->FindField(u"CowId"_s);
    const int lastId = table->FindField(u"LastId"_s);
    TRowBatch batch(static_cast<std::size_t>(table->FieldCount()));
    for (qint64 id : {30, 10, 20, 40}) {
        TValue* row = batch.Append();
        row[cowId] = Int(id);
        row[lastId] = Int(id / 10);
    }
    batch.RemoveLast();
    batch.Compact([](std::size_t i) { return i != 1; }); // the row of cow 10 leaves
    ASSERT_EQ(batch.Size(), 2u);
    table->ReplaceRows(std::move(batch));
    EXPECT_EQ(batch.Size(), 0u);
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{30, 20}));
    c.SetIndexFieldNames(u"CowId"_s);
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{20, 30}));

    // A batch of another width is refused and leaves the rows there.
    TRowBatch narrow(2);
    narrow.Append();
    EXPECT_THROW(table->ReplaceRows(std::move(narrow)), EDatabaseError);
    EXPECT_EQ(table->RecordCount(), 2);

    // Two rows with the same key of a unique index: the table is left empty.
    TRowBatch twice(static_cast<std::size_t>(table->FieldCount()));
    for (int i = 0; i < 2; ++i) {
        TValue* row = twice.Append();
        row[cowId] = Int(7);
        row[lastId] = Int(1);
    }
    EXPECT_THROW(table->ReplaceRows(std::move(twice)), EDatabaseError);
    EXPECT_EQ(table->RecordCount(), 0);
}

// A view that posts the open row whenever its current row goes (as Qt's views submit) must not
// post the new row a second time while the cursor posts or cancels it.
TEST(Cursor, AnObserverPostingWhileTheNewRowEndsPostsNothingTwice)
{
    class TSubmittingObserver : public TCursorObserver
    {
    public:
        explicit TSubmittingObserver(TCursor& cursor)
            : m_cursor(cursor)
        {}
        void PendingRowAboutToEnd() override
        {
            ++calls;
            m_cursor.CheckBrowseMode();
        }
        int calls = 0;

    private:
        TCursor& m_cursor;
    };
    auto table = MakeMilkingList();
    TCursor cursor(table);
    TSubmittingObserver observer(cursor);
    cursor.AddObserver(&observer);
    cursor.Append();
    cursor.Field(u"LastId"_s).SetInteger(1);
    cursor.Field(u"CowId"_s).SetInteger(55);
    cursor.Post();
    EXPECT_EQ(cursor.RecordCount(), 1);
    cursor.Append();
    cursor.Field(u"LastId"_s).SetInteger(2);
    cursor.Field(u"CowId"_s).SetInteger(56);
    cursor.Cancel();
    EXPECT_EQ(cursor.RecordCount(), 1);
    EXPECT_EQ(observer.calls, 2);
    cursor.RemoveObserver(&observer);
}
