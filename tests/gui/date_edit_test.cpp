// The date box and its calendar as real widgets on the offscreen platform, driven by QTest key and
// mouse events.
#include "gui/date_edit.h"
#include "gui/frm_cal_pop.h"
#include "platform/clock.h"
#include "platform/locale_formats.h"
#include "support/qt_print.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives the date box and its calendar inside a shown window, with the date format set to Swedish
// and the clock stopped at 10 June 2024. A second input field gives the focus somewhere to go,
// because a typed text is turned into a date when the focus leaves the box. The tests compare
// three things after a step: the shown text, the stored date and the number of change signals the
// spy has counted. Calendar tests either open it through the drop-down button, where it runs
// modally, or construct it directly on the box.
const QDate Today(2024, 6, 10);

// The window owns the box, the other field and the layout as Qt children, so m_box and m_other are
// plain pointers that dangle once m_window is reset.
class DateEditTest : public ::testing::Test
{
protected:
    // Format and clock are set before the box is created, so it starts with them. The window has
    // to be active before a test begins, since Qt delivers focus changes to the widgets of the
    // active window; if it does not get there, the assertion fails and the test body is skipped.
    // The spy comes last and starts at zero.
    void SetUp() override
    {
        TLocaleFormats::Set(TLocaleFormats::Swedish());
        TClock::SetFixed(Today);
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_box = new TDateEdit(m_window.get());
        m_box->setObjectName(QStringLiteral("daeTestDate"));
        m_other = new QLineEdit(m_window.get());
        m_other->setObjectName(QStringLiteral("edtOther"));
        layout->addWidget(m_box);
        layout->addWidget(m_other);
        m_window->move(100, 100);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_spy = std::make_unique<QSignalSpy>(m_box, &TDateEdit::OnDateChange);
    }

    void TearDown() override
    {
        // The spy goes before the box it watches, and the fixed clock is released after the box is
        // gone.
        m_spy.reset();
        m_window.reset();
        TClock::Reset();
    }

    void Enter() { m_box->setFocus(Qt::TabFocusReason); }
    void Leave() { m_other->setFocus(Qt::TabFocusReason); }

    // The text is cleared after entering, so what entering selected has no influence on the
    // typing. Clearing does not touch the stored date; it is Leave that makes the box evaluate the
    // new text. A bad date pulls the focus back, so callers check where the focus ended up.
    void TypeAndLeave(const QString& text)
    {
        Enter();
        m_box->clear();
        QTest::keyClicks(m_box, text);
        Leave();
    }

    // Clicks the drop-down button; `drive` gets the calendar while it is shown modally and must
    // close it. A safety timer closes it should the test not.
    void DropDown(const std::function<void(TfrmCalPop&)>& drive)
    {
        bool driven = false;
        // The click below does not return until the modal calendar has closed, so the driver must
        // be queued first. The zero timer then fires inside the calendar's own event loop, while
        // the locals it captured by reference are still alive.
        QTimer::singleShot(0, m_box, [&] {
            auto* calendar = qobject_cast<TfrmCalPop*>(QApplication::activeModalWidget());
            EXPECT_NE(calendar, nullptr);
            if (calendar) {
                EXPECT_TRUE(calendar->isVisible());
                driven = true;
                drive(*calendar);
            }
        });
        // A local timer object, unlike a static single shot, is destroyed on return and cannot
        // close a window that a later test opens.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, &safety, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        safety.start(5000);
        QTest::mouseClick(m_box->DropDownButton(), Qt::LeftButton);
        // If the calendar did not open, the expectations inside drive would not run at all and the
        // test could pass without them.
        EXPECT_TRUE(driven);
        EXPECT_EQ(m_box->findChild<TfrmCalPop*>(), nullptr) << "the calendar is freed after closing";
    }

    std::unique_ptr<QWidget> m_window;
    TDateEdit* m_box = nullptr;
    QLineEdit* m_other = nullptr;
    std::unique_ptr<QSignalSpy> m_spy;
};

