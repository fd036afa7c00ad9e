/*
 * Drives the main window's list grid with mouse, keys and toolbar, and checks its hints, details
 * view, navigator, summary, cell colours and the posting of open rows. The fixture saves the given
 * rows through one list object, and the window then loads them into its own; Data() is the cursor
 * of that second list, which the grid follows. Settle() comes between an input and most checks, so
 * that the window has caught up. A question or message must be announced to the port before the
 * action that raises it.
 */
#include "dataset/cursor.h"
#include "dataset/table.h"
#include "dataset/table_model.h"
#include "foundation/globals.h"
#include "gui/main_form.h"
#include "register/milking_tables.h"
#include "support/grid_column.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "widget_helpers.h"
#include "workflow/main_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct TListRow
{
    int cow;
    double averageYield; // 0: none
    // Shown as the hint over the CowId cell of the row.
    const char* notes;
    // The formula of the yield: the hint over AverageYield and the text under the details view.
    const char* info;
};

// A main window resumed on a saved list (step 5), the news already seen.
struct TGridFixture
{
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    // Declared after globals and so destroyed before them, as the form is built on them.
    std::unique_ptr<TMainForm> form;
    // Owned by the form; valid only as long as the form lives.
    QTableView* grid = nullptr;

    explicit TGridFixture(std::initializer_list<TListRow> rows)
    {
        globals.Create();
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
        globals.ScanningDone = true; // a list of step 5
        EXPECT_TRUE(globals.Save(true));
        {
            // The block ends this list before the window is built, so the window's list comes from
            // what was saved.
            TTestMilking tm;
            for (const TListRow& r : rows) {
                tm.cdsData.Append();
                tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(r.cow);
                // Without a yield the field is left unset instead of being given 0, and the
                // summary then counts the cow under "Övriga kor:".
                if (r.averageYield > 0)
                    tm.cdsData.Field(QStringLiteral("AverageYield")).SetFloat(r.averageYield);
                tm.cdsData.Field(QStringLiteral("Notes")).SetString(QString::fromUtf8(r.notes));
                tm.cdsData.Field(QStringLiteral("Info")).SetString(QString::fromUtf8(r.info));
                tm.cdsData.Post();
            }
            EXPECT_TRUE(tm.SaveMilkingList());
        }
        form = std::make_unique<TMainForm>(globals, false);
        form->show();
        Settle();
        grid = Find<QTableView>(*form, "dbgData");
    }

    TCursor& Data() { return form->Controller().TestMilking().cdsData; }

    int Column(const char* field) const
    {
        // Looked up by field name, so the tests do not depend on the order of the columns. A wrong
        // name throws with that name in the message; returning -1 would only give an invalid index
        // that fails somewhere later.
        const int column = GridColumn(grid->model(), QLatin1String(field));
        if (column < 0)
            throw std::logic_error(std::string("no column ") + field);
        return column;
    }

    // Moves the mouse over the grid's viewport and returns the grid's hint after the move.
    QString HintAt(const QPoint& pos)
    {
        QWidget* viewport = grid->viewport();
        // The event is built by hand and sent straight to the viewport, so the real pointer plays
        // no part. sendEvent returns after the event has been handled, and the hint can be read at
        // once.
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        return viewport->toolTip();
    }
    QString HintOver(int row, const char* field)
    {
        return HintAt(grid->visualRect(grid->model()->index(row, Column(field))).center());
    }

    // The texts of the labels on a summary bar.
    QStringList SummaryTexts(const char* bar) const
    {
        QStringList texts;
        // The order of the labels is not relied on: callers look for a text with contains.
        for (const QLabel* label : Find<QFrame>(*form, bar)->findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }
};

} // namespace

