/*
 * Checks the calendar's date arithmetic and its pixel layout through plain objects, without
 * opening a window. Months are laid out as 42 cells numbered from 0, row by row, where 0 in a cell
 * means no day. One parameterized test runs a single move per case and compares the returned flag,
 * the new date, the old cell and the whole grid. The geometry tests start from font metrics and
 * end with the placing of the popup. Each test builds its own objects, so their order does not
 * matter.
 */
#include "support/qt_print.h"
#include "widget_logic/calendar_logic.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(CalendarLogic, MonthLengthsFollowTheLeapYearRule)
{
    struct Case
    {
        int year;
        bool leap;
    };
    // 1900 and 2100 divide by 100 but not by 400, so they are common years; 2000 divides by 400
    // and is a leap year. A rule that looked at division by 4 alone would pass for 2023 and 2024
    // and fail here.
    for (const Case c : {Case{2023, false}, Case{2024, true}, Case{1900, false}, Case{2000, true}, Case{2100, false}}) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(TCalendarLogic::IsLeapYear(c.year), c.leap);
        EXPECT_EQ(TCalendarLogic::DaysInMonth(c.year, 2), c.leap ? 29 : 28);
    }
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Months count from 1 while the table counts from 0. 2023 is a common year, so February's
    // entry is 28.
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(TCalendarLogic::DaysInMonth(2023, month), lengths[month - 1]) << month;
}

// The month stands in the 6 x 7 grid from the cell of its first weekday (Sunday first), row by row.
TEST(CalendarLogic, LaysOutTheMonthSundayFirst)
{
    // Both cells are indexes from 0, and lastCell is inclusive: it is the cell of the month's last
    // day.
    struct Case
    {
        QDate date;
        int firstCell;
        int lastCell;
    };
    const Case cases[] = {
        {QDate(2024, 9, 10), 0, 29}, // starts on a Sunday: the first cell of the first row
        {QDate(2026, 2, 1), 0, 27},  // Sunday start, 28 days: exactly four rows
        {QDate(2024, 2, 29), 4, 32}, // Thursday start, leap February
        {QDate(2025, 3, 31), 6, 36}, // Saturday start, 31 days: reaches the sixth row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const TCalendarLogic calendar(c.date);
        // FirstDayCell counts from 1, unlike the indexes into Cells(): for February 2024 it gives
        // 5 while the first day stands at index 4.
        EXPECT_EQ(TCalendarLogic::FirstDayCell(c.date.year(), c.date.month()), c.firstCell + 1);
        const auto& cells = calendar.Cells();
        for (int cell = 0; cell < TCalendarLogic::CellCount; ++cell) {
            // For February 2024 (cells 4 to 32) cell 4 expects 4 - 4 + 1 = 1 and cell 32 expects
            // 29; cells 3 and 33 lie outside the month and expect 0.
            const int expected = cell >= c.firstCell && cell <= c.lastCell ? cell - c.firstCell + 1 : 0;
            ASSERT_EQ(cells[static_cast<size_t>(cell)], expected) << "cell " << cell;
        }
        // 29 February 2024 is shown at 4 + 29 - 1 = 32.
        EXPECT_EQ(calendar.ShownCell(), c.firstCell + c.date.day() - 1);
        EXPECT_EQ(cells[static_cast<size_t>(calendar.ShownCell())], c.date.day());
    }
}

using TMove = std::function<bool(TCalendarLogic&)>;