TEST_F(DateEditTest, WritingTheDateShowsItAndFiresOnChange)
{
    // Setting a date from code marks the text as modified, as typing would, and signals once.
    m_box->SetDate(QDate(2024, 1, 15));
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-15"));
    EXPECT_TRUE(m_box->isModified());
    EXPECT_EQ(m_spy->count(), 1);

    m_box->setModified(false);
    m_box->SetDate(QDate(2024, 1, 15));
    EXPECT_EQ(m_spy->count(), 1) << "the same date again is no change";
    EXPECT_FALSE(m_box->isModified());

    // With the text emptied the stored date is forgotten first, so the same date shows again.
    m_box->clear();
    EXPECT_EQ(m_box->Date(), QDate(2024, 1, 15));
    m_box->SetDate(QDate(2024, 1, 15));
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-15"));
    EXPECT_EQ(m_spy->count(), 2);

    // An invalid date clears both text and stored date. That counts as a change from 15 January,
    // hence the third signal.
    m_box->SetDate(QDate());
    EXPECT_TRUE(m_box->text().isEmpty());
    EXPECT_FALSE(m_box->Date().isValid());
    EXPECT_EQ(m_spy->count(), 3);
}

TEST_F(DateEditTest, TakesOnlyDigitsBackspaceAndTheSeparator)
{
    Enter();
    // Letters, slash, blank, full stop and comma are dropped as they are typed; what is left of
    // the series is 2024, -, 01, -, 15.
    QTest::keyClicks(m_box, QStringLiteral("2a0/24 -0x1.-1,5"));
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-15"));
    QTest::keyClick(m_box, Qt::Key_Backspace);
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-1"));
    // Cursor keys still move: the digit goes in front.
    QTest::keyClick(m_box, Qt::Key_Home);
    // Home and Right put the cursor behind the first 2, so the 9 lands there: 2024-01-1 becomes
    // 29024-01-1. The filter must let such keys through although they are no accepted characters.
    QTest::keyClick(m_box, Qt::Key_Right);
    QTest::keyClicks(m_box, QStringLiteral("9"));
    EXPECT_EQ(m_box->text(), QStringLiteral("29024-01-1"));
    EXPECT_EQ(m_spy->count(), 0) << "typing alone changes no date";
}

TEST_F(DateEditTest, PastedTextKeepsOnlyTheAcceptedCharacters)
{
    Enter();
    m_box->clear();
    // insert() is the path of a paste and a drop.
    m_box->insert(QStringLiteral("Datum: 2024-01-15 kl 12.00"));
    // The filter works character by character and does not look for a date: the colon, the
    // letters, the blanks and the full stop go, but the digits of 12.00 stay and end up behind the
    // 15.
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-151200"));
    m_box->clear();
    QTest::keyClicks(m_box, QStringLiteral("2024"));
    // Inserting adds to the text at the cursor: 2024 is there already, and -01-15 is what remains
    // of the pasted part. The cursor must end behind the tenth character, so typing can go on from
    // there.
    m_box->insert(QStringLiteral("x-0a1/-1\t5"));
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-15"));
    EXPECT_EQ(m_box->cursorPosition(), 10);
    Leave();
    EXPECT_EQ(m_box->Date(), QDate(2024, 1, 15));
}

TEST_F(DateEditTest, DayZeroAndEarlierAreNoDate)
{
    // The box is empty to begin with, so a refused date changes nothing and gives no signal.
    m_box->SetDate(QDate(1899, 12, 30));
    EXPECT_TRUE(m_box->text().isEmpty());
    EXPECT_FALSE(m_box->Date().isValid());
    EXPECT_EQ(m_spy->count(), 0);

    m_box->SetDate(QDate(2024, 1, 15));
    // With a valid date stored, a date that is too early does not leave the old one standing; it
    // empties the box.
    m_box->SetDate(QDate(1850, 1, 1));
    EXPECT_TRUE(m_box->text().isEmpty());
    EXPECT_FALSE(m_box->Date().isValid());

    // Typed, too: the box is emptied and holds no date.
    for (const char* typed : {"18991230", "1899-12-29"}) {
        SCOPED_TRACE(typed);
        TypeAndLeave(QString::fromLatin1(typed));
        EXPECT_TRUE(m_box->text().isEmpty());
        EXPECT_FALSE(m_box->Date().isValid());
    }
    // 31 December 1899 is the first day the box accepts, one day after day zero.
    TypeAndLeave(QStringLiteral("18991231"));
    EXPECT_EQ(m_box->Date(), QDate(1899, 12, 31));
}