// The hint is read from the row under the mouse, not from the current row; the yield's formula
// shows only while "ShowAvgYieldCalcHint" is on; outside the cells the hint is cleared.
TEST(ListGrid, HintsFollowTheRowUnderTheMouse)
{
    TGridFixture f(
        {{12, 31.2, "", "(12,3+10,1)/(10,5+11,2)*24=24,8"}, {27, 28.6, "+ Saknar sindatum", "(9,8)/(12,0)*24=19,6"}});
    // Cow 12 in row 0 is made current, so the hints of row 1 can only come from the row under the
    // mouse.
    f.Data().First();
    Settle();
    ASSERT_TRUE(f.globals.ShowAvgYieldCalcHint) << "on by default";
    EXPECT_EQ(f.HintOver(1, "AverageYield"), QStringLiteral("(9,8)/(12,0)*24=19,6"));
    EXPECT_EQ(f.HintOver(1, "CowId"), QStringLiteral("+ Saknar sindatum"));
    EXPECT_EQ(f.HintOver(0, "AverageYield"), QStringLiteral("(12,3+10,1)/(10,5+11,2)*24=24,8"));
    // Milkings shows a fixed description of the column and no text of the row, and Yield has no
    // hint at all.
    EXPECT_EQ(f.HintOver(0, "Milkings"), QStringLiteral("Antal mjölkningar med prov"));
    EXPECT_EQ(f.HintOver(0, "Yield"), QString());
    // Puts a hint in place first; the empty one after the next move then proves that it was
    // cleared and not just never set.
    f.HintOver(1, "Code1Date");
    EXPECT_EQ(f.HintAt(QPoint(5, f.grid->viewport()->height() - 2)), QString()) << "below the last row";

    // Switched off while the window is open: the setting is read as the mouse moves. Only the
    // formula goes away, and the fixed description of Code1Date stays.
    f.globals.ShowAvgYieldCalcHint = false;
    EXPECT_EQ(f.HintOver(1, "AverageYield"), QString());
    EXPECT_EQ(f.HintOver(1, "Code1Date"), QStringLiteral("Datum för diversekod 1"));
    // The mouse has been over row 1 several times, yet cow 12 is still current.
    EXPECT_EQ(f.Data().Value(QStringLiteral("CowId")), TValue::FromInteger(12)) << "the current row stays";
}

