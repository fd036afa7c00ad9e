/*
 * Drives the main window with key presses, clicks and pastes, and checks what it shows, what it
 * asks and what it leaves on disk. Most tests write saved settings and a saved list first, then
 * construct and show the form, call Settle to let pending work run, and look widgets up by object
 * name. The order matters, because the form picks its step from what was saved before it started.
 * Message boxes go through a scripted port, so an expected question or error is queued before the
 * action that raises it. What a close has saved is checked by loading it again into fresh objects
 * rather than by asking the form.
 */
#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "dataset/table_model.h"
#include "foundation/globals.h"
#include "gui/main_form.h"
#include "gui/rack_view.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "support/grid_column.h"
#include "support/offscreen_screens.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "web_api/api_proxy_service.h"
#include "widget_helpers.h"
#include "workflow/main_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds the list in a TTestMilking of its own and saves it to disk, where the form later picks it
// up, so it must run after the test environment exists and before the form is constructed. Cow
// numbers are ten times the row number: 3 rows give cows 10, 20 and 30. Callers that want no saved
// list skip the call instead of passing 0.
void SaveListWithRows(int rows)
{
    TTestMilking tm;
    for (int i = 1; i <= rows; ++i) {
        tm.cdsData.Append();
        tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(i * 10);
        tm.cdsData.Post();
    }
    // In a helper function a failed ASSERT leaves the helper only; it marks the test as failed,
    // but the calling test still runs on.
    ASSERT_TRUE(tm.SaveMilkingList());
}

QString DataFile(const TTestEnvironment& env, const char* name)
{
    return env.DataFolder() + QLatin1Char('/') + QLatin1String(name);
}

// A form of a test: settings created, the news already seen for this version.
struct TFormFixture
{
    // Members are built in this order and destroyed in reverse, so the environment and the port
    // are there before the settings are created and outlive them. A form declared after the
    // fixture in a test is destroyed before all three.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;

    TFormFixture()
    {
        // Storing the current product version marks the news as read. Without it the first
        // activation of a form would add a text window, as NewsShownOnceAtFirstActivation shows
        // with settings that lack this step.
        globals.Create();
        globals.WriteStartInfoVersion(TGlobals::GetProductVersion());
    }
};

} // namespace

TEST(MainForm, CaptionAndVersionLabel)
{
    // Each round gets its own fixture and form, so nothing carries over between the modes. The
    // title in test mode ends with a space, which belongs to the expected text.
    for (bool testMode : {false, true}) {
        TFormFixture f;
        TMainForm form(f.globals, testMode);
        EXPECT_EQ(form.windowTitle(), testMode ? QStringLiteral("Dravik (TEST-MODE) ") : QStringLiteral("Dravik"));
        EXPECT_EQ(Find<QLabel>(form, "lblVersion")->text(),
                  QStringLiteral("Version ") + TGlobals::GetProductVersion() + QStringLiteral(" (")
                      + TGlobals::GetFileVersion() + QLatin1Char(')'));
        EXPECT_EQ(form.Instruction(), QStringLiteral("Ange grundläggande uppgifter"));
        EXPECT_EQ(form.width(), 940);
        EXPECT_GE(form.height(), 650);
        EXPECT_TRUE(Find<QPushButton>(form, "btnNext")->isDefault());
        EXPECT_FALSE(Find<QPushButton>(form, "btnBack")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(form, "btnFake")->isVisible());
    }
}

TEST(MainForm, NewsShownOnceAtFirstActivation)
{
    // The fixture is not used here because its constructor already marks the news as seen, and
    // this test needs a start where that has not happened.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    globals.Create();
    {
        TMainForm form(globals, false);
        form.show();
        Settle();
        ASSERT_EQ(port.TextWindows().size(), 1);
        EXPECT_EQ(port.TextWindows().first().caption, QStringLiteral("Information"));
        // Showing the news also stores the product version; this stored value is what keeps the
        // second form below quiet.
        EXPECT_EQ(globals.ReadStartInfoVersion(), TGlobals::GetProductVersion());
        form.hide();
        form.show(); // activation work runs once
        Settle();
        EXPECT_EQ(port.TextWindows().size(), 1);
    }
    // A second window on the same settings stands for the next start of the program. The port
    // keeps counting across both windows, so a size that is still 1 means that this one showed
    // nothing.
    TMainForm again(globals, false);
    again.show();
    Settle();
    EXPECT_EQ(port.TextWindows().size(), 1);
}

TEST(MainForm, ResumesASavedList)
{
    struct TCase
    {
        int scanOrder;
        bool scanningDone;
        // Serves both as the number of rows saved beforehand and as the row count expected in the
        // grid afterwards. With 0 no list is saved at all, so the header values alone must not
        // make the form resume a later step.
        int rows;
        int step;
        TWorkPanel panel;
    };
    const TCase cases[] = {
        {1, true, 3, 5, TWorkPanel::Grid},  // "Efter", the racks read
        {1, false, 3, 0, TWorkPanel::None}, // "Efter", rows kept without the readings: before the fetch
        {0, true, 3, 5, TWorkPanel::Grid},  // barcode reading finished
        {0, false, 3, 1, TWorkPanel::Grid}, // "Före": other cows first
        {1, false, 0, 0, TWorkPanel::None}, // nothing to resume: the header only
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rows * 10 + c.scanOrder);
        TFormFixture f;
        f.globals.ForNr = 7;
        f.globals.BesNr = 12345;
        f.globals.ScanOrder = c.scanOrder;
        f.globals.ScanningDone = c.scanningDone;
        // The month of home consumption follows from this date: 15 March 2024 gives the previous
        // month, shown with two digits as "02".
        f.globals.TestDate = QDate(2024, 3, 15);
        ASSERT_TRUE(f.globals.Save(true));
        if (c.rows > 0)
            SaveListWithRows(c.rows);
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        // The step comes from three things together: whether rows exist, the scan order and
        // whether scanning was finished. Three rows with order 0 and unfinished scanning give step
        // 1, while the same rows with order 1 give step 0 and no work panel.
        EXPECT_EQ(form.Controller().StepCounter().State(), c.step);
        EXPECT_EQ(form.WorkPanel(), c.panel);
        EXPECT_EQ(Find<QLineEdit>(form, "edtIdFor")->text(), QStringLiteral("7"));
        EXPECT_EQ(Find<QLineEdit>(form, "edtIdBes")->text(), QStringLiteral("12345"));
        EXPECT_EQ(form.ReadHeader().testDate, QDate(2024, 3, 15));
        // Home consumption: the month before the test date, only the first group enabled.
        EXPECT_EQ(Find<QComboBox>(form, "cboHfMan1")->currentText(), QStringLiteral("02"));
        EXPECT_TRUE(Find<QComboBox>(form, "cboHfMan1")->isEnabled());
        EXPECT_FALSE(Find<QComboBox>(form, "cboHfMan2")->isEnabled());
        EXPECT_EQ(Find<QTableView>(form, "dbgData")->model()->rowCount(), c.rows);
        form.hide();
    }
}