TEST_F(DateEditTest, EnteringSelectsTheFirstPart)
{
    m_box->SetDate(QDate(2024, 1, 15));
    // Leaving first makes the following Enter a real change of focus, even if the box had the
    // focus from the start.
    Leave();
    Enter();
    EXPECT_EQ(m_box->selectedText(), QStringLiteral("2024"));
    // The typed digits replace the selected year and leave the rest, so 2024-01-15 becomes
    // 2023-01-15.
    QTest::keyClicks(m_box, QStringLiteral("2023"));
    EXPECT_EQ(m_box->text(), QStringLiteral("2023-01-15"));
}

TEST_F(DateEditTest, LeavingTurnsCompactFormsIntoTheDate)
{
    struct Case
    {
        const char* typed;
        QDate date;
    };
    // Covers eight digits, six digits, a two-digit year with separators, month and day without
    // leading zeros, and a leap day. For example, 240116 is read as year 24, month 01, day 16 and
    // shown as 2024-01-16. Neighbouring cases must have different dates, because the loop expects
    // one more signal after each.
    const Case cases[] = {
        {"20240115", QDate(2024, 1, 15)}, {"240116", QDate(2024, 1, 16)},     {"24-01-17", QDate(2024, 1, 17)},
        {"2024-1-5", QDate(2024, 1, 5)},  {"2024-02-29", QDate(2024, 2, 29)},
    };
    int fired = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAndLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(m_box->Date(), c.date);
        EXPECT_EQ(m_box->text(), c.date.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(m_spy->count(), ++fired);
        EXPECT_TRUE(m_other->hasFocus());
    }
}

TEST_F(DateEditTest, ABadDateBecomesTodayAndKeepsTheFocus)
{
    m_box->SetDate(QDate(2024, 1, 15));
    TypeAndLeave(QStringLiteral("2024-13-45"));
    EXPECT_EQ(m_box->Date(), Today);
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-06-10"));
    // One signal is for 15 January, the other for the change to today.
    EXPECT_EQ(m_spy->count(), 2);
    EXPECT_EQ(QApplication::focusWidget(), m_box);
    EXPECT_FALSE(m_other->hasFocus());

    // Today stored already: the bad text still gives way to today's date.
    Leave();
    // The box now holds a valid date, so the focus can go. The next part needs that to happen,
    // hence the assertion.
    ASSERT_TRUE(m_other->hasFocus());
    TypeAndLeave(QStringLiteral("20241345"));
    EXPECT_EQ(m_box->Date(), Today);
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-06-10"));
    EXPECT_EQ(QApplication::focusWidget(), m_box);

    // The box is usable afterwards: a good date typed now is taken.
    m_box->clear();
    QTest::keyClicks(m_box, QStringLiteral("240301"));
    Leave();
    EXPECT_EQ(m_box->Date(), QDate(2024, 3, 1));
    EXPECT_TRUE(m_other->hasFocus());
}

TEST_F(DateEditTest, LeavingAnEmptyBoxChangesNothing)
{
    m_box->SetDate(QDate(2024, 1, 15));
    // Typing an empty text just clears the box before leaving. The stored 15 January survives
    // behind the empty text, unlike after SetDate with an invalid date, which forgets it.
    TypeAndLeave(QString());
    EXPECT_EQ(m_spy->count(), 1);
    EXPECT_EQ(m_box->Date(), QDate(2024, 1, 15));
    EXPECT_TRUE(m_box->text().isEmpty());
    EXPECT_TRUE(m_other->hasFocus());
}

// Emptied by typing and left (no change), then the same date typed again: that is a change, so
// that whatever follows the date (the home consumption) comes back. Typed over without emptying,
// the same date stays no change.
TEST_F(DateEditTest, TheSameDateTypedAfterEmptyingIsAChange)
{
    m_box->SetDate(QDate(2024, 1, 15));
    Enter();
    m_box->selectAll();
    QTest::keyClick(m_box, Qt::Key_Backspace);
    Leave();
    EXPECT_EQ(m_spy->count(), 1);
    EXPECT_EQ(m_box->Date(), QDate(2024, 1, 15));
    Enter();
    QTest::keyClicks(m_box, QStringLiteral("20240115"));
    Leave();
    EXPECT_EQ(m_box->text(), QStringLiteral("2024-01-15"));
    EXPECT_EQ(m_spy->count(), 2);

    Enter();
    m_box->selectAll();
    QTest::keyClicks(m_box, QStringLiteral("240115"));
    Leave();
    EXPECT_EQ(m_spy->count(), 2);
}

