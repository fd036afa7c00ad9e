/*
 * Drives the real main window with synthetic mouse clicks and key presses to check how barcodes
 * typed by a scanner land on vials in the rack view and on rows in the grid. Keys go to the
 * focused control, and the tests then read the outcome from the scan list, the table, the squares'
 * colours and the labels. Message boxes are answered by a scripted port, whose expectations must
 * be queued before the action that raises them. Pauses between keys are measured on a clock that
 * most of the reading tests switch to manual. Events have to be settled after showing the window
 * or moving the focus, before anything is checked.
 */
#include "foundation/globals.h"
#include "gui/main_form.h"
#include "gui/rack_view.h"
#include "register/milking_tables.h"
#include "support/barcodes.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "widget_helpers.h"
#include "workflow/main_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The main window on a rack of vials at the given positions (unit 1, rack 1).
struct TRackForm
{
    // Members are built from top to bottom and destroyed in reverse, so the form goes away before
    // the globals it was given and before the port.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    // Held by pointer because the form can only be built in the constructor body, once the globals
    // have been created and the version written.
    std::unique_ptr<TMainForm> form;

    explicit TRackForm(std::initializer_list<int> positions)
    {
        globals.Create();
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        form = std::make_unique<TMainForm>(globals, false);
        // The pauses between keys on a clock the tests move, so that a slow machine changes nothing.
        form->Controller().ScannerClock().SetManual(true);
        TTestMilking& tm = form->Controller().TestMilking();
        TScanList& list = tm.NewScanList();
        for (int p : positions) {
            TScanSample s;
            // Position 3 gets cow number 103, so a sample can be told from its position.
            s.cowNumber = QString::number(100 + p);
            s.milkingUnit = 1;
            s.rack = 1;
            s.position = p;
            list.append(s);
        }
        // Built from the finished list. A test that adds samples afterwards has to build the rack
        // list again, as the 200-code test does.
        tm.RackList() = BuildRackList(list);
        form->show();
        // Without an active window Qt reports no focus widget, and the focus checks would fail.
        form->activateWindow();
        Settle(); // the first activation shows the panels of step 0
        // Has to follow the settling, or the panels shown by that first activation would replace
        // this one.
        form->ShowWorkPanel(TWorkPanel::Scan);
    }

    TRackView* Rack() const { return Find<TRackView>(*form, "pnlScan"); }
    TRackScanner& Scanner() { return form->Controller().RackScanner(); }
    // Indexed from 0 in the order the positions were given: with {1, 3}, index 1 is the vial at
    // position 3.
    TScanList& Samples() { return *form->Controller().TestMilking().ScanList(); }
};

} // namespace

TEST(RackViewForm, AClickTogglesTheMarkOfASquare)
{
    TRackForm f({1, 3});
    f.Scanner().SetUpMarking(false);
    // The cases run in order on one form and depend on each other: the second click on position 3
    // undoes the first.
    struct TCase
    {
        int position;
        QColor colour;
    };
    // A vial is marked and unmarked; a place without a vial stays black.
    for (const TCase& c : {TCase{3, TRackView::MarkedEmptyColour()}, TCase{3, TRackView::NotReadColour()},
                           TCase{2, TRackView::EmptyPlaceColour()}}) {
        QTest::mouseClick(f.Rack()->PositionSquare(c.position), Qt::LeftButton);
        EXPECT_EQ(f.Rack()->PositionColour(c.position), c.colour) << c.position;
    }
    // The sample behind position 3 must agree with the colour after being marked and unmarked.
    EXPECT_FALSE(f.Samples()[1].empty);
}

TEST(RackViewForm, ScannerKeysReachTheReaderOnceWhateverHasTheFocus)
{
    // The herd boxes filter their own keys (digits only): a scanner's digits typed there must
    // still reach the reader exactly once each.
    for (const char* name : {"edtIdBes", "edtIdFor", "btnNext"}) {
        SCOPED_TRACE(name);
        TRackForm f({1, 2});
        f.Scanner().StartScanning();
        QWidget* control = Find<QWidget>(*f.form, name);
        control->setFocus();
        Settle();
        // Stops here if the focus went elsewhere, since the rest would then prove nothing about
        // this control.
        ASSERT_EQ(QApplication::focusWidget(), control);
        // Seven digits go in and eight are typed, the last being the EAN-8 check digit. The stored
        // number is the seven digits without it.
        QTest::keyClicks(control, Ean8(1234567));
        EXPECT_EQ(f.Samples()[0].barCode, 1234567);
        // The index starts at 0, so 1 means exactly one vial was filled and the second is waiting.
        EXPECT_EQ(f.Scanner().CurrentSample(), 1);
        EXPECT_EQ(Find<QLineEdit>(*f.form, "edtScanPrevBarCode")->text(), u"1234567"_s);
        // The cast gives null for the button, which has no text to check.
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(box->text(), QString()) << "the reader took the keys";
        }
    }
}