// The home consumption follows the typed date: emptying the box disables it, typing the same date
// again enables it with its month.
TEST(MainForm, HomeConsumptionFollowsTheDateTypedAgain)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* date = Find<QLineEdit>(form, "daeTestDate");
    auto* herd = Find<QLineEdit>(form, "edtIdBes");
    auto* month = Find<QComboBox>(form, "cboHfMan1");
    // Replaces the whole text of the date box as a user would and then leaves the box. Selecting
    // everything first makes the typed text replace the old one; an empty text needs Backspace,
    // since typing an empty string sends no key. The focus then moves to the herd box, so the
    // checks that follow see the window after the date was left.
    const auto type = [&](const QString& text) {
        date->setFocus(Qt::TabFocusReason);
        date->selectAll();
        if (text.isEmpty())
            QTest::keyClick(date, Qt::Key_Backspace);
        else
            QTest::keyClicks(date, text);
        herd->setFocus(Qt::TabFocusReason);
    };
    type(QStringLiteral("20240315"));
    EXPECT_TRUE(month->isEnabled());
    type(QString());
    EXPECT_FALSE(month->isEnabled());
    // The date is the same as the first one on purpose. A window that reacted only to a date
    // differing from the last valid one would leave the month disabled here.
    type(QStringLiteral("20240315"));
    EXPECT_TRUE(month->isEnabled());
    EXPECT_EQ(month->currentText(), QStringLiteral("02"));
}

TEST(MainForm, CloseQuestionInTheRackSteps)
{
    struct TCase
    {
        int rows;
        // The full text expected in the message box. With saved rows the question gets a second
        // paragraph saying that the other cows will be saved, so the text depends on the row
        // count.
        QString question;
    };
    const QString shortQuestion = QStringLiteral("Vill du avsluta programmet och förlora alla streckkodsläsningar?");
    const TCase cases[] = {{0, shortQuestion},
                           {2, shortQuestion + QStringLiteral("\r\rObs! Övriga kor kommer att sparas!")}};
    for (const TCase& c : cases) {
        TFormFixture f;
        if (c.rows > 0)
            SaveListWithRows(c.rows);
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        // Jumps straight to a rack step without walking through the wizard, because the question
        // belongs to the step and not to the way it was reached.
        form.Controller().StepCounter().SetState(4);
        // The arguments are the text, the kind of message, the buttons offered and, last, the
        // answer to give. The first round answers No and must leave the window open; the second
        // answers Yes, and close() must then report that the window accepted it.
        f.port.Expect(c.question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::No);
        Find<QPushButton>(form, "btnClose")->click();
        Settle();
        EXPECT_TRUE(form.isVisible()) << "No keeps the window";
        f.port.Expect(c.question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
        EXPECT_TRUE(form.close());
    }
}

TEST(MainForm, ClosingAfterTheSendStartsANewTestMilking)
{
    TFormFixture f;
    SaveListWithRows(2);
    // Writes a body score file next to the list, using cow 10, the first cow that SaveListWithRows
    // creates. Without this file the later check that bcsdata.xml is gone would pass even if
    // closing removed nothing.
    TTestMilking scores;
    scores.cdsImpHull.Append();
    scores.cdsImpHull.Field(QStringLiteral("IDLOPNR")).SetInteger(10);
    scores.cdsImpHull.Field(QStringLiteral("KDHULL")).SetInteger(3);
    scores.cdsImpHull.Post();
    ASSERT_TRUE(scores.SaveBcsData());
    {
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        // In step 7 closing ends the current test milking instead of keeping it for the next
        // start, and it does so without a question.
        form.Controller().StepCounter().SetState(7);
        EXPECT_TRUE(form.close());
    }
    // After the close the list is no longer found as data.xml, while data.001 now exists, and the
    // score file is gone. This is why the next form finds nothing to resume.
    EXPECT_FALSE(QFile::exists(DataFile(f.env, "data.xml")));
    EXPECT_TRUE(QFile::exists(DataFile(f.env, "data.001")));
    EXPECT_FALSE(QFile::exists(DataFile(f.env, "bcsdata.xml")));
    // Fresh settings are loaded from disk, because the object the form worked with could hold a
    // cleared date that was never written.
    TGlobals reread;
    reread.Load();
    EXPECT_FALSE(reread.TestDate.isValid());

    // The next start shows only the header.
    TMainForm next(f.globals, false);
    next.show();
    Settle();
    EXPECT_EQ(next.Controller().StepCounter().State(), 0);
    EXPECT_EQ(next.WorkPanel(), TWorkPanel::None);
}

TEST(MainForm, ClosingInAnotherStepSavesEverything)
{
    TFormFixture f;
    SaveListWithRows(3);
    {
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        // These values are set in the widgets alone and not in the settings, so finding 9 on disk
        // afterwards proves that closing collects the header before it saves.
        Find<QLineEdit>(form, "edtIdFor")->setText(QStringLiteral("9"));
        Find<QRadioButton>(form, "rbnScanAfter")->setChecked(true);
        EXPECT_TRUE(form.close());
    }
    TGlobals reread;
    reread.Load();
    EXPECT_EQ(reread.ForNr, 9);
    TTestMilking tm;
    ASSERT_TRUE(tm.LoadMilkingList());
    EXPECT_EQ(tm.cdsData.RecordCount(), 3);
}

TEST(MainForm, HerdAndKilogramBoxesTakeDigitsOnly)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    Find<QLineEdit>(form, "edtIdBes")->setFocus();
    // Six keys are sent and two of them, the letter and the hyphen, are refused with a beep each.
    // The digits on both sides of a refused key still go in, which gives 1234.
    QTest::keyClicks(Find<QLineEdit>(form, "edtIdBes"), QStringLiteral("12a3-4"));
    EXPECT_EQ(Find<QLineEdit>(form, "edtIdBes")->text(), QStringLiteral("1234"));
    EXPECT_EQ(f.port.Beeps(), 2);
}

