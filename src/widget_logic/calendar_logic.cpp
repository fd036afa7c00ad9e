/*
 * Keeps one shown date together with its month laid out as a grid of day numbers, and separately
 * computes where the parts of the calendar window lie in pixels. SetDate starts from a given date;
 * the key moves and SelectCell all go through MoveDays, which keeps the date, its year, month and
 * day, the grid and the shown cell in step. The two halves share only the 0-based cell number:
 * CellAt turns a point into one, SelectCell takes one, and CellRect gives its rectangle.
 */
#include "widget_logic/calendar_logic.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Left and right margin of the day grid, and top margin of the first row (inside the frame).
constexpr int MarginX = 4;
constexpr int MarginY = 1;

bool InJanuaryOrFebruary(int month)
{
    return month <= 2;
}

bool AfterMarch(int month)
{
    return month > 3;
}

} // namespace

bool TCalendarLogic::IsLeapYear(int year)
{
    return QDate::isLeapYear(year);
}

int TCalendarLogic::DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return QDate(year, month, 1).daysInMonth();
}

int TCalendarLogic::FirstDayCell(int year, int month)
{
    // QDate counts Monday 1 to Sunday 7; the calendar's weeks start on Sunday.
    return QDate(year, month, 1).dayOfWeek() % 7 + 1;
}

QStringList TCalendarLogic::WeekdayNames()
{
    return {u"Sö"_s, u"Må"_s, u"Ti"_s, u"On"_s, u"To"_s, u"Fr"_s, u"Lö"_s};
}

TCalendarLogic::TCalendarLogic(const QDate& date)
{
    SetDate(date);
}

void TCalendarLogic::SetDate(const QDate& date)
{
    m_date = date;
    // An invalid date leaves a blank grid with zero fields and cells of -1, so SelectCell finds no
    // day to choose.
    if (!date.isValid()) {
        m_year = m_month = m_day = 0;
        m_shownCell = m_previousCell = -1;
        m_cells.fill(0);
        return;
    }
    m_year = date.year();
    m_month = date.month();
    m_day = date.day();
    LayOutMonth();
    // Both the first day's cell and the day count from 1, hence the 2 taken off. For 15 January
    // 2024 the month starts on a Monday, so 2 + 15 - 2 gives cell 15.
    m_shownCell = FirstDayCell(m_year, m_month) + m_day - 2;
    m_previousCell = m_shownCell;
}

void TCalendarLogic::LayOutMonth()
{
    // Clearing first removes the old month's numbers. The longest case, 31 days starting on a
    // Saturday, ends in cell 36, so 42 cells suffice.
    m_cells.fill(0);
    const int first = FirstDayCell(m_year, m_month) - 1;
    const int length = DaysInMonth(m_year, m_month);
    for (int day = 1; day <= length; ++day)
        m_cells[static_cast<size_t>(first + day - 1)] = day;
}

bool TCalendarLogic::MoveDays(int days)
{
    if (!m_date.isValid())
        return false;
    const int oldYear = m_year;
    const int oldMonth = m_month;
    const int oldCell = m_shownCell;
    m_date = m_date.addDays(days);
    m_year = m_date.year();
    m_month = m_date.month();
    m_day = m_date.day();
    const bool monthChanged = m_year != oldYear || m_month != oldMonth;
    if (monthChanged)
        LayOutMonth();
    // After a change of month this cell refers to the old month's layout, not to the new grid.
    m_previousCell = oldCell;
    m_shownCell = FirstDayCell(m_year, m_month) + m_day - 2;
    return monthChanged;
}

bool TCalendarLogic::PageUp()
{
    const int previousMonth = m_month == 1 ? 12 : m_month - 1;
    const int yearOfPrevious = m_month == 1 ? m_year - 1 : m_year;
    // Counted in days, so a late day may not land in the previous month: 31 March 2023 less 28
    // days is 3 March, and the result is false.
    return MoveDays(-DaysInMonth(yearOfPrevious, previousMonth));
}

bool TCalendarLogic::PageDown()
{
    return MoveDays(DaysInMonth(m_year, m_month));
}

bool TCalendarLogic::Home()
{
    if (!m_date.isValid())
        return false;
    // A 29 February still ahead in this year, or one passed in the next, makes the step 366 days.
    const int startCell = m_shownCell;
    // Stepping over the leap day first: 15 January 2024 goes to the 16th, then 365 days on to 15
    // January 2025.
    if (IsLeapYear(m_year) && InJanuaryOrFebruary(m_month))
        MoveDays(1);
    MoveDays(365);
    if (IsLeapYear(m_year) && AfterMarch(m_month))
        MoveDays(1);
    // The inner moves overwrote the previous cell with intermediate ones; the caller needs the
    // cell it started from.
    m_previousCell = startCell;
    return true; // always another year
}