// Real key events at scanner speed (3 ms per key on the readers' clock) into the rack view while
// "&Nästa >" has the focus: 200 codes back to back, or each ended with Enter or Tab, land on 200
// vials in four racks in order, and no key presses the button (it would show a message).
TEST(RackViewForm, TwoHundredCodesAtScannerSpeed)
{
    // Key_unknown stands for no end key: the codes then follow each other directly.
    for (const Qt::Key end : {Qt::Key_unknown, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
        SCOPED_TRACE(static_cast<int>(end));
        TRackForm f({});
        TScanList& samples = f.Samples();
        for (int n = 0; n < 200; ++n) {
            TScanSample s;
            s.cowNumber = QString::number(n + 1);
            s.milkingUnit = 1;
            // Sixty vials to a rack: n = 59 is rack 1 position 60, n = 60 is rack 2 position 1,
            // and n = 199 is rack 4 position 20.
            s.rack = n / 60 + 1;
            s.position = n % 60 + 1;
            samples.append(s);
        }
        // The form was built with no positions, so its rack list knows nothing of the samples just
        // added.
        f.form->Controller().TestMilking().RackList() = BuildRackList(samples);
        TScannerClock& clock = f.form->Controller().ScannerClock();
        f.Scanner().StartScanning();
        QWidget* next = Find<QWidget>(*f.form, "btnNext");
        next->setFocus();
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), next);
        // Four racks mean three changes of cassette, each with its own message. All three must be
        // used up by the end.
        for (int i = 0; i < 3; ++i)
            f.port.Expect(u"Byt kassett!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        for (int n = 1; n <= 200; ++n) {
            for (const QChar c : Ean8(1000000 + n)) {
                // Sent to whatever has the focus at this moment, as a real keyboard would, so a
                // Tab that moved the focus would send the following digits astray.
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                clock.Advance(3);
            }
            if (end != Qt::Key_unknown) {
                // Key_Enter is the Enter of the numeric keypad, which Qt reports with the keypad
                // modifier; Key_Return comes without it.
                QTest::keyClick(QApplication::focusWidget(), end,
                                end == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                clock.Advance(3);
            }
        }
        Settle();
        EXPECT_EQ(f.port.PendingExpectations(), 0);
        EXPECT_TRUE(f.globals.ScanningDone);
        EXPECT_EQ(f.form->Controller().StepCounter().State(), 0) << "\"&Nästa >\" was not pressed";
        EXPECT_EQ(QApplication::focusWidget(), next) << "Tab moved no focus";
        // Codes were numbered from 1 and samples from 0, so sample 0 holds 1000001 and sample 199
        // holds 1000200.
        for (int n = 0; n < 200; ++n)
            ASSERT_EQ(samples[n].barCode, 1000001 + n) << n;
    }
}