// However the text arrives (here a paste), a box holds only what the send file accepts from it.
TEST(MainForm, HeaderBoxesRefuseAPasteTheyWouldNotHold)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    struct TCase
    {
        const char* box;
        QString paste;
        QString text; // the box's text afterwards, from an empty box
    };
    // A paste is taken whole or not at all, unlike typing, where single keys are dropped: "123-45"
    // leaves the box empty and does not become 12345. Leading zeros are kept. The escaped
    // characters are Arabic-Indic digits, which Unicode counts as digits but these boxes do not
    // accept, and a leading blank is refused too.
    const TCase cases[] = {
        {"edtHfKg1", QStringLiteral("2026-"), QString()},
        {"edtHfKg1", QStringLiteral("150"), QStringLiteral("150")},
        {"edtHfKg2", QStringLiteral("99999"), QStringLiteral("99999")},
        {"edtHfKg2", QString::fromUtf8("\u0661\u0665"), QString()},
        {"edtHfKg2", QStringLiteral(" 15"), QString()},
        {"edtIdBes", QStringLiteral("123-45"), QString()},
        {"edtIdBes", QStringLiteral("012345"), QStringLiteral("012345")},
        {"edtIdFor", QStringLiteral("7a"), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " <- " + c.paste.toStdString());
        auto* box = Find<QLineEdit>(form, c.box);
        // The box is emptied first so that the result depends on the paste alone and not on what
        // an earlier case or the start of the form left in it.
        box->clear();
        QApplication::clipboard()->setText(c.paste);
        box->paste();
        EXPECT_EQ(box->text(), c.text);
    }
    // A paste into a box that holds a value keeps the value when the result would not fit.
    auto* kg = Find<QLineEdit>(form, "edtHfKg1");
    kg->setText(QStringLiteral("2026"));
    // Puts the cursor at the end with nothing selected, so the paste is added to the value. The
    // result would be "2026-", the text that the first case of the table refuses, and therefore
    // the box must keep 2026.
    kg->end(false);
    QApplication::clipboard()->setText(QStringLiteral("-"));
    kg->paste();
    EXPECT_EQ(kg->text(), QStringLiteral("2026"));
}

TEST(MainForm, HelpOpensTheManualOnlyWhenItExists)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    Find<QPushButton>(form, "btnHelp")->click();
    EXPECT_TRUE(f.port.Opened().isEmpty());
    // The file is written after the form was constructed, so the second click can open it only if
    // the window looks for the manual at the time of the click.
    f.env.WriteFile(f.globals.ManualFileName(), "%PDF");
    Find<QPushButton>(form, "btnHelp")->click();
    EXPECT_EQ(f.port.Opened(), QStringList{f.globals.ManualFileName()});
}

// The manual as the build made it, at the page of the step the window is in: resumed at step 5
// and at step 0 with nothing to resume.
TEST(MainForm, HelpOpensTheBuiltManualAtTheStepsPage)
{
    // Names the folder of the built manual for the forms in this test. It is a setting of the
    // whole process, so it is removed again at the end and does not reach the tests that run
    // later.
    qputenv("DRAVIK_MANUAL_DIR", DRAVIK_BUILT_MANUAL_DIR);
    // Both rounds save the same settings and differ only in the list: with 3 rows the form resumes
    // at step 5, and with none it starts at step 0 although the settings say that scanning is
    // done.
    for (const int rows : {3, 0}) {
        TFormFixture f;
        f.globals.ForNr = 7;
        f.globals.BesNr = 12345;
        f.globals.ScanOrder = 1;
        f.globals.ScanningDone = true; // a list of step 5
        ASSERT_TRUE(f.globals.Save(true));
        if (rows > 0)
            SaveListWithRows(rows);
        f.env.WriteFile(f.globals.ManualFileName(), "%PDF"); // the shipped manual comes first
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        const int step = rows > 0 ? 5 : 0;
        ASSERT_EQ(form.Controller().StepCounter().State(), step);
        Find<QPushButton>(form, "btnHelp")->click();
        ASSERT_EQ(f.port.Opened().size(), 1);
        const QUrl url(f.port.Opened().first());
        // The step number is part of the page name, so step 5 must open steg-5.html. The title
        // inside the page is checked as well, which catches a page that has the right name but
        // describes another step.
        EXPECT_EQ(url, QUrl::fromLocalFile(QStringLiteral(DRAVIK_BUILT_MANUAL_DIR "/steg-%1.html").arg(step)));
        const QByteArray page = TTestEnvironment::ReadFile(url.toLocalFile());
        EXPECT_TRUE(page.contains(QStringLiteral("<title>Steg %1: ").arg(step).toUtf8()))
            << page.left(400).toStdString();
        form.hide();
    }
    qunsetenv("DRAVIK_MANUAL_DIR");
}

TEST(MainForm, ASecondStartEndsAtOnce)
{
    TTestEnvironment env;
    // Both child processes inherit this variable, so they compete for the same instance name. The
    // process number of the test makes the scope its own, so a copy started outside this test does
    // not count as the first one. It must be set before the first start.
    qputenv("DRAVIK_INSTANCE_SCOPE", QByteArray::number(QCoreApplication::applicationPid()));
    QProcess first;
    first.start(QStringLiteral(DRAVIK_PROGRAM_PATH), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy takes the name at once when it starts; give it a moment.
    QThread::msleep(500);
    ASSERT_EQ(first.state(), QProcess::Running);
    QProcess second;
    second.start(QStringLiteral(DRAVIK_PROGRAM_PATH), {});
    // The second copy has ten seconds to end by itself with exit code 0. The exit code is read
    // only if the process has finished. One that is still running is killed before the check, so a
    // failure leaves no stray window behind.
    const bool secondEnded = second.waitForFinished(10000) && second.exitCode() == 0;
    if (!secondEnded)
        second.kill();
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy keeps running";
    first.kill();
    first.waitForFinished();
    qunsetenv("DRAVIK_INSTANCE_SCOPE");
}

TEST(MainForm, WorkAreaAndButtonBarFollowTheHeight)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    const QWidget* header = Find<QWidget>(form, "pnlHeader");
    const QWidget* work = Find<QWidget>(form, "pnlWork");
    const QWidget* buttons = Find<QWidget>(form, "pnlButtons");
    const QWidget* grid = Find<QWidget>(form, "pnlGrid");
    // The heights at the starting size are the reference for the loop: the header and the button
    // bar must keep them at each window height, and the work area takes up the difference.
    const int headerHeight = header->height();
    const int buttonBarHeight = buttons->height();
    const int toolbarHeight = Find<QWidget>(form, "tlbGrid")->height();
    // Taller, then shorter again down to the smallest height.
    for (int height : {900, 720, 650}) {
        SCOPED_TRACE(height);
        form.resize(form.width(), height);
        Settle();
        // Stops here if the window did not take the requested height, since the layout checks
        // below would then measure some other size.
        ASSERT_EQ(form.height(), height);
        EXPECT_EQ(header->height(), headerHeight);
        // The button bar keeps its height at the bottom; the work area takes the rest.
        EXPECT_EQ(buttons->height(), buttonBarHeight);
        EXPECT_EQ(buttons->geometry().bottom(), form.rect().bottom());
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height. A
        // header at 0 that is 100 high has its bottom at 99, so the work area must start at 100;
        // the + 1 here and below says that the parts touch without a gap or an overlap.
        EXPECT_EQ(work->y(), header->geometry().bottom() + 1);
        EXPECT_EQ(work->geometry().bottom() + 1, buttons->y());
        EXPECT_EQ(work->width(), form.width());
        // The rack view and the grid panel fill the work area.
        EXPECT_EQ(Find<QWidget>(form, "pnlScan")->geometry(), work->rect());
        EXPECT_EQ(grid->geometry(), work->rect());
        // In the grid panel the grids take the height between the toolbar and the summary bars.
        for (const char* name : {"pnlGridScanSummary", "pnlGridNoScanSummary", "pnlGridDetailCalculation"}) {
            const QWidget* bar = Find<QWidget>(form, name);
            EXPECT_EQ(bar->geometry().bottom(), grid->rect().bottom()) << name;
            EXPECT_EQ(bar->width(), grid->width()) << name;
        }
        // The lower edge of both grids is measured against the top of this one summary bar, while
        // all three bars were checked above to stand on the bottom of the panel.
        const int summaryTop = Find<QWidget>(form, "pnlGridScanSummary")->y();
        for (const char* name : {"dbgData", "dbgMilkings"}) {
            const QWidget* table = Find<QWidget>(form, name);
            EXPECT_EQ(table->y(), toolbarHeight) << name;
            EXPECT_EQ(table->geometry().bottom() + 1, summaryTop) << name;
            EXPECT_EQ(table->width(), grid->width()) << name;
        }
    }
}

