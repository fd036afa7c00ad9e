// Test milkings walked in the real main window, offscreen, with the demo link program as the
// management system: from the header through the racks to the list of step 5. The steps' dialogs
// are the widget-free start actions, whichever windows the main window opens by default.

#include "dataset/cursor.h"
#include "dataset/table_model.h"
#include "foundation/globals.h"
#include "gui/main_form.h"
#include "gui/rack_view.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "support/barcodes.h"
#include "support/grid_column.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "widget_helpers.h"
#include "workflow/event_data_import.h"
#include "workflow/main_controller.h"
#include "workflow/milking_wizard.h"
#include "workflow/service_starts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

const QString kDateQuestion = S("Provmjölkningsdatum ska lämnas blankt eller sättas\rtill datumet när "
                                "provmjölkningen avslutades!\r\rVill du fortsätta?");

// A data folder whose management system is the demo link program, with the header of a test
// milking of 2024-03-15 stored as the window left it.
class MainFormWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.InstallDemoLink(S(DRAVIK_DEMO_LINK_PATH)));
        ASSERT_TRUE(m_globals.Create());
        m_globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        TIniFile ini(m_globals.SettingsFileName());
        ini.WriteInteger(S("Managementsystem"), S("Id"), 1);
        ini.WriteInteger(S("Managementsystem"), S("Method"), 0);
    }

    void StoreHeader(bool ordinary, bool after)
    {
        m_globals.ForNr = 5;
        m_globals.BesNr = 123456;
        m_globals.TestMilkingMode = ordinary ? 0 : 1;
        m_globals.ScanOrder = after ? 1 : 0;
        m_globals.TestDate = QDate(2024, 3, 15);
        ASSERT_TRUE(m_globals.Save(true));
    }

    static void Press(TMainForm& form, const char* button)
    {
        Find<QAbstractButton>(form, button)->click();
        Settle();
    }

    static int Step(TMainForm& form) { return form.Controller().StepCounter().State(); }

    // The window, shown and active, its steps opening the start actions instead of dialogs.
    std::unique_ptr<TMainForm> Open()
    {
        auto form = std::make_unique<TMainForm>(m_globals, false);
        TMainController& c = form->Controller();
        TTestMilking& tm = c.TestMilking();
        c.Steps().SetFetchDialog(std::make_unique<TEventDataImport>(m_globals, tm, false));
        c.Steps().SetSendDialog(std::make_unique<TSendStart>(m_globals, tm));
        c.Steps().SetKkFetchDialog(std::make_unique<TKkFetchStart>(m_globals, tm));
        form->show();
        form->activateWindow();
        Settle();
        return form;
    }

    // A barcode scanner types into whichever control has the focus.
    static void Scan(const QString& digits)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, digits);
        Settle();
    }

    // Whether the list's grid shows a column of the field.
    static bool GridShows(TMainForm& form, const char* field)
    {
        return GridColumn(Find<QTableView>(form, "dbgData")->model(), S(field)) >= 0;
    }

    // After the build of step 5 in 24-hour mode the grid shows the formula of each yield; scrolled
    // to the right it keeps the cow's column in place, over its left edge.
    static void ExpectYieldFormulas(TMainForm& form)
    {
        EXPECT_TRUE(GridShows(form, "Info"));
        auto* grid = Find<QTableView>(form, "dbgData");
        auto* frozen = Find<QTableView>(form, "dbgDataFrozen");
        EXPECT_FALSE(frozen->isVisible());
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        Settle();
        ASSERT_TRUE(frozen->isVisible());
        EXPECT_EQ(frozen->columnWidth(0), grid->columnWidth(0));
        EXPECT_TRUE(frozen->isColumnHidden(1));
        EXPECT_EQ(frozen->model()->headerData(0, Qt::Horizontal, TTableModel::FieldNameRole).toString(), S("CowId"));
        EXPECT_EQ(frozen->geometry().left(), grid->viewport()->geometry().left());
        ASSERT_GT(grid->verticalScrollBar()->maximum(), 2);
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        EXPECT_EQ(frozen->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
        frozen->verticalScrollBar()->setValue(1);
        EXPECT_EQ(grid->verticalScrollBar()->value(), 1);
        grid->horizontalScrollBar()->setValue(0);
        EXPECT_FALSE(frozen->isVisible());
    }

    static TRackView* Rack(TMainForm& form) { return Find<TRackView>(form, "pnlScan"); }

    void ExpectError(const QString& text) { m_port.Expect(text, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK); }

    TTestEnvironment m_env;
    TScriptedUserPort m_port;
    TGlobals m_globals;
};