// One move from a known date. monthChanged is the value the move must return; it is also true when
// the month number stays the same but the year differs, as from April 2024 to April 2023.
struct TMoveCase
{
    const char* name;
    QDate from;
    TMove move;
    QDate to;
    bool monthChanged;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const TMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class CalendarMoves : public ::testing::TestWithParam<TMoveCase>
{};

TEST_P(CalendarMoves, ShowsTheExpectedDate)
{
    const TMoveCase& c = GetParam();
    TCalendarLogic calendar(c.from);
    // Read before the move, because the move replaces the shown cell.
    const int oldCell = calendar.ShownCell();
    // The move is a member function held in a std::function, so the calendar it works on is passed
    // as the argument.
    EXPECT_EQ(c.move(calendar), c.monthChanged);
    EXPECT_EQ(calendar.Date(), c.to);
    EXPECT_EQ(calendar.Year(), c.to.year());
    EXPECT_EQ(calendar.Month(), c.to.month());
    EXPECT_EQ(calendar.Day(), c.to.day());
    // The previous cell is a position in the grid of the old month. From 31 January 2024 to 1
    // February it stays 31, although the new grid has the shown day at cell 4.
    EXPECT_EQ(calendar.PreviousCell(), oldCell);
    // The grid is the new month's, and the shown cell holds the shown day.
    EXPECT_EQ(calendar.Cells(), TCalendarLogic(c.to).Cells());
    EXPECT_EQ(calendar.Cells()[static_cast<size_t>(calendar.ShownCell())], c.to.day());
}

// The year steps are worked out in days. 15 April 2024 goes to 14 April and then 365 days back to
// 15 April 2023. 15 March 2024 gets no extra day, so 365 days end at 16 March 2023. 10 February
// 2025 less 365 days is 11 February 2024, and the extra day gives 10 February. The case names
// become part of the test names, so they must be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, CalendarMoves,
    ::testing::Values(
        TMoveCase{"LeftInMonth", QDate(2024, 5, 15), &TCalendarLogic::Left, QDate(2024, 5, 14), false},
        TMoveCase{"RightOverMonthEnd", QDate(2024, 1, 31), &TCalendarLogic::Right, QDate(2024, 2, 1), true},
        TMoveCase{"UpOverYearStart", QDate(2024, 1, 3), &TCalendarLogic::Up, QDate(2023, 12, 27), true},
        TMoveCase{"DownInMonth", QDate(2024, 5, 15), &TCalendarLogic::Down, QDate(2024, 5, 22), false},
        // Page Down goes forward by the shown month's length: 31 days from 31 January.
        TMoveCase{"PageDownJan31", QDate(2023, 1, 31), &TCalendarLogic::PageDown, QDate(2023, 3, 3), true},
        TMoveCase{"PageDownJan31Leap", QDate(2024, 1, 31), &TCalendarLogic::PageDown, QDate(2024, 3, 2), true},
        // Page Up goes back by the previous month's length: February's 28 or 29 days.
        TMoveCase{"PageUpMar31", QDate(2023, 3, 31), &TCalendarLogic::PageUp, QDate(2023, 3, 3), false},
        TMoveCase{"PageUpMar31Leap", QDate(2024, 3, 31), &TCalendarLogic::PageUp, QDate(2024, 3, 2), false},
        TMoveCase{"PageUpFromJanuary", QDate(2024, 1, 15), &TCalendarLogic::PageUp, QDate(2023, 12, 15), true},
        // End: a day back first in a leap year after March, then 365 days, then a day more when
        // landing in January or February of a leap year.
        TMoveCase{"EndApr15Leap", QDate(2024, 4, 15), &TCalendarLogic::End, QDate(2023, 4, 15), true},
        TMoveCase{"EndMar15Leap", QDate(2024, 3, 15), &TCalendarLogic::End, QDate(2023, 3, 16), true},
        TMoveCase{"EndIntoLeapFebruary", QDate(2025, 2, 10), &TCalendarLogic::End, QDate(2024, 2, 10), true},
        // Home mirrors it forward.
        TMoveCase{"HomeLeapFebruary", QDate(2024, 2, 10), &TCalendarLogic::Home, QDate(2025, 2, 10), true},
        TMoveCase{"HomeIntoLeapApril", QDate(2023, 4, 15), &TCalendarLogic::Home, QDate(2024, 4, 15), true},
        TMoveCase{"HomePlain", QDate(2022, 6, 1), &TCalendarLogic::Home, QDate(2023, 6, 1), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarLogic, SelectsOnlyCellsHoldingADay)
{
    TCalendarLogic calendar(QDate(2024, 2, 10)); // 1 February is a Thursday: cell 4
    EXPECT_FALSE(calendar.SelectCell(3));
    // 29 February stands at 4 + 28 = 32, so 33 is the first cell after the month. The four refused
    // calls must leave the date as it was.
    EXPECT_FALSE(calendar.SelectCell(33));
    EXPECT_FALSE(calendar.SelectCell(-1));
    EXPECT_FALSE(calendar.SelectCell(TCalendarLogic::CellCount));
    EXPECT_EQ(calendar.Date(), QDate(2024, 2, 10));

    EXPECT_TRUE(calendar.SelectCell(32));
    EXPECT_EQ(calendar.Date(), QDate(2024, 2, 29));
    EXPECT_EQ(calendar.ShownCell(), 32);
    // The cell of 10 February, shown before the selection.
    EXPECT_EQ(calendar.PreviousCell(), 4 + 9);
}

TEST(CalendarLogic, TitleAndWeekdays)
{
    EXPECT_EQ(TCalendarLogic(QDate(2024, 1, 5)).TitleText(), QStringLiteral("5 januari 2024"));
    EXPECT_EQ(TCalendarLogic(QDate(2023, 12, 31)).TitleText(), QStringLiteral("31 december 2023"));
    // The names start with Sunday, in the same order as the columns of the grid.
    EXPECT_EQ(TCalendarLogic::WeekdayNames(),
              QStringList({QStringLiteral("Sö"), QStringLiteral("Må"), QStringLiteral("Ti"), QStringLiteral("On"),
                           QStringLiteral("To"), QStringLiteral("Fr"), QStringLiteral("Lö")}));
}

TEST(CalendarGeometry, DerivesFromTheFont)
{
    struct Case
    {
        int averageCharWidth;
        int fontHeight;
        int unit;
        int row;
        QSize window;
    };
    // The windows agree with 21 units + 8 by 8 rows + 2: for unit 8 and row 17 that is 168 + 8 =
    // 176 by 136 + 2 = 138.
    const Case cases[] = {
        {5, 13, 8, 17, QSize(176, 138)},  // round(8.0), round(17.33)
        {6, 13, 10, 17, QSize(218, 138)}, // round(9.6)
        {4, 9, 6, 12, QSize(134, 98)},    // round(6.4), round(12.0)
    };
    for (const Case& c : cases) {
        const TCalendarGeometry g = TCalendarGeometry::FromFontMetrics(c.averageCharWidth, c.fontHeight);
        EXPECT_EQ(g.Unit(), c.unit);
        EXPECT_EQ(g.RowHeight(), c.row);
        EXPECT_EQ(g.WindowSize(), c.window);
    }
}

TEST(CalendarGeometry, CellsAndArrowButtonsTileTheWindow)
{
    const TCalendarGeometry g = TCalendarGeometry::FromFontMetrics(5, 13); // c = 8, r = 17
    // A cell is three units wide, and the day rows begin below two other rows, the title and the
    // weekdays.
    EXPECT_EQ(g.CellRect(0), QRect(4, 1 + 2 * 17, 24, 17));
    // QRect::right() is the last pixel inside: cell 41 starts at 4 + 6 * 24 = 148 and ends at 148
    // + 24 - 1 = 171.
    EXPECT_EQ(g.CellRect(41).right(), 21 * 8 + 3);
    EXPECT_EQ(g.CellRect(41).bottom(), 8 * 17); // the last row ends inside the 1-pixel frame
    // Both extreme corners must map back to their own cell, which rules out a one-pixel overlap or
    // gap at these corners.
    for (int cell = 0; cell < TCalendarLogic::CellCount; ++cell) {
        const QRect r = g.CellRect(cell);
        ASSERT_EQ(g.CellAt(r.topLeft()), cell);
        ASSERT_EQ(g.CellAt(r.bottomRight()), cell);
    }
    // One pixel to the left of the first column, which starts at 4.
    EXPECT_EQ(g.CellAt(QPoint(3, 40)), -1);
    EXPECT_EQ(g.CellAt(QPoint(30, 20)), -1); // weekday row
    EXPECT_EQ(g.CellAt(QPoint(30, 1 + 8 * 17)), -1);

    EXPECT_EQ(g.LeftArrowRect(), QRect(4, 1, 16, 16));
    EXPECT_EQ(g.RightArrowRect(), QRect(21 * 8 + 4 - 16, 1, 16, 16));
    EXPECT_EQ(g.TitleRect().left(), 20);
    // The title fills the space between the arrows, from 20 to 155, as the right arrow begins at
    // 156.
    EXPECT_EQ(g.TitleRect().right(), 21 * 8 + 4 - 16 - 1);
}

TEST(CalendarGeometry, PopupStaysOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QSize popup(176, 138);
    struct Case
    {
        const char* name;
        QRect box;
        QPoint expected;
    };
    // The popup goes one pixel right of the box and directly below it: 50 + 21 = 71. With the box
    // at 500 it would end at 521 + 138 = 659, past 600, so it goes above at 362. Ending at exactly
    // 600 still counts as fitting.
    const Case cases[] = {
        {"below, one pixel in", QRect(100, 50, 120, 21), QPoint(101, 71)},
        {"right edge", QRect(700, 50, 90, 21), QPoint(800 - 176 - 1, 71)},
        {"just fits at the bottom", QRect(100, 600 - 138 - 21, 120, 21), QPoint(101, 600 - 138)},
        {"above when too low", QRect(100, 500, 120, 21), QPoint(101, 500 - 138)},
        {"above and left", QRect(750, 560, 40, 21), QPoint(800 - 176 - 1, 560 - 138)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCalendarGeometry::PopupPosition(c.box, popup, screen), c.expected) << c.name;
    // A screen that does not start at the origin (a second monitor).
    EXPECT_EQ(TCalendarGeometry::PopupPosition(QRect(1750, 900, 120, 21), popup, QRect(1000, 200, 900, 800)),
              QPoint(1900 - 176 - 1, 900 - 138));
}

} // namespace