// Returns null when the platform has no screen of that name. The test for small screens uses this
// to skip itself where the offscreen screens are not set up.
QScreen* ScreenNamed(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

// A control lies inside the visible part of the window's content.
bool ShownInViewport(const QScrollArea& area, const QWidget& control)
{
    // The control is translated into the coordinates of the viewport, so the current scroll
    // position is taken into account. One edge outside is enough to fail, because the whole
    // rectangle has to be contained.
    const QRect inViewport(control.mapTo(area.viewport(), QPoint(0, 0)), control.size());
    return area.viewport()->rect().contains(inViewport);
}

// Scrolls the window's content so that the whole control is shown (as the farmer does with the
// scroll bars).
void ScrollTo(QScrollArea& area, const QWidget& control)
{
    const QRect rect(control.mapTo(area.widget(), QPoint(0, 0)), control.size());
    // ensureVisible takes a point and a margin around it, so the centre of the control with half
    // its size as margin covers all of it. The extra 1 makes up for the rounding: a control 75
    // wide gets 38 on each side and not 37.
    area.ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 1, rect.height() / 2 + 1);
    Settle();
}

// On a screen smaller than the window it is made as large as the screen's work area holds, stands
// on it, and its content scrolls so that every control can be reached; on the large screen it
// keeps its size without scroll bars.
TEST(MainForm, FitsASmallScreenAndEveryControlCanBeScrolledTo)
{
    if (!ScreenNamed(kScreen800x600))
        GTEST_SKIP() << "needs the offscreen platform's small screens (tests/support/offscreen_screens.h)";
    {
        SCOPED_TRACE("large screen");
        TFormFixture f;
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        // The reference case: with room enough the window has its full 940 by 650, and the content
        // has exactly the same size, so no scroll bar is needed.
        EXPECT_EQ(form.size(), QSize(940, 650));
        const auto* area = Find<QScrollArea>(form, "sbxMain");
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_EQ(Find<QWidget>(form, "pnlMain")->size(), QSize(940, 650));
        EXPECT_TRUE(form.screen()->availableGeometry().contains(form.frameGeometry()));
    }
    for (const char* name : {kScreen800x600, kScreen1024x600, kScreen1366x768Scaled}) {
        SCOPED_TRACE(name);
        QScreen* screen = ScreenNamed(name);
        ASSERT_NE(screen, nullptr);
        TFormFixture f;
        TMainForm form(f.globals, false);
        // Opened on that screen.
        form.setScreen(screen);
        // The screen and the position are set before show(), so the window has to fit itself at
        // its first appearance and not after a later move, which the last block tests.
        form.move(screen->availableGeometry().topLeft());
        form.show();
        Settle();
        const QRect work = screen->availableGeometry();
        // The frame margins come from the native window, which exists once the form is shown. They
        // count because the frame, and not just the content, must stay inside the work area.
        const QMargins frame = form.windowHandle()->frameMargins();
        auto* area = Find<QScrollArea>(form, "sbxMain");
        // Guards the test itself: a screen that is large enough in both directions would need no
        // fitting, and the checks below would prove nothing.
        ASSERT_TRUE(work.width() < 940 || work.height() < 650) << work.width() << 'x' << work.height();
        EXPECT_EQ(form.screen(), screen);
        EXPECT_TRUE(work.contains(form.frameGeometry()));
        // Short only: the window takes the vertical scroll bar beside the content.
        EXPECT_EQ(form.width(),
                  std::min(940 + area->verticalScrollBar()->width(), work.width() - frame.left() - frame.right()));
        // The height is the full 650 if it fits, otherwise what the work area leaves after the top
        // and bottom frame.
        EXPECT_EQ(form.height(), std::min(650, work.height() - frame.top() - frame.bottom()));
        EXPECT_EQ(area->geometry(), form.rect());
        // The content keeps its layout; the window shows a part of it.
        EXPECT_EQ(Find<QWidget>(form, "pnlMain")->size(), QSize(940, 650));
        EXPECT_TRUE(area->verticalScrollBar()->isVisible());
        // The vertical scroll bar takes its width from the space for the content, so showing all
        // 940 pixels needs 940 plus the width of the bar. A work area just 940 wide would still
        // have to scroll sideways.
        EXPECT_EQ(area->horizontalScrollBar()->isVisible(), work.width() < 940 + area->verticalScrollBar()->width());
        for (const char* control : {"btnNext", "btnClose", "btnBack", "btnHelp", "edtIdFor", "edtHfKg2", "pnlInfo"}) {
            QWidget* widget = Find<QWidget>(form, control);
            ScrollTo(*area, *widget);
            EXPECT_TRUE(ShownInViewport(*area, *widget)) << control;
        }
        // Scrolled to it, "&Stäng" works as anywhere (step 0 closes without a question).
        QWidget* close = Find<QWidget>(form, "btnClose");
        ScrollTo(*area, *close);
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
    {
        SCOPED_TRACE("moved to a small screen");
        TFormFixture f;
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        QScreen* small = ScreenNamed(kScreen800x600);
        // Moves a window that is already open, at its full size, to a place 10 pixels inside the
        // small screen. It must shrink to 800 by 600 with its frame, and it cannot keep the offset
        // either, since a frame of that size would then reach past the edge.
        form.move(small->availableGeometry().topLeft() + QPoint(10, 10));
        Settle();
        ASSERT_EQ(form.screen(), small);
        EXPECT_EQ(form.frameGeometry().size(), QSize(800, 600));
        EXPECT_TRUE(small->availableGeometry().contains(form.frameGeometry()));
    }
}

TEST(MainForm, RackPositionsAreNumberedFromTheTopLeft)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    TRackView* rack = Find<TRackView>(form, "pnlScan");
    struct TCase
    {
        int position;
        int row;
        int column;
    };
    // Ten squares stand in a row, so position p has row (p - 1) / 10 and column (p - 1) % 10: 51
    // gives row 5, column 0, and 60 gives row 5, column 9. The cases cover both ends of a row and
    // the change from one row to the next.
    for (const TCase& c : {TCase{1, 0, 0}, TCase{10, 0, 9}, TCase{11, 1, 0}, TCase{51, 5, 0}, TCase{60, 5, 9}}) {
        QLabel* square = rack->PositionSquare(c.position);
        ASSERT_NE(square, nullptr) << c.position;
        EXPECT_EQ(square->text(), QString::number(c.position));
        EXPECT_EQ(square->size(), QSize(69, 69));
        // Distances are taken from square 1, so the place of the rack inside its view does not
        // matter. A square is 69 wide and the step is 70, which leaves one pixel between
        // neighbours; position 10 therefore starts 630 to the right.
        const QLabel* first = rack->PositionSquare(1);
        EXPECT_EQ(square->x() - first->x(), c.column * 70) << c.position;
        EXPECT_EQ(square->y() - first->y(), c.row * 70) << c.position;
    }
    // The window's own order puts the first square of each row at the right.
    EXPECT_EQ(rack->findChild<QLabel*>(QStringLiteral("Panel1")), rack->PositionSquare(10));
    // Colours are set and read by position, with the same numbering as PositionSquare and not that
    // of the object names.
    rack->SetPositionColour(7, TRackView::MarkedEmptyColour());
    EXPECT_EQ(rack->PositionColour(7), QColor(0, 128, 128));
}

