/*
 * Drives the find and sort dialogs from the main window's toolbar and checks what they leave
 * behind in the milking list: its current cow, its order and an edit that was open in the grid.
 * The fixture saves a small list and lets a new main window load it; WithDialog then clicks a
 * button and runs the test's checks inside the dialog's modal loop. Data() is the window's own
 * cursor, so the list can be checked both while a dialog is up and after it has closed. Beeps and
 * opened pages are read from the scripted port.
 */
#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "gui/find_dlg.h"
#include "gui/main_form.h"
#include "gui/sort_dlg.h"
#include "register/milking_tables.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "widget_helpers.h"
#include "workflow/main_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Clicks a toolbar button that opens a modal dialog and runs work inside the dialog's loop; the
// work must close the dialog. Fails when no dialog of that class came up.
template <class TDialog>
void WithDialog(QToolButton* button, const std::function<void(TDialog&)>& work)
{
    bool ran = false;
    // A zero timer fires once an event loop runs, and here that is the dialog's own loop, entered
    // from within click(). It must therefore be set before the click, which does not return until
    // the dialog is closed.
    QTimer::singleShot(0, button, [&] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda; ran then stays false, so the check after the
        // click fails too.
        ASSERT_NE(dialog, nullptr);
        ran = true;
        work(*dialog);
        // A dialog still open here would keep click() from returning and hang the test, so it is
        // reported and then rejected.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
    button->click();
    EXPECT_TRUE(ran);
}

// A main window on a saved list of the cows 30, 10 and 20 (in that order of LastId), current on 10.
struct TFormFixture
{
    // Members are destroyed in reverse order: the form goes before the globals it was built on,
    // and the environment goes last.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    std::unique_ptr<TMainForm> form;

    TFormFixture()
    {
        globals.Create();
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        globals.ScanningDone = true; // a list of step 5
        EXPECT_TRUE(globals.Save(true));
        {
            // This list object ends with the block, before the window is made, so the window works
            // on what was saved.
            TTestMilking tm;
            // The order of appending differs from the order by number (10, 20, 30), so a change of
            // sort order can be seen.
            for (int cow : {30, 10, 20}) {
                tm.cdsData.Append();
                tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(cow);
                tm.cdsData.Post();
            }
            EXPECT_TRUE(tm.SaveMilkingList());
        }
        form = std::make_unique<TMainForm>(globals, false);
        form->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // First lands on cow 30 and Next on cow 10. Sorted by CowId, cow 10 moves from rank 1 to
        // rank 0, so keeping the cow is not the same as keeping the row number.
        Data().First();
        Data().Next();
    }

    TCursor& Data() { return form->Controller().TestMilking().cdsData; }
    int CurrentCow() { return static_cast<int>(Data().Value(QStringLiteral("CowId")).AsInteger()); }
};

TEST(FindDlg, AMissingCowKeepsTheDialogOpenAndCancelGoesBack)
{
    TFormFixture f;
    const QString order = f.Data().IndexFieldNames();
    ASSERT_EQ(order, QStringLiteral("LastId"));
    WithDialog<TFindDlg>(Find<QToolButton>(*f.form, "sbnFind"), [&](TFindDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sökning"));
        EXPECT_FALSE(Find<QPushButton>(dialog, "HelpBtn")->isEnabled());
        auto* key = Find<QLineEdit>(dialog, "Edit1");
        EXPECT_EQ(key->maxLength(), 4);
        // The letter is refused with a beep, which leaves 12, a cow not in the list. OK then gives
        // the second beep, keeps the dialog open and selects the key, so that new typing replaces
        // it.
        QTest::keyClicks(key, QStringLiteral("1a2"));
        EXPECT_EQ(key->text(), QStringLiteral("12"));
        EXPECT_EQ(f.port.Beeps(), 1);
        QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(f.port.Beeps(), 2);
        EXPECT_EQ(key->selectedText(), QStringLiteral("12"));
        QTest::mouseClick(Find<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(f.CurrentCow(), 10);
    EXPECT_EQ(f.Data().IndexFieldNames(), order);
}

TEST(FindDlg, AFoundCowBecomesCurrentInTheListsOwnOrder)
{
    TFormFixture f;
    const QString indexName = f.Data().IndexName();
    const QString order = f.Data().IndexFieldNames();
    WithDialog<TFindDlg>(Find<QToolButton>(*f.form, "sbnFind"), [&](TFindDlg& dialog) {
        auto* key = Find<QLineEdit>(dialog, "Edit1");
        auto* choices = Find<QListWidget>(dialog, "ListBox1");
        ASSERT_EQ(choices->count(), 2);
        EXPECT_EQ(choices->item(1)->text(), QStringLiteral("Streckkod"));
        QTest::keyClicks(key, QStringLiteral("20"));
        // The second choice allows 8 characters instead of 4, and the change of length clears the
        // key. That is why 20 is typed once more after the switch back.
        choices->setCurrentRow(1);
        EXPECT_EQ(key->text(), QString()) << "another key length empties the key";
        EXPECT_EQ(key->maxLength(), 8);
        choices->setCurrentRow(0);
        QTest::keyClicks(key, QStringLiteral("20"));
        QTest::mouseClick(Find<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(f.CurrentCow(), 20);
    // The order can come from a named index or from a list of fields, so both are compared with
    // the values taken before the dialog opened.
    EXPECT_EQ(f.Data().IndexName(), indexName);
    EXPECT_EQ(f.Data().IndexFieldNames(), order);
    EXPECT_EQ(f.port.Beeps(), 0);
}

TEST(SortDlg, CancelRestoresTheOrderAndOkKeepsTheNewOne)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        // Each pass gets its own window and list, so the order kept by OK or undone by Cancel
        // cannot reach the other pass.
        TFormFixture f;
        const QString order = f.Data().IndexFieldNames();
        WithDialog<TSortDlg>(Find<QToolButton>(*f.form, "sbnSort"), [&](TSortDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sortera"));
            auto* choices = Find<QListWidget>(dialog, "ListBox1");
            // The order by LastId is none of the choices offered, hence no selected row.
            EXPECT_EQ(choices->currentRow(), -1) << "the list runs on its own order";
            // Selecting a row already re-sorts the list, before any button is pressed. Cancel thus
            // has something to undo, while OK only has to leave it.
            choices->setCurrentRow(1);
            EXPECT_EQ(f.Data().IndexName(), QStringLiteral("CowId")) << "the grid shows the new order at once";
            QTest::mouseClick(Find<QPushButton>(dialog, ok ? "OKBtn" : "CancelBtn"), Qt::LeftButton);
        });
        EXPECT_EQ(f.CurrentCow(), 10);
        EXPECT_EQ(f.Data().IndexName(), ok ? QStringLiteral("CowId") : QString());
        EXPECT_EQ(f.Data().IndexFieldNames(), ok ? QStringLiteral("CowId") : order);
        // Rank 0 is the first row in the present order: cow 30 by LastId, cow 10 by CowId.
        const int firstCow = static_cast<int>(f.Data().RecordAt(0).Value(QStringLiteral("CowId")).AsInteger());
        EXPECT_EQ(firstCow, ok ? 10 : 30);
    }
}

// A value still in the grid's editor reaches the list before either dialog opens.
TEST(FindDlg, AndSortPostTheGridsOpenEditFirst)
{
    for (const char* button : {"sbnFind", "sbnSort"}) {
        SCOPED_TRACE(button);
        TFormFixture f;
        ASSERT_EQ(f.form->WorkPanel(), TWorkPanel::Grid);
        // No Return follows the typing, so the value is still only in the cell's editor when the
        // toolbar button is clicked.
        TypeIntoCell(Find<QTableView>(*f.form, "dbgData"), 1, QStringLiteral("Avk 24 t"), QStringLiteral("12,5"));
        // QDialog is the common base of both dialog classes, so one body serves both buttons.
        WithDialog<QDialog>(Find<QToolButton>(*f.form, button), [&](QDialog& dialog) {
            EXPECT_EQ(f.Data().State(), TDataSetState::Browse);
            // Row 1 is cow 10; the dialog may have changed the order.
            TValue yield;
            for (int rank = 0; rank < f.Data().RecordCount(); ++rank) {
                if (f.Data().RecordAt(rank).Value(QStringLiteral("CowId")).AsInteger() == 10)
                    yield = f.Data().RecordAt(rank).Value(QStringLiteral("AverageYield"));
            }
            EXPECT_EQ(yield, TValue::FromFloat(12.5));
            dialog.reject();
        });
    }
}

} // namespace

TEST(FindSortDlg, HelpOpensTheDialogsPageOfTheManual)
{
    // HelpBtn is disabled in the first test, which sets no manual folder; here the folder is named
    // before the window and its dialogs exist.
    qputenv("DRAVIK_MANUAL_DIR", DRAVIK_BUILT_MANUAL_DIR);
    TFormFixture f;
    WithDialog<TFindDlg>(Find<QToolButton>(*f.form, "sbnFind"), [&](TFindDlg& dialog) {
        ASSERT_TRUE(Find<QPushButton>(dialog, "HelpBtn")->isEnabled());
        Find<QPushButton>(dialog, "HelpBtn")->click();
        QTest::mouseClick(Find<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    });
    WithDialog<TSortDlg>(Find<QToolButton>(*f.form, "sbnSort"), [&](TSortDlg& dialog) {
        Find<QPushButton>(dialog, "HelpBtn")->click();
        QTest::mouseClick(Find<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    });
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // run later.
    qunsetenv("DRAVIK_MANUAL_DIR");
    const QString folder = QStringLiteral(DRAVIK_BUILT_MANUAL_DIR);
    // The whole list is compared, so the order counts as well: first the page of the find dialog,
    // then that of the sort dialog.
    EXPECT_EQ(f.port.Opened(),
              (QStringList{QUrl::fromLocalFile(folder + QStringLiteral("/dialog-sok.html")).toString(),
                           QUrl::fromLocalFile(folder + QStringLiteral("/dialog-sortera.html")).toString()}));
}
