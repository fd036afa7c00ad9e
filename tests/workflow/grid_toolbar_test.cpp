#include "dataset/cursor.h"
#include "dataset/table.h"
#include "foundation/globals.h"
#include "foundation/user_port.h"
#include "support/barcodes.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "workflow/list_cell_hint.h"
#include "workflow/main_controller.h"
#include "workflow/plain_main_view.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The list's only row.
struct TListRow
{
    bool lastId;
    int milkings; // 0: empty
    bool barcode;
    bool yield; // with a yield and without a barcode the row waits for its vial
};

// Buttons besides "Sök" and "Sortera", which are always enabled.
struct TButtons
{
    bool addRow;
    bool deleteRow;
    bool tankSample;
    bool importKk;
    bool highlight;
    bool readBarcodes;
    bool eraseBarcode;
};

// One combination of mode, view and row with the buttons it should give. "ordinary" is false for a
// test without analysis, and "details" is the flag passed to ToolbarState.
struct TCase
{
    const char* name;
    bool ordinary;
    bool details;
    TListRow row;
    TButtons expected;
};

struct TControllerFixture
{
    // The controller is constructed from globals and view, so they are declared before it and
    // outlive it.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    TPlainMainView view;
    TMainController controller{globals, view, false};

    // Adds the row and makes it current. Fields whose flag is off are not written, so they keep
    // what Append gave them, except LastId, which is emptied explicitly.
    void SetRow(const TListRow& row)
    {
        TCursor& data = controller.TestMilking().cdsData;
        data.Append();
        data.Field(u"CowId"_s).SetInteger(123);
        if (!row.lastId)
            data.Field(u"LastId"_s).ForceValue(TValue());
        if (row.milkings > 0)
            data.Field(u"Milkings"_s).SetInteger(row.milkings);
        if (row.barcode)
            data.Field(u"BarCode"_s).SetInteger(12345678);
        if (row.yield)
            data.Field(u"AverageYield"_s).SetFloat(25.0);
        data.Post();
        data.First();
        // The view of waiting rows is a cursor with its own position, so it has to be moved to its
        // first row separately from the list.
        controller.TestMilking().PendingBarcodeView.First();
    }
};

} // namespace