// Every label of the header shows its whole text and no control lies over another one.
TEST(MainForm, HeaderLabelsAreNotCoveredOrCut)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    for (const char* groupName : {"gbxTestDate", "gbxHomeConsumption"}) {
        SCOPED_TRACE(groupName);
        const QWidget* group = Find<QWidget>(form, groupName);
        // Only direct children are taken, because their geometry is given in the coordinates of
        // the group. Widgets nested deeper count from their own parent, and comparing them here
        // would give false overlaps.
        const QList<QWidget*> controls = group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (const QWidget* control : controls) {
            // Controls without an object name are reported by their text, so that a failing label
            // can still be recognised in the output.
            const QString name = control->objectName().isEmpty() ? control->property("text").toString()
                                                                 : control->objectName();
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(group->rect().contains(control->geometry()));
            if (const auto* label = qobject_cast<const QLabel*>(control)) {
                // A label that wraps can be narrower than its text and is cut off only if it is
                // too low for its width. A label on one line is cut off if it is narrower than its
                // text needs.
                if (label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                } else {
                    EXPECT_GE(label->width(), label->sizeHint().width());
                }
            }
            for (const QWidget* other : controls) {
                // Two controls may share a place as long as one of them is hidden, so overlap
                // counts only between visible ones. The check that a control lies inside the group
                // applies to hidden ones too.
                if (other != control && other->isVisible() && control->isVisible()) {
                    EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                        << other->objectName().toStdString() << other->property("text").toString().toStdString();
                }
            }
        }
    }
}

// The caption is one text that the layout wraps; a click on it ticks the box like a click on the
// box itself.
TEST(MainForm, NoAnalysesCaptionWrapsWithoutAHardBreak)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* box = Find<QCheckBox>(form, "chbNoAnalyzesLastMonth");
    const QString caption = QStringLiteral("Föregående månad = provningsfri");
    EXPECT_EQ(box->accessibleName(), caption);
    auto* label = Find<QLabel>(form, "lblNoAnalyzesLastMonth");
    EXPECT_EQ(label->text(), caption);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->buddy(), box);
    // Goes through the text of all widgets in the window, not just this caption, so a line break
    // put into another label or button by hand fails here as well.
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        EXPECT_FALSE(w->property("text").toString().contains(QLatin1Char('\n'))) << w->objectName().toStdString();
    }
    ASSERT_FALSE(box->isChecked());
    // In Qt a buddy only receives the focus through the shortcut key of the label; a mouse click
    // on the label does nothing by itself. The window has to pass the click on, and the second
    // click shows that it toggles the box and does not merely set it.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
}

namespace {

// Reads the yield back from the saved file through a list of its own, so it shows what was stored
// and not what a form still holds. A list that cannot be loaded gives a text in place of the
// number the callers expect.
TValue SavedAverageYield(int row)
{
    TTestMilking tm;
    if (!tm.LoadMilkingList())
        return TValue::FromText(QStringLiteral("no list"));
    // Callers count rows from 0 like the grid model, while record numbers start at 1.
    tm.cdsData.SetRecNo(row + 1);
    return tm.cdsData.Value(QStringLiteral("AverageYield"));
}

} // namespace

// A value typed into a cell is saved however the window is closed: a click on "&Stäng" (the
// editor loses the focus to the button) or a close while the editor is still open.
TEST(MainForm, ATypedValueIsSavedOnClosing)
{
    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "close");
        TFormFixture f;
        f.globals.ScanningDone = true; // a list of step 5
        ASSERT_TRUE(f.globals.Save(true));
        SaveListWithRows(2);
        {
            TMainForm form(f.globals, false);
            form.show();
            Settle();
            ASSERT_EQ(form.WorkPanel(), TWorkPanel::Grid);
            // Row 1 is the second row. The decimal comma is typed as a Swedish user would and must
            // be stored as 12.5. No Enter follows, so the editor is still open when the window is
            // asked to close.
            TypeIntoCell(Find<QTableView>(form, "dbgData"), 1, QStringLiteral("Avk 24 t"), QStringLiteral("12,5"));
            if (click)
                QTest::mouseClick(Find<QPushButton>(form, "btnClose"), Qt::LeftButton);
            else
                form.close();
            Settle();
            EXPECT_FALSE(form.isVisible());
        }
        // Checked after the form has gone out of scope, when only the file can supply the value.
        EXPECT_EQ(SavedAverageYield(1), TValue::FromFloat(12.5));
    }
}