TEST_F(DateEditTest, TheButtonSitsSquareAtTheRightEdge)
{
    TDateButton* button = m_window->findChild<TDateButton*>(QStringLiteral("btnDropDown"));
    ASSERT_EQ(button, m_box->DropDownButton());
    for (const QSize size : {QSize(150, 24), QSize(220, 30)}) {
        m_box->setFixedSize(size);
        // The button is as wide as the box is high: at 150 x 24 it starts at x = 126 and measures
        // 24 x 24. The second size shows that it follows a resize.
        EXPECT_EQ(button->geometry(), QRect(size.width() - size.height(), 0, size.height(), size.height()));
    }
    // Clicking the button must not take the focus from the box, as that would count as leaving and
    // evaluate a half-typed text.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

// Keys in the calendar, each series ending in Enter (take) or Escape (no change).
TEST_F(DateEditTest, CalendarKeys)
{
    struct Case
    {
        QDate start;
        QList<Qt::Key> keys;
        QDate shown;
        bool taken;
    };
    // Page Down adds the length of the shown month: 31 January plus 31 days is 2 March 2024. Page
    // Up subtracts the length of the month before: 31 March minus February's 29 days is also 2
    // March. End goes back 366 days from 15 April but 365 from 15 March, which gives 16 March
    // 2023. Arrows move by one day sideways and by seven up or down, so the long series nets one
    // day.
    const Case cases[] = {
        {QDate(2024, 1, 31), {Qt::Key_PageDown, Qt::Key_Return}, QDate(2024, 3, 2), true},
        {QDate(2024, 3, 31), {Qt::Key_PageUp, Qt::Key_Enter}, QDate(2024, 3, 2), true},
        {QDate(2024, 4, 15), {Qt::Key_End, Qt::Key_Return}, QDate(2023, 4, 15), true},
        {QDate(2024, 3, 15), {Qt::Key_End, Qt::Key_Return}, QDate(2023, 3, 16), true},
        {QDate(2024, 2, 10), {Qt::Key_Home, Qt::Key_Return}, QDate(2025, 2, 10), true},
        {QDate(2024, 5, 15),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Return},
         QDate(2024, 5, 16),
         true},
        {QDate(2024, 5, 15), {Qt::Key_Down, Qt::Key_Escape}, QDate(2024, 5, 22), false},
        {QDate(2024, 5, 15), {Qt::Key_A, Qt::Key_Return}, QDate(2024, 5, 15), false}, // same date: no change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString() + " key " + std::to_string(c.keys.front()));
        m_box->SetDate(c.start);
        // Setting the start date has signalled already; the count must cover the calendar alone.
        m_spy->clear();
        QDate shown;
        DropDown([&](TfrmCalPop& calendar) {
            EXPECT_EQ(calendar.ShownDate(), c.start);
            for (Qt::Key key : c.keys) {
                // Read before the key is sent, so after the loop it holds the date shown just
                // before the closing Enter or Escape.
                shown = calendar.ShownDate();
                QTest::keyClick(&calendar, key);
            }
            EXPECT_FALSE(calendar.isVisible());
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(m_box->Date(), c.taken ? c.shown : c.start);
        EXPECT_EQ(m_spy->count(), c.taken ? 1 : 0);
    }
}

TEST_F(DateEditTest, CalendarStartsAtTheTypedDateOrToday)
{
    struct Case
    {
        const char* text;
        QDate shown;
    };
    // The first case runs with the box's window active (after a calendar has closed, the offscreen
    // platform activates no window again): no date in the text, so leaving would change it.
    for (const Case c : {Case{"2024-99", Today}, Case{"", Today}, Case{"2024-01-15", QDate(2024, 1, 15)},
                         Case{"240203", QDate(2024, 2, 3)}}) {
        SCOPED_TRACE(c.text);
        Enter();
        // Setting the text directly stores no date, so the calendar has to work out its start from
        // the text: 240203 opens at 3 February 2024, while 2024-99 and the empty text fall back to
        // today.
        m_box->setText(QString::fromLatin1(c.text));
        DropDown([&](TfrmCalPop& calendar) {
            EXPECT_EQ(calendar.ShownDate(), c.shown);
            QTest::keyClick(&calendar, Qt::Key_Escape);
        });
        // Going to the calendar window and back is no leaving of the box: the text stays as typed.
        EXPECT_EQ(m_box->text(), QString::fromLatin1(c.text));
    }
    // Neither the direct text nor Escape stores a date, not even where the text is a valid one.
    EXPECT_EQ(m_spy->count(), 0);
}

TEST_F(DateEditTest, CalendarMouse)
{
    m_box->SetDate(QDate(2024, 1, 31));
    m_spy->clear();
    // Shown without a modal loop and kept on the stack, so its visibility and result can still be
    // checked after it closes. It is destroyed before TearDown deletes the box.
    TfrmCalPop calendar(m_box);
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    const TCalendarGeometry& g = calendar.Geometry();

    // The arrow buttons act as Page Down and Page Up: by the shown and by the previous month's length.
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, g.RightArrowRect().center());
    // 31 January plus 31 days gives 2 March. Going back then takes off February's 29 days to 2
    // February, and January's 31 days to 2 January.
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 3, 2));
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, g.LeftArrowRect().center());
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 2, 2));
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, g.LeftArrowRect().center());
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 1, 2));
    EXPECT_TRUE(calendar.isVisible());
    EXPECT_EQ(m_spy->count(), 0);

    // January 2024 starts on a Monday (cell 1). A click on the blank cell before it does nothing.
    QTest::mouseClick(&calendar, Qt::LeftButton, Qt::NoModifier, g.CellRect(0).center());
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 1, 2));
    EXPECT_TRUE(calendar.isVisible());

    // Press on the 10th, drag over the 11th and the blank cell after the 31st to the 12th, release.
    const auto send = [&](QEvent::Type type, int cell, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at = g.CellRect(cell).center();
        QMouseEvent event(type, at, calendar.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&calendar, &event);
    };
    // With the 1st in cell 1, day n is in cell n, written here as 1 + (n - 1); the 10th is 1 + 9.
    send(QEvent::MouseButtonPress, 1 + 9, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 1, 10));
    send(QEvent::MouseMove, 1 + 10, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 1, 11));
    // Cell 32 lies just after the 31st. A drag over it keeps the last day shown instead of
    // clearing it or running into February.
    send(QEvent::MouseMove, 1 + 31, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(calendar.ShownDate(), QDate(2024, 1, 11));
    send(QEvent::MouseMove, 1 + 11, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(calendar.isVisible());
    EXPECT_EQ(m_spy->count(), 0);
    // Pressing and dragging just move the shown date; the release takes it, closes the calendar
    // and writes the box, which gives the single signal.
    send(QEvent::MouseButtonRelease, 1 + 11, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(calendar.result(), QDialog::Accepted);
    EXPECT_EQ(m_box->Date(), QDate(2024, 1, 12));
    EXPECT_EQ(m_spy->count(), 1);
}

TEST_F(DateEditTest, CalendarGeometryAndPlacement)
{
    QScreen* screen = m_box->screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    m_box->setText(QStringLiteral("2024-09-01"));

    {
        TfrmCalPop calendar(m_box);
        const QFontMetrics metrics(calendar.font());
        EXPECT_EQ(calendar.size(),
                  TCalendarGeometry::FromFontMetrics(metrics.averageCharWidth(), metrics.height()).WindowSize());
        const QPoint boxTopLeft = m_box->mapToGlobal(QPoint(0, 0));
        // The calendar hangs directly under the box, shifted one pixel to the right of its left
        // edge.
        EXPECT_EQ(calendar.pos(), QPoint(boxTopLeft.x() + 1, boxTopLeft.y() + m_box->height()));
        // September 2024 starts on a Sunday: the 1st is in the first cell.
        EXPECT_EQ(calendar.Calendar().ShownCell(), 0);
    }

    // Near the bottom right corner the calendar goes above the box and inside the screen.
    m_window->move(available.right() - m_window->width() + 20, available.bottom() - m_window->height());
    // Lets the move be processed before positions are read.
    QTest::qWait(0);
    {
        TfrmCalPop calendar(m_box);
        const QRect box(m_box->mapToGlobal(QPoint(0, 0)), m_box->size());
        EXPECT_EQ(calendar.pos(), TCalendarGeometry::PopupPosition(box, calendar.size(), available));
        // QRect's bottom is the last row inside it, so one less than the box's top means the two
        // touch without overlapping.
        EXPECT_EQ(calendar.geometry().bottom(), box.top() - 1);
        EXPECT_LE(calendar.geometry().right(), available.right() - 1);
    }
}

} // namespace
