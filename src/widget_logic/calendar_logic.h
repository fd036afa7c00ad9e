#pragma once

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

// The month calendar behind the date box's drop-down: the shown date, the month laid out in a
// grid of 6 weeks of 7 days starting on Sunday, and the ways the user walks through it. The window
// only paints this state and forwards keys and mouse presses.
class TCalendarLogic
{
public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 6;
    static constexpr int CellCount = Columns * Rows;

    // The Gregorian calendar's (QDate's).
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);
    // Weekday of the first of the month, 1 for Sunday to 7 for Saturday: the 1-based cell it
    // stands in.
    static int FirstDayCell(int year, int month);
    // "Sö", "Må", "Ti", "On", "To", "Fr", "Lö".
    static QStringList WeekdayNames();

    // Shows `date`; an invalid date shows nothing until SetDate() gets a valid one.
    explicit TCalendarLogic(const QDate& date = QDate());

    void SetDate(const QDate& date);
    QDate Date() const { return m_date; }
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }

    // Day number in each of the 42 cells (row by row), 0 for a blank cell.
    const std::array<int, CellCount>& Cells() const { return m_cells; }
    // 0-based cells of the shown day and of the day shown before the last move.
    int ShownCell() const { return m_shownCell; }
    int PreviousCell() const { return m_previousCell; }

    // Each move returns true when it reached another month or year, so the whole month has to be
    // laid out and painted again; false when only the old and the new day cell changed.
    bool MoveDays(int days);
    bool Left() { return MoveDays(-1); }
    bool Right() { return MoveDays(1); }
    bool Up() { return MoveDays(-7); }
    bool Down() { return MoveDays(7); }
    // Back by the length of the previous month / forward by the length of the shown month: the
    // same day of the neighbouring month where it exists.
    bool PageUp();
    bool PageDown();
    // About a year forward / back: 365 days, with a day more where a 29 February lies between.
    bool Home();
    bool End();

    // Shows the day in `cell` when the cell holds a day of the shown month (the month stays);
    // false, and nothing moves, for a blank or out-of-range cell.
    bool SelectCell(int cell);

    // The shown date as "d mmmm yyyy" with the Swedish month name, e.g. "15 januari 2024".
    QString TitleText() const;

private:
    void LayOutMonth();

    QDate m_date;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_shownCell = -1;
    int m_previousCell = -1;
    std::array<int, CellCount> m_cells{};
};

// The calendar window's pixel layout, derived from its font: the cell unit c is the font's average
// character width × 1.6, the row height r the font's height × 4/3 (both rounded); a day column is
// 3c wide; the window is 21c + 8 wide and 8r + 2 high. Rows from the top: the title with the two
// arrow buttons, the weekday names, six rows of days.
class TCalendarGeometry
{
public:
    static constexpr int ArrowButtonSize = 16;

    static TCalendarGeometry FromFontMetrics(int averageCharWidth, int fontHeight);

    int Unit() const { return m_unit; }
    int RowHeight() const { return m_rowHeight; }
    QSize WindowSize() const;

    QRect TitleRect() const; // between the arrow buttons
    QRect WeekdayRect(int column) const;
    QRect CellRect(int cell) const;
    int CellAt(const QPoint& point) const; // -1 outside the day rows
    QRect LeftArrowRect() const;
    QRect RightArrowRect() const;
    // y of the sunken line under the weekday row (grey; white one pixel below).
    int SeparatorY() const;

    // Where the calendar goes for a date box at `box` (screen coordinates) on a screen whose
    // usable area is `screen`: just below the box, one pixel in from its left edge; moved left to
    // end one pixel inside the screen when it would leave it on the right; above the box when it
    // would leave the screen at the bottom.
    static QPoint PopupPosition(const QRect& box, const QSize& popup, const QRect& screen);

private:
    int RowTop(int row) const;

    int m_unit = 0;
    int m_rowHeight = 0;
};