bool TCalendarLogic::End()
{
    if (!m_date.isValid())
        return false;
    const int startCell = m_shownCell;
    if (IsLeapYear(m_year) && AfterMarch(m_month))
        MoveDays(-1);
    MoveDays(-365);
    // Here the year is the one arrived at: 15 January 2025 less 365 days is 16 January 2024, and
    // one more day back gives the 15th.
    if (IsLeapYear(m_year) && InJanuaryOrFebruary(m_month))
        MoveDays(-1);
    m_previousCell = startCell;
    return true;
}

// True means a day was chosen, even the one already shown, not that the month changed as for the
// moves.
bool TCalendarLogic::SelectCell(int cell)
{
    if (cell < 0 || cell >= CellCount || m_cells[static_cast<size_t>(cell)] == 0)
        return false;
    MoveDays(m_cells[static_cast<size_t>(cell)] - m_day);
    return true;
}

QString TCalendarLogic::TitleText() const
{
    static const char16_t* const names[12] = {u"januari",   u"februari", u"mars",     u"april",
                                              u"maj",       u"juni",     u"juli",     u"augusti",
                                              u"september", u"oktober",  u"november", u"december"};
    // Must come before the name lookup, since a month of 0 would index before the array.
    if (!m_date.isValid())
        return QString();
    return QString::number(m_day) + QLatin1Char(' ') + QString::fromUtf16(names[m_month - 1]) + QLatin1Char(' ')
        + QString::number(m_year);
}

TCalendarGeometry TCalendarGeometry::FromFontMetrics(int averageCharWidth, int fontHeight)
{
    TCalendarGeometry g;
    g.m_unit = static_cast<int>(std::lround(averageCharWidth * 1.6));
    g.m_rowHeight = static_cast<int>(std::lround(fontHeight * 4.0 / 3.0));
    return g;
}

QSize TCalendarGeometry::WindowSize() const
{
    return QSize(21 * m_unit + 2 * MarginX, 8 * m_rowHeight + 2 * MarginY);
}

int TCalendarGeometry::RowTop(int row) const
{
    return MarginY + row * m_rowHeight;
}

QRect TCalendarGeometry::TitleRect() const
{
    const int left = LeftArrowRect().right() + 1;
    // QRect's right() is the last pixel inside, so the left edge above adds 1, while this one is
    // already the first pixel past the title.
    const int right = RightArrowRect().left();
    return QRect(left, RowTop(0), right - left, m_rowHeight);
}

QRect TCalendarGeometry::WeekdayRect(int column) const
{
    return QRect(MarginX + column * 3 * m_unit, RowTop(1), 3 * m_unit, m_rowHeight);
}

QRect TCalendarGeometry::CellRect(int cell) const
{
    const int column = cell % TCalendarLogic::Columns;
    const int row = cell / TCalendarLogic::Columns;
    return QRect(MarginX + column * 3 * m_unit, RowTop(2 + row), 3 * m_unit, m_rowHeight);
}

// The inverse of CellRect. With a unit of 10 and rows of 17, the point (70, 60) gives x 66 and y
// 25, so row 1, column 2, cell 9. Blank cells get a number too.
int TCalendarGeometry::CellAt(const QPoint& point) const
{
    if (m_unit <= 0 || m_rowHeight <= 0)
        return -1;
    const int x = point.x() - MarginX;
    const int y = point.y() - RowTop(2);
    // Negative offsets are refused before dividing, because integer division would round small
    // ones to column or row 0.
    if (x < 0 || y < 0 || x >= 21 * m_unit || y >= TCalendarLogic::Rows * m_rowHeight)
        return -1;
    return (y / m_rowHeight) * TCalendarLogic::Columns + x / (3 * m_unit);
}

QRect TCalendarGeometry::LeftArrowRect() const
{
    // Centred in the title row; when the row is lower than the button, the top margin is the
    // limit.
    const int top = std::max(MarginY, RowTop(0) + (m_rowHeight - ArrowButtonSize) / 2);
    return QRect(MarginX, top, ArrowButtonSize, ArrowButtonSize);
}

QRect TCalendarGeometry::RightArrowRect() const
{
    const QRect left = LeftArrowRect();
    return QRect(21 * m_unit + MarginX - ArrowButtonSize, left.top(), ArrowButtonSize, ArrowButtonSize);
}

int TCalendarGeometry::SeparatorY() const
{
    return RowTop(2) - 2;
}

QPoint TCalendarGeometry::PopupPosition(const QRect& box, const QSize& popup, const QRect& screen)
{
    int x = box.left() + 1;
    int y = box.top() + box.height();
    const int screenRight = screen.left() + screen.width(); // first pixel past the screen
    const int screenBottom = screen.top() + screen.height();
    // On a screen from 0 to 1920, a popup 218 wide at x 1801 moves to 1701 and leaves the last
    // pixel column free.
    if (x + popup.width() > screenRight)
        x = screenRight - popup.width() - 1;
    if (y + popup.height() > screenBottom)
        y = box.top() - popup.height();
    return QPoint(x, y);
}