TEST(ToolbarState, FollowsTheDetailsViewTheKindOfTestAndTheCurrentRow)
{
    const TListRow plain{true, 0, false, false};
    const TListRow waiting{true, 1, false, true};
    const TListRow read{true, 1, true, true};
    // Without a LastId but with three milkings: the combination for which deleting stays enabled
    // even in the details view.
    const TListRow vialOfThree{false, 3, true, true};
    // "waiting" and "read" differ only in the barcode, which swaps reading for erasing. Without
    // analysis both barcode buttons go off although the row has a barcode. A row lacking LastId
    // with a single vial cannot be deleted, while one with three vials can, in the details view.
    const TCase cases[] = {
        {"ordinary, list shown", true, false, plain, {true, true, true, true, true, false, false}},
        {"a row waiting for its vial", true, false, waiting, {true, true, true, true, true, true, false}},
        {"a row with its vial read", true, false, read, {true, true, true, true, true, false, true}},
        {"without analysis: no tank samples, no barcodes",
         false,
         false,
         read,
         {true, true, false, true, true, false, false}},
        {"details view", true, true, waiting, {false, false, false, false, false, false, false}},
        {"details view on a cow with several vials",
         true,
         true,
         vialOfThree,
         {false, true, false, false, false, false, false}},
        {"a row without LastId, one vial",
         true,
         false,
         {false, 1, false, false},
         {true, false, true, true, true, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TControllerFixture f;
        // Mode 0 is the ordinary test and 1 the one without analysis; it is set before the toolbar
        // state is asked for.
        f.view.Header().testMilkingMode = c.ordinary ? 0 : 1;
        f.SetRow(c.row);
        const TToolbarState toolbar = f.controller.ToolbarState(c.details);
        // Finding and sorting are expected in each case, the details view included, so they are
        // not part of the table.
        EXPECT_TRUE(toolbar.find);
        EXPECT_TRUE(toolbar.sort);
        EXPECT_EQ(toolbar.addRow, c.expected.addRow);
        EXPECT_EQ(toolbar.deleteRow, c.expected.deleteRow);
        EXPECT_EQ(toolbar.tankSample, c.expected.tankSample);
        EXPECT_EQ(toolbar.importKk, c.expected.importKk);
        EXPECT_EQ(toolbar.highlightEditColumns, c.expected.highlight);
        EXPECT_EQ(toolbar.readBarcodes, c.expected.readBarcodes);
        EXPECT_EQ(toolbar.eraseBarcode, c.expected.eraseBarcode);
    }
}

// Going back to step 0 empties the list: "Läs streckkoder" is not left enabled with nothing to
// read, and a new build shows the toolbar for the list it built.
TEST(ToolbarState, FollowsTheListWhenTheStepChanges)
{
    TControllerFixture f;
    f.globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
    f.controller.FormCreate();
    f.controller.FormActivate(TGlobals::GetProductVersion());
    f.view.Header().testMilkingMode = 0;
    f.SetRow({true, 1, false, true});       // waits for its vial
    f.controller.StepCounter().SetState(5); // as resumed
    f.controller.RefreshToolbar();
    ASSERT_TRUE(f.view.Toolbar().readBarcodes);
    f.port.Expect(u"Vill du avbryta och starta om från början?"_s, TMsgDlgType::Confirmation,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    f.controller.StepCounter().Back();
    ASSERT_EQ(f.controller.StepCounter().State(), 0);
    EXPECT_TRUE(f.controller.TestMilking().PendingBarcodeView.IsEmpty());
    EXPECT_FALSE(f.view.Toolbar().readBarcodes);
    EXPECT_FALSE(f.view.Toolbar().eraseBarcode);
    EXPECT_FALSE(f.view.Toolbar().deleteRow);
    EXPECT_EQ(f.port.PendingExpectations(), 0);
}

// The hint of a cell comes from the row under the mouse; the yield's formula only while the
// setting asks for it.
TEST(ListCellHint, ByColumnFromTheRow)
{
    TControllerFixture f;
    TCursor& data = f.controller.TestMilking().cdsData;
    data.Append();
    data.Field(u"CowId"_s).SetInteger(123);
    data.Field(u"Notes"_s).SetString(u"+ Saknar sindatum"_s);
    data.Field(u"Info"_s).SetString(u"(12,3+10,1)/(10,5+11,2)*24=24,8"_s);
    data.Post();
    // The record is taken after Post, so it holds the finished row; the hint is computed from it
    // and not from the cursor.
    const TRecord record = data.Record();
    struct THintCase
    {
        const char* field;
        bool showFormula;
        QString hint;
    };
    // The hint of "CowId" is the row's "Notes" and that of "AverageYield" its "Info", the latter
    // only with the flag on. Three other columns give fixed texts whatever the row holds, and
    // "Yield" and "Notes" themselves give none.
    const THintCase cases[] = {
        {"CowId", true, u"+ Saknar sindatum"_s},
        {"AverageYield", true, u"(12,3+10,1)/(10,5+11,2)*24=24,8"_s},
        {"AverageYield", false, QString()},
        {"MilkingStatus", false, u"Antal ofullständiga mjölkningar de senaste 4 dagarna"_s},
        {"Milkings", false, u"Antal mjölkningar med prov"_s},
        {"Code1Date", false, u"Datum för diversekod 1"_s},
        {"Yield", true, QString()},
        {"Notes", true, QString()},
    };
    for (const THintCase& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ListCellHint(QString::fromLatin1(c.field), record, c.showFormula), c.hint);
    }
}

// The one rule of which reader takes a scanner's key, for the window and the session alike: the
// rack reader while the racks are shown, the grid's reader while the list is shown and its hidden
// box has the focus, and after the last code its Enter or Tab wherever the focus went.
TEST(ScannerKeyTyped, TheShownPanelAndTheFocusChooseTheReader)
{
    TControllerFixture f;
    f.controller.ScannerClock().SetManual(true);
    f.SetRow({true, 1, false, true}); // waits for its vial
    ASSERT_TRUE(f.controller.GridScan().Start());
    struct TKeyCase
    {
        const char* name;
        TWorkPanel panel;
        bool boxFocused;
        bool taken;
    };
    const TKeyCase cases[] = {
        {"no panel", TWorkPanel::None, true, false},
        {"the racks, not reading", TWorkPanel::Scan, false, false},
        {"the list, another control focused", TWorkPanel::Grid, false, false},
        {"the list, the barcode box focused", TWorkPanel::Grid, true, true},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.controller.ScannerKeyTyped(c.panel, c.boxFocused, TScannerKey::Char(u'1')), c.taken);
    }
    // The digit the grid's reader took is no code once the pause is over.
    f.port.Expect(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    f.controller.ScannerClock().Advance(TScannerKeys::kPauseMsecs);
    f.controller.ScannerPaused();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    for (QChar digit : Ean8(2000001))
        ASSERT_TRUE(f.controller.ScannerKeyTyped(TWorkPanel::Grid, true, TScannerKey::Char(digit)));
    EXPECT_FALSE(f.controller.GridScan().Reading()) << "the only waiting row has its vial";
    EXPECT_EQ(f.controller.TestMilking().cdsData.Value(u"BarCode"_s).AsInteger(), 2000001);
    EXPECT_TRUE(f.controller.ScannerKeyTyped(TWorkPanel::Grid, false, TScannerKey::Enter()))
        << "the Enter that ends the last code";
    f.controller.ScannerClock().Advance(TScannerKeys::kPauseMsecs);
    EXPECT_FALSE(f.controller.ScannerKeyTyped(TWorkPanel::Grid, false, TScannerKey::Enter())) << "after a pause";
    EXPECT_FALSE(f.controller.ScannerKeyTyped(TWorkPanel::Grid, true, TScannerKey::Char(u'1')));
}