// A value the list refuses is reported and the window stays with the edit to correct.
TEST(MainForm, ARefusedValueKeepsTheWindowOpen)
{
    // The expected message is obtained by making a separate list refuse the same value, so the
    // test repeats neither the wording nor the permitted range. The trial row is cancelled and not
    // saved. If 150 were accepted, the text would stay empty and the check below would stop the
    // test.
    QString outOfRange;
    {
        TTestMilking tm;
        tm.cdsData.Append();
        try {
            tm.cdsData.Field(QStringLiteral("AverageYield")).SetText(QStringLiteral("150"));
        } catch (const EDatabaseError& e) {
            outOfRange = e.Message();
        }
        tm.cdsData.Cancel();
    }
    ASSERT_FALSE(outOfRange.isEmpty());
    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "close");
        TFormFixture f;
        SaveListWithRows(2);
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        auto* grid = Find<QTableView>(form, "dbgData");
        TypeIntoCell(grid, 0, QStringLiteral("Avk 24 t"), QStringLiteral("150"));
        // Queued only now because typing leaves the editor open; the list refuses the value when
        // the close or the click on the button tries to post it.
        f.port.Expect(outOfRange, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        if (click)
            QTest::mouseClick(Find<QPushButton>(form, "btnClose"), Qt::LeftButton);
        else
            EXPECT_FALSE(form.close());
        Settle();
        EXPECT_EQ(f.port.PendingExpectations(), 0);
        // The window is still open with the row being edited, so the same cell can be typed again.
        // With 15 in place of 150 the next close goes through and the value reaches the file.
        EXPECT_TRUE(form.isVisible());
        // Corrected, the next close saves it.
        TypeIntoCell(grid, 0, QStringLiteral("Avk 24 t"), QStringLiteral("15"));
        EXPECT_TRUE(form.close());
        EXPECT_EQ(SavedAverageYield(0), TValue::FromFloat(15.0));
    }
}