// The window's pause timer: five digits, then half a second of real time without a key: the code
// is refused at once; the next code is read whole.
TEST(RackViewForm, APauseRefusesTheDigitsTypedSoFar)
{
    TRackForm f({1, 2});
    // Undoes the fixture's manual clock, because this test needs real time to pass.
    f.form->Controller().ScannerClock().SetManual(false);
    f.Scanner().StartScanning();
    QWidget* next = Find<QWidget>(*f.form, "btnNext");
    next->setFocus();
    Settle();
    QTest::keyClicks(next, Ean8(1000001).left(5));
    // Queued before events are processed again, so the answer is ready when the timer fires.
    f.port.Expect(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // Keeps processing events until the message has been answered. The 5 seconds are only an upper
    // limit; the wait ends as soon as the count is 0.
    QTRY_COMPARE_WITH_TIMEOUT(f.port.PendingExpectations(), 0, 5000);
    QTest::keyClicks(next, Ean8(1000001));
    // Had the five refused digits been kept, the next three would have completed a wrong code of
    // eight.
    EXPECT_EQ(f.Samples()[0].barCode, 1000001);
    EXPECT_EQ(f.Scanner().CurrentSample(), 1);
}

TEST(RackViewForm, TheCurrentSquareBlinksWhileReading)
{
    TRackForm f({1, 2});
    f.Scanner().StartScanning();
    TRackView* rack = f.Rack();
    EXPECT_TRUE(rack->Blinking());
    EXPECT_EQ(rack->BlinkInterval(), 500);
    EXPECT_EQ(Find<QLabel>(*f.form, "lblScanPosition")->text(), u"1"_s);
    EXPECT_EQ(rack->PositionColour(1), TRackView::ReadColour());
    // Stepping by hand swaps the colours without waiting for the 500 ms timer.
    rack->BlinkStep();
    EXPECT_EQ(rack->PositionColour(1), TRackView::NotReadColour());
    rack->BlinkStep();
    EXPECT_EQ(rack->PositionColour(1), TRackView::ReadColour());
    // Stands in for a scanned code: vial 1 keeps the read colour and position 2 becomes current.
    f.Scanner().Simulate();
    EXPECT_EQ(rack->PositionColour(1), TRackView::ReadColour());
    EXPECT_EQ(Find<QLabel>(*f.form, "lblScanPosition")->text(), u"2"_s);
    // The second of two vials ends the reading, and the blinking with it.
    f.Scanner().Simulate();
    EXPECT_FALSE(rack->Blinking());
    EXPECT_EQ(f.form->Instruction(), u"Streckkodsläsning är klar"_s);
}

TEST(RackViewForm, ADoubleClickOnAReadSquareAsksToRestart)
{
    TRackForm f({1, 2, 3});
    f.Scanner().StartScanning();
    f.Scanner().Simulate();
    f.Scanner().Simulate();
    // The last argument is the scripted answer, the one before it the buttons offered. The
    // question comes up during the double click, so it must be queued first.
    f.port.Expect(u"Vill du starta om ifrån position 1 ?"_s, TMsgDlgType::Confirmation,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    QTest::mouseDClick(f.Rack()->PositionSquare(1), Qt::LeftButton);
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    EXPECT_EQ(f.Scanner().CurrentSample(), 0);
    // Vial 2 had been read, so restarting from position 1 also clears the vials after it. Square 1
    // is current again and blinks, so its colour depends on the blink phase.
    EXPECT_EQ(f.Rack()->PositionColour(2), TRackView::NotReadColour());
}

TEST(RackViewForm, ReadingIntoTheGrid)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    globals.Create();
    globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
    TMainForm form(globals, false);
    form.Controller().ScannerClock().SetManual(true);
    TCursor& data = form.Controller().TestMilking().cdsData;
    // Two rows without a barcode, so both wait for a vial.
    for (int cow : {20, 30}) {
        data.Append();
        data.Field(u"CowId"_s).SetInteger(cow);
        data.Field(u"AverageYield"_s).SetFloat(12);
        data.Post();
    }
    data.First();
    form.show();
    form.activateWindow();
    Settle();
    form.ShowWorkPanel(TWorkPanel::Grid);
    auto* read = Find<QToolButton>(form, "sbnReadBarCode");
    auto* box = Find<QLineEdit>(form, "edtBarCode");
    auto* blink = Find<QTimer>(form, "tmrGridBlink");
    EXPECT_EQ(read->toolTip(), u"Starta streckkodsläsning"_s);

    read->click();
    Settle();
    EXPECT_TRUE(read->isChecked());
    EXPECT_EQ(read->toolTip(), u"Avsluta streckkodsläsning"_s);
    // The button must hand the focus to the box, or the scanner's digits would go elsewhere.
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_TRUE(blink->isActive());
    EXPECT_EQ(blink->interval(), 500);
    for (const char* name : {"sbnFind", "sbnSort", "sbnAddRow", "sbnDeleteRow", "sbnAddTankSample"})
        EXPECT_FALSE(Find<QToolButton>(form, name)->isEnabled()) << name;
    auto* grid = Find<QTableView>(form, "dbgData");
    // The column is identified by its heading, so the test does not depend on the order of
    // columns.
    EXPECT_EQ(grid->model()->headerData(grid->currentIndex().column(), Qt::Horizontal).toString(), u"Streckkod"_s);

    // Five of eight digits: an unfinished code stays in the box. The manual clock stands still, so
    // no pause is counted before the rest arrives.
    QTest::keyClicks(box, Ean8(2000001).left(5));
    EXPECT_EQ(box->text(), Ean8(2000001).left(5));
    QTest::keyClicks(box, Ean8(2000001).mid(5));
    Settle();
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(data.Value(u"CowId"_s).AsInteger(), 30) << "on to the next row waiting for a vial";
    // Fills the last waiting row, after which reading ends by itself without a click on the
    // button.
    QTest::keyClicks(box, Ean8(2000002));
    Settle();
    EXPECT_FALSE(read->isChecked()) << "nothing left to read";
    EXPECT_EQ(read->toolTip(), u"Starta streckkodsläsning"_s);
    EXPECT_FALSE(blink->isActive());
    EXPECT_TRUE(Find<QToolButton>(form, "sbnFind")->isEnabled());
    data.First();
    EXPECT_EQ(data.Value(u"BarCode"_s).AsInteger(), 2000001);
    data.Next();
    EXPECT_EQ(data.Value(u"BarCode"_s).AsInteger(), 2000002);
}

// Real key events into the grid's hidden barcode box at scanner speed: 200 rows waiting for a vial
// get their codes in order, back to back or each ended with Enter or Tab (which moves no focus).
TEST(RackViewForm, TwoHundredCodesIntoTheGrid)
{
    for (const Qt::Key end : {Qt::Key_unknown, Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(static_cast<int>(end));
        TTestEnvironment env;
        TScriptedUserPort port;
        TGlobals globals;
        globals.Create();
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        TMainForm form(globals, false);
        TCursor& data = form.Controller().TestMilking().cdsData;
        for (int cow = 1; cow <= 200; ++cow) {
            data.Append();
            data.Field(u"CowId"_s).SetInteger(cow);
            data.Field(u"AverageYield"_s).SetFloat(12);
            data.Post();
        }
        data.First();
        form.show();
        form.activateWindow();
        Settle();
        form.ShowWorkPanel(TWorkPanel::Grid);
        TScannerClock& clock = form.Controller().ScannerClock();
        // Set before reading starts, so that every key of the run is timed by the steps of 3 ms.
        clock.SetManual(true);
        Find<QToolButton>(form, "sbnReadBarCode")->click();
        Settle();
        auto* box = Find<QLineEdit>(form, "edtBarCode");
        ASSERT_EQ(QApplication::focusWidget(), box);
        for (int n = 1; n <= 200; ++n) {
            for (const QChar c : Ean8(2000000 + n)) {
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                clock.Advance(3);
            }
            if (end != Qt::Key_unknown) {
                QTest::keyClick(QApplication::focusWidget(), end);
                clock.Advance(3);
            }
        }
        Settle();
        EXPECT_FALSE(form.Controller().GridScan().Reading()) << "every row has its vial";
        // A second cursor on the same table has its own position and index, leaving the form's
        // cursor where it is.
        TCursor rows(data.TablePtr());
        rows.SetIndexName(u"Primary"_s);
        // Counts the rows as well as giving the expected values; without the check after the loop,
        // an empty table would pass.
        int n = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            ++n;
            ASSERT_EQ(rows.Value(u"CowId"_s).AsInteger(), n);
            ASSERT_EQ(rows.Value(u"BarCode"_s).AsInteger(), 2000000 + n);
        }
        EXPECT_EQ(n, 200);
    }
}

// Counts the key presses that reach a control past the window's key filter.
class TKeyPressCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        // False lets the event go on to the control, so counting does not change what is tested.
        return false;
    }
};