// Without analysis: 0 -> 2 -> 5 with the list in the grid; closing saves it and a new window
// resumes it at step 5.
TEST_F(MainFormWalk, WithoutAnalysisIsResumedAfterARestart)
{
    StoreHeader(false, true);
    int rows = 0;
    {
        TMainForm form(m_globals, false);
        form.show();
        Settle();
        ASSERT_EQ(Step(form), 0);
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnStart", "bbnClose"});
        });
        Press(form, "btnNext");
        EXPECT_TRUE(fetch.Done());
        ASSERT_EQ(Step(form), 5);
        EXPECT_TRUE(Find<QFrame>(form, "pnlGrid")->isVisible());
        EXPECT_TRUE(Find<QWidget>(form, "sbnImportKk")->isEnabled());
        rows = form.Controller().TestMilking().cdsData.RecordCount();
        EXPECT_GE(rows, 50);
        EXPECT_FALSE(GridShows(form, "Info")); // the list was built by the fetch, not by step 5
        form.close();
    }
    TMainForm again(m_globals, false);
    again.show();
    Settle();
    EXPECT_EQ(Step(again), 5);
    EXPECT_EQ(again.Controller().TestMilking().cdsData.RecordCount(), rows);
    EXPECT_EQ(again.Instruction(), S("Komplettera med fler kor och eventuella tankprov"));
    EXPECT_EQ(m_port.PendingExpectations(), 0);
}

// An ordinary test milking, with "Före" through step 1 and with "Efter" straight to the fetch, up to
// the racks: step 3 marks, step 4 waits for the barcode reading.
TEST_F(MainFormWalk, OrdinaryTestUpToTheRacks)
{
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "Efter" : "Före");
        StoreHeader(true, after);
        TMainForm form(m_globals, false);
        form.show();
        Settle();
        if (!after) {
            Press(form, "btnNext");
            ASSERT_EQ(Step(form), 1);
            EXPECT_TRUE(Find<QFrame>(form, "pnlGrid")->isVisible());
        }
        m_port.Expect(kDateQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
        m_port.Expect(S("54  lästa provkoppar"), TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnStart", "bbnClose"});
        });
        Press(form, "btnNext");
        EXPECT_TRUE(fetch.Done());
        ASSERT_EQ(Step(form), 3);
        EXPECT_EQ(form.Instruction(), S("Markera tomma provkoppar"));
        EXPECT_TRUE(form.Controller().TestMilking().ScanList());
        EXPECT_TRUE(form.Controller().RackScanner().Marking()) << "the fetch goes on to the marking";
        Press(form, "btnNext");
        EXPECT_EQ(Step(form), 4);
        m_port.Expect(S("Streckkodsläsning är inte avslutad!"), TMsgDlgType::Information, TMsgDlgBtn::OK,
                      TMsgDlgBtn::OK);
        Press(form, "btnNext");
        EXPECT_EQ(Step(form), 4);
        m_port.Expect(S("Vill du avbryta streckkodsläsning?"), TMsgDlgType::Confirmation,
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
        Press(form, "btnBack");
        EXPECT_EQ(Step(form), 3);
        EXPECT_EQ(m_port.PendingExpectations(), 0);
        m_port.Expect(S("Vill du avsluta programmet och förlora alla streckkodsläsningar?"), TMsgDlgType::Confirmation,
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
        form.close();
    }
}