namespace {

// Points the web API at a loopback port where nothing listens; the message a fetch then shows.
QString WebApiDown(TGlobals& globals)
{
    const QString down = QStringLiteral("http://127.0.0.1:1/api");
    // The address goes into the settings file and into the settings in memory, so the fetch finds
    // it whether it uses the loaded value or reads the file again.
    TIniFile(globals.SettingsFileName())
        .WriteString(QStringLiteral("WebApiTestMilking"), QStringLiteral("BaseURI"), down);
    globals.BaseURI = down;
    try {
        // Makes a request of its own to the dead port and returns the text of the error, which the
        // fetch dialog is then expected to show. The wording is thus taken from the running system
        // and not written into the test. If no error came, the result would be empty.
        CoApiProxyService().Post(down, QStringLiteral("v1/Authenticate"), nullptr, nullptr, QString());
    } catch (const EApiProxyError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

// "&Nästa >" and "< &Tillbaka" post the open edit first; a new row without CowId is reported
// and the step stays; an untouched new row is dropped.
TEST(MainForm, WizardMovesPostTheOpenEdit)
{
    TFormFixture f;
    f.globals.ScanOrder = 0;
    ASSERT_TRUE(f.globals.Save(true));
    SaveListWithRows(2);
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    ASSERT_EQ(form.Controller().StepCounter().State(), 1);
    TCursor& data = form.Controller().TestMilking().cdsData;

    // The row is started through the cursor and gets a yield but no cow number. Because it has
    // been changed it cannot simply be dropped, and posting it fails on the required CowId, so the
    // button must leave both the step and the row as they are.
    data.Append();
    data.Field(QStringLiteral("AverageYield")).SetFloat(20.0);
    f.port.Expect(FieldMessages::Required(data.Table().FieldByName(QStringLiteral("CowId"))), TMsgDlgType::Error,
                  TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    Find<QPushButton>(form, "btnBack")->click();
    Settle();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    EXPECT_EQ(form.Controller().StepCounter().State(), 1);
    EXPECT_EQ(data.State(), TDataSetState::Insert);

    // The move posts the row; step 2 then finds no management system, asks the web API (a loopback
    // port where nothing listens) and falls back to step 1.
    data.Field(QStringLiteral("CowId")).SetInteger(77);
    // The address is changed just before the move that needs it, and the expected message is
    // queued before the click, since the click does not return until the dialog is closed.
    const QString refused = WebApiDown(f.globals);
    f.port.Expect(refused, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    {
        // The fetch dialog is modal and runs its own event loop inside click(), so the driver must
        // be in place beforehand. It presses start, which fails against the dead port, and then
        // close; Done() confirms that the dialog really appeared.
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnStart", "bbnClose"});
        });
        Find<QPushButton>(form, "btnNext")->click();
        Settle();
        EXPECT_TRUE(fetch.Done());
    }
    EXPECT_EQ(data.State(), TDataSetState::Browse);
    // The two saved rows and the new one for cow 77: the row was posted although the step that
    // followed it failed.
    EXPECT_EQ(data.RecordCount(), 3);
    EXPECT_EQ(form.Controller().StepCounter().State(), 1);
    EXPECT_EQ(f.port.PendingExpectations(), 0);

    // The same move once more, now with a new row in which nothing was entered. Only the message
    // of the failed fetch is queued, none about CowId, and the count stays at 3 because the empty
    // row is dropped and not posted.
    form.Controller().StepCounter().SetState(1);
    data.Append();
    f.port.Expect(refused, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    {
        const TModalDriver fetch("EventDataImportDlg", [](QWidget& dialog) {
            ClickButtons(dialog, {"bbnStart", "bbnClose"});
        });
        Find<QPushButton>(form, "btnNext")->click();
        Settle();
        EXPECT_TRUE(fetch.Done());
    }
    EXPECT_EQ(data.State(), TDataSetState::Browse);
    EXPECT_EQ(data.RecordCount(), 3);
}

// The grid follows the list-editing rules: only the input columns open an editor, by the kind of
// row, and a yield typed in answers the note "Saknar 24 tim avkastning" at once.
TEST(MainForm, TheGridEditsByTheListRules)
{
    TFormFixture f;
    {
        // Two kinds of row are needed: an ordinary cow with the note about a missing yield, and a
        // tank sample, which is told apart by its special cow number.
        TTestMilking tm;
        tm.cdsData.Append();
        tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(123);
        tm.cdsData.Field(QStringLiteral("Notes")).SetString(QStringLiteral("Saknar 24 tim avkastning"));
        tm.cdsData.Post();
        tm.cdsData.Append();
        TTestMilking::AssignTankSampleCowId(tm.cdsData, TTestMilking::TankSample1);
        tm.cdsData.Post();
        ASSERT_TRUE(tm.SaveMilkingList());
    }
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* grid = Find<QTableView>(form, "dbgData");
    const QAbstractItemModel* model = grid->model();
    // Looks the column up by field name, so the order of the columns does not matter. A missing
    // column throws, because an invalid index has no editable flag and the checks for a locked
    // cell would then pass for the wrong reason.
    const auto editable = [model](int row, const QString& field) {
        const int c = GridColumn(model, field);
        if (c < 0)
            throw std::logic_error("no such column");
        return bool(model->flags(model->index(row, c)) & Qt::ItemIsEditable);
    };
    // The cow row takes a Code2 but not a Yield. The tank sample row locks Code2 and its cow
    // number and still takes a Code1, so the answer depends on the row as well as on the column.
    EXPECT_TRUE(editable(0, QStringLiteral("Code2")));
    EXPECT_FALSE(editable(0, QStringLiteral("Yield")));
    EXPECT_FALSE(editable(1, QStringLiteral("Code2")));
    EXPECT_FALSE(editable(1, QStringLiteral("CowId")));
    EXPECT_TRUE(editable(1, QStringLiteral("Code1")));

    QWidget* editor = TypeIntoCell(grid, 0, QStringLiteral("Avk 24 t"), QStringLiteral("20,0"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    TCursor& data = form.Controller().TestMilking().cdsData;
    // Enter may have moved the grid on, so the cursor is put back on cow 123 before its values are
    // read. The typed yield must also have cleared the note about its absence.
    ASSERT_TRUE(data.Locate(QStringLiteral("CowId"), {TValue::FromInteger(123)}));
    EXPECT_EQ(data.Value(QStringLiteral("AverageYield")), TValue::FromFloat(20.0));
    EXPECT_TRUE(data.Value(QStringLiteral("Notes")).IsNull());
    EXPECT_TRUE(form.close());
}

// "Ta bort rad" on one of three vials of cow 123: after the question the other two count 2;
// "Lägg till rad" appends a row and puts the grid on its CowId.
TEST(MainForm, RowsAreDeletedAndAddedFromTheToolbar)
{
    TFormFixture f;
    {
        TTestMilking tm;
        // Three vials of one cow, each saying that there are 3 milkings. The number is stored in
        // each row, so deleting one of them has to change the other two.
        for (int position = 1; position <= 3; ++position) {
            tm.cdsData.Append();
            tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(123);
            tm.cdsData.Field(QStringLiteral("Milkings")).SetInteger(3);
            tm.cdsData.Field(QStringLiteral("Position")).SetInteger(position);
            tm.cdsData.Post();
        }
        ASSERT_TRUE(tm.SaveMilkingList());
    }
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* grid = Find<QTableView>(form, "dbgData");
    auto* deleteRow = Find<QToolButton>(form, "sbnDeleteRow");
    TCursor& data = form.Controller().TestMilking().cdsData;
    // Selecting the second row in the grid must move the cursor of the list as well, because the
    // delete button acts on the current row. Position 2 confirms that before anything is deleted.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    Settle();
    EXPECT_EQ(data.Value(QStringLiteral("Position")), TValue::FromInteger(2));
    EXPECT_TRUE(deleteRow->isEnabled());

    f.port.Expect(QStringLiteral("Ta bort aktuell rad?\r\rKom ihåg att ta provkoppen ur kassetten!"),
                  TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    QTest::mouseClick(deleteRow, Qt::LeftButton);
    Settle();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // The remaining rows now say 2 milkings but keep their own positions 1 and 3. The positions
    // are not renumbered, as they tell where the vials stand.
    for (int row = 0; row < 2; ++row) {
        const QAbstractItemModel* model = grid->model();
        EXPECT_EQ(model->index(row, GridColumn(model, QStringLiteral("Milkings"))).data().toString(),
                  QStringLiteral("2"));
        EXPECT_EQ(model->index(row, GridColumn(model, QStringLiteral("Position"))).data().toString(),
                  row == 0 ? QStringLiteral("1") : QStringLiteral("3"));
    }

    QTest::mouseClick(Find<QToolButton>(form, "sbnAddRow"), Qt::LeftButton);
    Settle();
    EXPECT_EQ(data.State(), TDataSetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // Row 2 is the third row, the new one after the two that were left. The model already counts
    // it although it has not been posted.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->model()->headerData(grid->currentIndex().column(), Qt::Horizontal, TTableModel::FieldNameRole),
              QVariant(QStringLiteral("CowId")));
    // Closing drops the untouched new row and keeps the two vials.
    EXPECT_TRUE(form.close());
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    EXPECT_EQ(saved.cdsData.RecordCount(), 2);
}

// The code columns open the pick lists with the row's offer; a chosen item is stored, a typed
// code not on offer is refused with "Felaktig diversekod angiven!" and the pick list comes back.
TEST(MainForm, CodesAreChosenInThePickLists)
{
    TFormFixture f;
    f.globals.ScanningDone = true; // a list of step 5
    ASSERT_TRUE(f.globals.Save(true));
    {
        TTestMilking tm;
        tm.cdsData.Append();
        tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(123);
        tm.cdsData.Field(QStringLiteral("AverageYield")).SetFloat(25.0);
        tm.cdsData.Post();
        ASSERT_TRUE(tm.SaveMilkingList());
    }
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* grid = Find<QTableView>(form, "dbgData");
    TCursor& data = form.Controller().TestMilking().cdsData;
    // Found by field name; -1 would mean that the column is missing, and the index built from it
    // would then point nowhere.
    const int code1Column = GridColumn(grid->model(), QStringLiteral("Code1"));
    ASSERT_GE(code1Column, 0);
    const QModelIndex cell = grid->model()->index(0, code1Column);

    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    Settle();
    auto* pickList = Find<QComboBox>(form, "dbcCode1");
    // The list starts with a blank item. What follows depends on the row: findText gives -1 for a
    // code that is not on offer, as for code 2 here, while code 31 is present.
    EXPECT_EQ(pickList->maxVisibleItems(), 20);
    EXPECT_EQ(pickList->itemText(0), QStringLiteral("   "));
    EXPECT_EQ(pickList->findText(QStringLiteral("2 Sinläggning")), -1);
    EXPECT_GE(pickList->findText(QStringLiteral("31 PCR-/Mastitanalys")), 0);
    pickList->setCurrentIndex(pickList->findText(QStringLiteral("10 Ej dräktig")));
    QTest::keyClick(pickList, Qt::Key_Return);
    Settle();
    // The list stores only the number 10, while the cell shows the number with its text.
    EXPECT_EQ(data.Value(QStringLiteral("Code1")), TValue::FromInteger(10));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("10 Ej dräktig"));

    grid->edit(cell);
    Settle();
    // The pick list is looked up again because the earlier editor was closed with Enter, and the
    // old pointer may no longer be valid.
    pickList = Find<QComboBox>(form, "dbcCode1");
    pickList->lineEdit()->selectAll();
    QTest::keyClicks(pickList->lineEdit(), QStringLiteral("7"));
    f.port.Expect(QStringLiteral("Felaktig diversekod angiven!"), TMsgDlgType::Information, TMsgDlgBtn::OK,
                  TMsgDlgBtn::OK);
    QTest::keyClick(pickList, Qt::Key_Return);
    Settle();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    // The refused 7 was not stored; the row keeps the code chosen before.
    EXPECT_EQ(data.Value(QStringLiteral("Code1")), TValue::FromInteger(10));
    // The pick list is open again for a correction.
    ASSERT_NE(grid->indexWidget(cell), nullptr);
    EXPECT_EQ(grid->indexWidget(cell)->objectName(), QStringLiteral("dbcCode1"));
    EXPECT_TRUE(form.close());
}

// Code1Date takes a compact date as the farmer types it.
TEST(MainForm, Code1DateTakesACompactDate)
{
    TFormFixture f;
    {
        TTestMilking tm;
        tm.cdsData.Append();
        tm.cdsData.Field(QStringLiteral("CowId")).SetInteger(123);
        tm.cdsData.Field(QStringLiteral("Code1")).SetInteger(73);
        tm.cdsData.Post();
        ASSERT_TRUE(tm.SaveMilkingList());
    }
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    // Six digits are read as year, month and day, so 240115 becomes 15 January 2024.
    QWidget* editor = TypeIntoCell(Find<QTableView>(form, "dbgData"), 0, QStringLiteral("Datum"),
                                   QStringLiteral("240115"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(form.Controller().TestMilking().cdsData.Value(QStringLiteral("Code1Date")),
              TValue::FromDate(QDate(2024, 1, 15)));
    EXPECT_TRUE(form.close());
}

// Tab past the last input column of the last row appends a row on its CowId; Enter moves on like
// Tab; entering the grid of an empty list starts the first row.
TEST(MainForm, NewRowsFromTheKeyboard)
{
    TFormFixture f;
    SaveListWithRows(1);
    {
        TMainForm form(f.globals, false);
        form.show();
        Settle();
        auto* grid = Find<QTableView>(form, "dbgData");
        const QAbstractItemModel* model = grid->model();
        const int code2 = GridColumn(model, QStringLiteral("Code2"));
        grid->setFocus();
        grid->setCurrentIndex(model->index(0, code2));
        Settle();
        // The grid shows its editor at once: the key goes to the pick list.
        ASSERT_NE(grid->indexWidget(model->index(0, code2)), nullptr);
        // The key goes to the widget with the focus, which is the pick list open in the cell and
        // not the grid. The grid must still notice Tab there and, as this is the last input column
        // of the last row, append a row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
        TCursor& data = form.Controller().TestMilking().cdsData;
        EXPECT_EQ(data.State(), TDataSetState::Insert);
        ASSERT_EQ(model->rowCount(), 2);
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_EQ(model->headerData(grid->currentIndex().column(), Qt::Horizontal, TTableModel::FieldNameRole),
                  QVariant(QStringLiteral("CowId")));
        QWidget* editor = TypeIntoCell(grid, 1, QStringLiteral("Löpnr"), QStringLiteral("55"));
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
        EXPECT_EQ(data.Value(QStringLiteral("CowId")), TValue::FromInteger(55));
        // After Enter in CowId the current cell is StartDate in the new row, so Enter moves along
        // the row and does not stay on the cell.
        EXPECT_EQ(model->headerData(grid->currentIndex().column(), Qt::Horizontal, TTableModel::FieldNameRole),
                  QVariant(QStringLiteral("StartDate")));
        EXPECT_TRUE(form.close());
    }
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    std::vector<qint64> cows;
    // Reads the saved cow numbers in list order: 10 from the prepared row and 55 from the row
    // typed in, which was never posted explicitly and reached the file through the close.
    for (saved.cdsData.First(); !saved.cdsData.Eof(); saved.cdsData.Next())
        cows.push_back(saved.cdsData.Value(QStringLiteral("CowId")).AsInteger());
    EXPECT_EQ(cows, (std::vector<qint64>{10, 55}));
}

TEST(MainForm, EnteringAnEmptyGridStartsARow)
{
    TFormFixture f;
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    // No list was saved, so the form starts at step 0 without the grid. Step 1 brings it up, and
    // it must be visible before it can take the focus.
    form.Controller().StepCounter().SetState(1);
    Settle();
    auto* grid = Find<QTableView>(form, "dbgData");
    ASSERT_TRUE(grid->isVisible());
    // Focus alone must start the row; no key or click follows. The model then counts one row
    // although nothing has been posted.
    grid->setFocus();
    Settle();
    EXPECT_EQ(form.Controller().TestMilking().cdsData.State(), TDataSetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

// "Markera inmatningsfält" paints every column but the input columns in the titles' colour.
TEST(MainForm, HighlightingLeavesOnlyTheInputColumnsWhite)
{
    TFormFixture f;
    SaveListWithRows(1);
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* grid = Find<QTableView>(form, "dbgData");
    auto* toggle = Find<QToolButton>(form, "sbnHighlightEditColumns");
    const QAbstractItemModel* model = grid->model();
    // The expected colour is taken from the header of the grid, so the test holds for whatever
    // palette is in use.
    const QColor title = grid->horizontalHeader()->palette().color(QPalette::Button);
    const QStringList inputs{QStringLiteral("CowId"), QStringLiteral("AverageYield"), QStringLiteral("Code1"),
                             QStringLiteral("Code1Date"), QStringLiteral("Code2")};
    // Off, on and off again, so that the last round shows that the colours are also taken away. A
    // click toggles the button, hence it is pressed only when its state differs from the wanted
    // one.
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        if (toggle->isChecked() != on)
            toggle->click();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString field = model->headerData(c, Qt::Horizontal, TTableModel::FieldNameRole).toString();
            const QVariant background = model->index(0, c).data(Qt::BackgroundRole);
            SCOPED_TRACE(field.toStdString());
            if (on && !inputs.contains(field)) {
                EXPECT_EQ(background.value<QColor>(), title);
            } else {
                EXPECT_FALSE(background.isValid());
            }
        }
    }
    // The last round left the highlighting off, so this click turns it on, and the header values
    // read from the form must report it.
    toggle->click();
    EXPECT_TRUE(form.ReadHeader().highlightEditColumns);
}

// Leaving a new row the list cannot take is refused once, with one message, and the grid goes
// back to the row.
TEST(MainForm, LeavingARowThatCannotBePostedIsReportedOnce)
{
    TFormFixture f;
    SaveListWithRows(2);
    TMainForm form(f.globals, false);
    form.show();
    Settle();
    auto* grid = Find<QTableView>(form, "dbgData");
    TCursor& data = form.Controller().TestMilking().cdsData;
    QTest::mouseClick(Find<QToolButton>(form, "sbnAddRow"), Qt::LeftButton);
    Settle();
    // Entering a yield makes this a changed row, which must be posted when it is left. A new row
    // with nothing entered would be dropped without a message, and the test would see no refusal.
    data.Field(QStringLiteral("AverageYield")).SetFloat(12.0);
    f.port.Expect(FieldMessages::Required(data.Table().FieldByName(QStringLiteral("CowId"))), TMsgDlgType::Error,
                  TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // Moving to the first row makes the list try to post the new one. The attempt fails on the
    // missing CowId, one message is expected, and the grid must return to row 2, where the new row
    // is still being inserted.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Settle();
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    EXPECT_EQ(data.State(), TDataSetState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The row is given up before closing. Otherwise the close would try to post it as well, and
    // the missing CowId would be refused again.
    data.Cancel();
    EXPECT_TRUE(form.close());
}