TEST(RackViewForm, TheKeyPreviewSeesEachKeyOnce)
{
    // The herd boxes filter their keys (digits only) through the window; a key no reader takes
    // must still arrive once at the control, and reach the box.
    for (const char* name : {"edtIdBes", "edtIdFor", "btnNext"}) {
        SCOPED_TRACE(name);
        // Scanning is not started here, so no reader takes the digits.
        TRackForm f({1});
        QWidget* control = Find<QWidget>(*f.form, name);
        TKeyPressCounter counter;
        control->installEventFilter(&counter);
        // A reference, so it shows the count as it stands after the keys, not the 0 it had here.
        const int& seen = counter.presses;
        control->setFocus();
        Settle();
        QTest::keyClicks(control, u"12"_s);
        EXPECT_EQ(seen, 2);
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(box->text(), u"12"_s);
        }
    }
}

TEST(RackViewForm, ATankSampleWaitsForItsCode)
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    globals.Create();
    globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
    TMainForm form(globals, false);
    form.show();
    form.activateWindow();
    Settle();
    form.ShowWorkPanel(TWorkPanel::Grid);
    auto* tank = Find<QToolButton>(form, "sbnAddTankSample");
    auto* grid = Find<QTableView>(form, "dbgData");
    TCursor& data = form.Controller().TestMilking().cdsData;
    // The order matters: the first click must add TankSample1 and the second TankSample2, each
    // becoming the current row.
    for (qint64 id : {TTestMilking::TankSample1, TTestMilking::TankSample2}) {
        tank->click();
        Settle();
        EXPECT_EQ(data.Value(u"CowId"_s).AsInteger(), id);
        EXPECT_EQ(grid->model()->headerData(grid->currentIndex().column(), Qt::Horizontal).toString(), u"Div kod 1"_s);
    }
    // Both tank samples exist by now, so the third click is answered with this message.
    port.Expect(u"Det går bara att registrera 2 tankprov!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    tank->click();
    Settle();
    // The refused click added no row.
    EXPECT_EQ(data.RecordCount(), 2);
}