// "Underlag avk 24 t" shows the milkings of the current row's cow and its formula instead of the
// list and its summary, and leaves only finding and sorting on the toolbar; the navigator moves
// both; released, the list and its summary come back.
TEST(ListGrid, DetailsViewShowsTheCurrentCowsMilkingsAndFormula)
{
    TGridFixture f({{12, 31.2, "", "formula of 12"}, {27, 28.6, "", "formula of 27"}});
    {
        // A cursor of its own on the window's table of milkings, so the rows are appended without
        // using the window's cursor.
        TCursor milkings(f.form->Controller().TestMilking().cdsMilkings.TablePtr());
        // Two milkings for cow 12 and one for cow 27, so the number of rows alone tells whose
        // milkings are shown.
        for (int cow : {12, 12, 27}) {
            milkings.Append();
            milkings.Field(QStringLiteral("CowId")).SetInteger(cow);
            milkings.Field(QStringLiteral("Yield")).SetFloat(cow == 12 ? 11.5 : 9.0);
            milkings.Post();
        }
    }
    f.Data().First();
    Settle();
    auto* details = Find<QToolButton>(*f.form, "sbnCalculationDetails");
    auto* milkingsGrid = Find<QTableView>(*f.form, "dbgMilkings");
    auto* formula = Find<QLabel>(*f.form, "lblDetailCalculation");
    const QStringList captions{u"Löpnr"_s,
                               u"Startdatum"_s,
                               u"Starttid"_s,
                               u"Tid"_s,
                               u"Enhet"_s,
                               u"Kassett"_s,
                               u"Position"_s,
                               u"Avk"_s,
                               u"Status"_s,
                               u"Start aktuell mjölkning"_s,
                               u"Start föreg mjölkning"_s,
                               u"Yi"_s,
                               u"Ti"_s};
    // The captions are read from the model and compared as a whole list, so a missing, extra or
    // moved column fails. This works before the view is opened.
    QStringList shown;
    for (int c = 0; c < milkingsGrid->model()->columnCount(); ++c)
        shown.append(milkingsGrid->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(shown, captions);

    details->click();
    Settle();
    EXPECT_FALSE(f.grid->isVisible());
    EXPECT_TRUE(milkingsGrid->isVisible());
    EXPECT_EQ(milkingsGrid->model()->rowCount(), 2);
    EXPECT_TRUE(Find<QFrame>(*f.form, "pnlGridDetailCalculation")->isVisible());
    EXPECT_FALSE(Find<QFrame>(*f.form, "pnlGridScanSummary")->isVisible());
    EXPECT_EQ(formula->text(), QStringLiteral("formula of 12"));
    // Finding and sorting still make sense here, as they pick the cow whose milkings are shown;
    // the buttons in the next loop work on the list itself and are disabled.
    for (const char* name : {"sbnFind", "sbnSort"})
        EXPECT_TRUE(Find<QToolButton>(*f.form, name)->isEnabled()) << name;
    for (const char* name :
         {"sbnAddRow", "sbnDeleteRow", "sbnAddTankSample", "sbnReadBarCode", "sbnImportKk", "sbnHighlightEditColumns"})
        EXPECT_FALSE(Find<QToolButton>(*f.form, name)->isEnabled()) << name;

    // Moves the list from cow 12 to cow 27, though the list's grid is hidden; the milkings and the
    // formula follow, from two rows to one.
    QTest::mouseClick(Find<QToolButton>(*f.form, "nvgNext"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(milkingsGrid->model()->rowCount(), 1);
    EXPECT_EQ(milkingsGrid->model()->index(0, 0).data().toString(), QStringLiteral("27"));
    EXPECT_EQ(formula->text(), QStringLiteral("formula of 27"));

    // The button stays down while the details are shown, so this second click releases it.
    details->click();
    Settle();
    EXPECT_TRUE(f.grid->isVisible());
    EXPECT_FALSE(milkingsGrid->isVisible());
    EXPECT_TRUE(Find<QFrame>(*f.form, "pnlGridScanSummary")->isVisible());
    EXPECT_FALSE(Find<QFrame>(*f.form, "pnlGridDetailCalculation")->isVisible());
    for (const char* name : {"sbnAddRow", "sbnDeleteRow", "sbnAddTankSample", "sbnImportKk", "sbnHighlightEditColumns"})
        EXPECT_TRUE(Find<QToolButton>(*f.form, name)->isEnabled()) << name;
    // The move made in the details view remains after the list is back.
    EXPECT_EQ(f.Data().Value(QStringLiteral("CowId")), TValue::FromInteger(27));
}

// The navigator walks the list; the grid follows.
TEST(ListGrid, TheNavigatorMovesTheList)
{
    TGridFixture f({{12, 0, "", ""}, {27, 0, "", ""}, {33, 0, "", ""}});
    const struct
    {
        const char* button;
        int cow;
    } steps[] = {{"nvgLast", 33},  {"nvgNext", 33},  {"nvgPrior", 27},
                 {"nvgFirst", 12}, {"nvgPrior", 12}, {"nvgNext", 27}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        QTest::mouseClick(Find<QToolButton>(*f.form, step.button), Qt::LeftButton);
        Settle();
        EXPECT_EQ(f.Data().Value(QStringLiteral("CowId")), TValue::FromInteger(step.cow));
        // Reads the cow from the grid's own current row, to catch a grid that stays behind while
        // the cursor moves.
        EXPECT_EQ(f.grid->model()->index(f.grid->currentIndex().row(), f.Column("CowId")).data().toString(),
                  QString::number(step.cow));
    }
}

// A yield typed into the grid recounts the summary: the cow leaves "Övriga kor:".
TEST(ListGrid, AnEditRecountsTheSummary)
{
    TGridFixture f({{12, 31.2, "", ""}, {27, 0, "", ""}});
    // Cow 27 has no yield and is the one counted here.
    EXPECT_TRUE(f.SummaryTexts("pnlGridScanSummary").contains(QStringLiteral("Övriga kor: 1")))
        << f.SummaryTexts("pnlGridScanSummary").join(QLatin1Char('|')).toStdString();
    QWidget* editor = TypeIntoCell(f.grid, 1, QStringLiteral("Avk 24 t"), QStringLiteral("20,0"));
    // The typing alone leaves the value in the editor; Return enters it, and the summary is
    // counted again.
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    const QStringList texts = f.SummaryTexts("pnlGridScanSummary");
    // With 20,0 entered both cows have a yield, so the first count falls from 1 to 0 and the other
    // stands at 2.
    EXPECT_TRUE(texts.contains(QStringLiteral("Övriga kor: 0"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Övriga provmjölkade kor: 2")))
        << texts.join(QLatin1Char('|')).toStdString();
}

// The current cell is never painted as selected: it keeps the grid's colour in an input column and
// takes the titles' colour in the others; the grid shows its editor on an input cell at once.
TEST(ListGrid, TheCurrentCellsColourAndItsEditor)
{
    TGridFixture f({{12, 31.2, "", ""}, {27, 0, "", ""}});
    // Taken from the header, so the test follows whatever colours the platform's style uses.
    const QColor title = f.grid->horizontalHeader()->palette().color(QPalette::Button);
    EXPECT_EQ(f.grid->selectionMode(), QAbstractItemView::NoSelection);
    f.grid->setFocus();
    const QModelIndex yield = f.grid->model()->index(1, f.Column("Yield"));
    f.grid->setCurrentIndex(yield);
    Settle();
    EXPECT_EQ(yield.data(Qt::BackgroundRole).value<QColor>(), title);
    // No background from the model means that the grid paints the cell in its own colour.
    EXPECT_FALSE(f.grid->model()->index(0, f.Column("Yield")).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(f.grid->indexWidget(yield), nullptr) << "no editor on a read-only cell";

    const QModelIndex code1 = f.grid->model()->index(1, f.Column("Code1"));
    // Goes from a read-only cell to an input cell. The new cell gets no colour of its own, and the
    // Yield cell just left has to lose the one it had.
    f.grid->setCurrentIndex(code1);
    Settle();
    EXPECT_FALSE(code1.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(yield.data(Qt::BackgroundRole).isValid());
    // The editor is there without a key press or a double click. ASSERT is needed, as the next
    // line uses the pointer.
    ASSERT_NE(f.grid->indexWidget(code1), nullptr);
    EXPECT_EQ(f.grid->indexWidget(code1)->objectName(), QStringLiteral("dbcCode1"));
}

// Insert appends a row on its CowId; Ctrl+Delete deletes the current row after the question.
TEST(ListGrid, RowsFromTheKeyboard)
{
    TGridFixture f({{12, 0, "", ""}, {27, 0, "", ""}});
    f.grid->setFocus();
    // Yield is a read-only column, so no cell editor is open when the keys arrive.
    f.grid->setCurrentIndex(f.grid->model()->index(0, f.Column("Yield")));
    Settle();
    // The question is answered with OK, so the row does go; the zero count below shows that it was
    // asked.
    f.port.Expect(QStringLiteral("Ta bort aktuell rad?"), TMsgDlgType::Confirmation,
                  TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    // Sent to the widget that has the focus, as real keys would be, and not to the grid directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    ASSERT_EQ(f.grid->model()->rowCount(), 1);
    // Cow 12 was current and is gone, so the remaining cow takes its place.
    EXPECT_EQ(f.Data().Value(QStringLiteral("CowId")), TValue::FromInteger(27));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    Settle();
    EXPECT_EQ(f.Data().State(), TDataSetState::Insert);
    EXPECT_EQ(f.grid->model()->rowCount(), 2);
    // One row was left, so the new one has index 1. The current cell moves to CowId although it
    // was in the Yield column before.
    EXPECT_EQ(f.grid->currentIndex(), f.grid->model()->index(1, f.Column("CowId")));
    // Drops the unfinished row, so that the window is not closed with a row still open.
    f.Data().Cancel();
}

// Leaving the grid for another control posts the open row; a row that cannot be posted is
// reported once, and "&Nästa >" then stays without asking again.
TEST(ListGrid, LeavingTheGridPostsTheOpenRow)
{
    TGridFixture f({{12, 31.2, "", ""}, {27, 0, "", ""}});
    auto* herd = Find<QLineEdit>(*f.form, "edtIdBes");
    TypeIntoCell(f.grid, 1, QStringLiteral("Avk 24 t"), QStringLiteral("20,0"));
    // Only the focus moves, with no Return in the cell: leaving the grid is what posts the row.
    herd->setFocus();
    Settle();
    EXPECT_EQ(f.Data().State(), TDataSetState::Browse);
    // The row is found by its cow, so the check of the yield does not depend on which row is
    // current after the post.
    ASSERT_TRUE(f.Data().Locate(QStringLiteral("CowId"), {TValue::FromInteger(27)}));
    EXPECT_EQ(f.Data().Value(QStringLiteral("AverageYield")), TValue::FromFloat(20.0));

    QTest::mouseClick(Find<QToolButton>(*f.form, "sbnAddRow"), Qt::LeftButton);
    Settle();
    ASSERT_EQ(f.Data().State(), TDataSetState::Insert);
    // The new row gets a yield but no CowId, which is a required field, so it cannot be posted.
    f.Data().Field(QStringLiteral("AverageYield")).SetFloat(12.0);
    // The expected text comes from the same helper and field definition as a required field's
    // message, so the wording is not repeated here.
    f.port.Expect(FieldMessages::Required(f.Data().Table().FieldByName(QStringLiteral("CowId"))), TMsgDlgType::Error,
                  TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    herd->setFocus();
    Settle();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    // After the failed post the row stays open with its values, ready to be completed or
    // cancelled.
    EXPECT_EQ(f.Data().State(), TDataSetState::Insert);
    // Noted before the click, as the test is about the step not changing, whatever its number is.
    const std::uint8_t step = f.form->Controller().StepCounter().State();
    // No new expectation is set before this click: the same row still blocks the step, but its
    // message has already been given.
    QTest::mouseClick(Find<QPushButton>(*f.form, "btnNext"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(f.form->Controller().StepCounter().State(), step);
    EXPECT_EQ(f.Data().State(), TDataSetState::Insert);
    f.Data().Cancel();
}