// An ordinary test milking with "Före" and with "Efter" from step 0 to step 5. The demo herd's
// answer holds vials 1 to 28 of unit 1 and 1 to 26 of unit 2, each unit in rack 1. Step 3 marks
// vial 3 empty (and vial 5 on and off) and looks at the other rack; step 4 reads every other vial
// (unit U, position P: barcode number U*1000+P), meets a wrong check digit, a barcode already
// used and the change of racks (declining to go back to the rack before), and starts unit 2 again
// from position 1. The list is saved on closing and a new window resumes it at step 5.
TEST_F(MainFormWalk, OrdinaryTestThroughTheRacksIsResumedAfterARestart)
{
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "Efter" : "Före");
        StoreHeader(true, after);
        int rows = 0;
        {
            const auto form = Open();
            if (!after) {
                Press(*form, "btnNext");
                ASSERT_EQ(Step(*form), 1);
            }
            m_port.Expect(kDateQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel,
                          TMsgDlgBtn::OK);
            m_port.Expect(S("54  lästa provkoppar"), TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
            Press(*form, "btnNext");
            ASSERT_EQ(Step(*form), 3);

            TRackView* rack = Rack(*form);
            for (int position : {3, 5, 5})
                QTest::mouseClick(rack->PositionSquare(position), Qt::LeftButton);
            EXPECT_EQ(rack->PositionColour(3), TRackView::MarkedEmptyColour());
            EXPECT_EQ(rack->PositionColour(5), TRackView::NotReadColour());
            EXPECT_EQ(rack->PositionColour(29), TRackView::EmptyPlaceColour());
            Press(*form, "sbnNextRack");
            EXPECT_EQ(Find<QLabel>(*form, "lblScanUnit")->text(), S("2"));
            EXPECT_EQ(rack->PositionColour(27), TRackView::EmptyPlaceColour());
            Press(*form, "sbnPrevRack");
            EXPECT_EQ(Find<QLabel>(*form, "lblScanUnit")->text(), S("1"));
            EXPECT_EQ(rack->PositionColour(3), TRackView::MarkedEmptyColour());

            Press(*form, "btnNext");
            ASSERT_EQ(Step(*form), 4);
            EXPECT_TRUE(rack->Blinking());
            Scan(Ean8(1001));
            ExpectError(S("Fel checksumma på streckkoden!"));
            Scan(S("12345678"));
            ExpectError(S("Streckkoden är redan använd!\r\rEnhet 1 kassett 1 position 1"));
            Scan(Ean8(1001));
            EXPECT_EQ(m_port.PendingExpectations(), 0);
            for (int position = 2; position <= 28; ++position) {
                if (position == 3)
                    continue;
                if (position == 28)
                    m_port.Expect(S("Byt kassett!"), TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
                Scan(Ean8(1000 + position));
            }
            EXPECT_EQ(Find<QLabel>(*form, "lblScanUnit")->text(), S("2"));
            m_port.Expect(S("Vill du starta om streckkodsläsning från Mjölkningsenhet: 1 Kassett: 1 ?"),
                          TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::No);
            Press(*form, "sbnPrevRack");
            EXPECT_EQ(Find<QLabel>(*form, "lblScanUnit")->text(), S("2"));
            Scan(Ean8(2001));
            Scan(Ean8(2002));
            m_port.Expect(S("Vill du starta om ifrån position 1 ?"), TMsgDlgType::Confirmation,
                          TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
            QTest::mouseDClick(rack->PositionSquare(1), Qt::LeftButton);
            Settle();
            EXPECT_EQ(rack->PositionColour(2), TRackView::NotReadColour());
            for (int position = 1; position <= 26; ++position)
                Scan(Ean8(2000 + position));
            EXPECT_EQ(form->Instruction(), S("Streckkodsläsning är klar"));
            EXPECT_FALSE(rack->Blinking());

            Press(*form, "btnNext");
            ASSERT_EQ(Step(*form), 5);
            EXPECT_TRUE(Find<QFrame>(*form, "pnlGrid")->isVisible());
            TCursor& data = form->Controller().TestMilking().cdsData;
            rows = data.RecordCount();
            int read = 0;
            for (data.First(); !data.Eof(); data.Next())
                read += data.Value(S("BarCode")).IsNull() ? 0 : 1;
            EXPECT_EQ(read, 53); // every vial but the one marked empty
            ASSERT_TRUE(data.Locate(S("MilkingUnit;Position"), {TValue::FromInteger(2), TValue::FromInteger(26)}));
            EXPECT_EQ(data.Value(S("BarCode")).AsInteger(), 2026);
            EXPECT_EQ(m_port.PendingExpectations(), 0);
            ExpectYieldFormulas(*form);
            form->close();
        }
        const auto again = Open();
        EXPECT_EQ(Step(*again), 5);
        TCursor& data = again->Controller().TestMilking().cdsData;
        EXPECT_EQ(data.RecordCount(), rows);
        ASSERT_TRUE(data.Locate(S("MilkingUnit;Position"), {TValue::FromInteger(1), TValue::FromInteger(3)}));
        EXPECT_TRUE(data.Value(S("Empty")).AsBoolean());
        EXPECT_TRUE(data.Value(S("BarCode")).IsNull());
        ASSERT_TRUE(data.Locate(S("MilkingUnit;Position"), {TValue::FromInteger(1), TValue::FromInteger(1)}));
        EXPECT_EQ(data.Value(S("BarCode")).AsInteger(), 1001);
        again->close();
        ASSERT_TRUE(QFile::remove(m_env.DataFolder() + S("/data.xml")));
    }
}

} // namespace
