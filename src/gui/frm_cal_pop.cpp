#include "gui/frm_cal_pop.h"

#include "gui/date_edit.h"
#include "platform/clock.h"
#include "widget_logic/date_edit_logic.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

const QColor FrameLight = Qt::white;
const QColor FrameShadow(128, 128, 128);

// A raised (light top and left, shadow bottom and right) or sunken (the other way) 1-pixel frame
// drawn just inside `rect`.
void DrawFrame(QPainter& painter, const QRect& rect, bool raised)
{
    const QColor topLeft = raised ? FrameLight : FrameShadow;
    const QColor bottomRight = raised ? FrameShadow : FrameLight;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

// The font of the calendar. It was laid out for "MS Sans Serif" at 6 points; that raster font's
// smallest face is 8 points, which Windows serves for the 6-point request. Asking for 8 points
// gives the same metrics with a scalable substitute, where a real 6-point font would be too small
// to read and too low for the 16-pixel arrow buttons.
QFont CalendarFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

} // namespace

TfrmCalPop::TfrmCalPop(TDateEdit* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("frmCalPop"));
    setModal(true);
    setFont(CalendarFont());
    setMouseTracking(false);

    const QFontMetrics metrics(font());
    m_geometry = TCalendarGeometry::FromFontMetrics(metrics.averageCharWidth(), metrics.height());
    setFixedSize(m_geometry.WindowSize());

    const QRect box(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QScreen* screen = owner->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), box.bottomRight());
    move(TCalendarGeometry::PopupPosition(box, size(), available));

    const QString text = owner->text();
    QDate shown = text.isEmpty() ? TClock::Today() : TDateEditLogic::ToDate(text);
    if (!shown.isValid())
        shown = owner->Date().isValid() ? owner->Date() : TClock::Today();
    m_calendar.SetDate(shown);
}

void TfrmCalPop::TakeDate()
{
    m_owner->SetDate(m_calendar.Date());
    accept();
}

void TfrmCalPop::Moved(bool monthChanged)
{
    if (monthChanged) {
        update();
        return;
    }
    update(m_geometry.TitleRect());
    update(m_geometry.CellRect(m_calendar.PreviousCell()));
    update(m_geometry.CellRect(m_calendar.ShownCell()));
}

void TfrmCalPop::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: TakeDate(); return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Left: Moved(m_calendar.Left()); return;
    case Qt::Key_Right: Moved(m_calendar.Right()); return;
    case Qt::Key_Up: Moved(m_calendar.Up()); return;
    case Qt::Key_Down: Moved(m_calendar.Down()); return;
    case Qt::Key_PageUp: Moved(m_calendar.PageUp()); return;
    case Qt::Key_PageDown: Moved(m_calendar.PageDown()); return;
    case Qt::Key_Home: Moved(m_calendar.Home()); return;
    case Qt::Key_End: Moved(m_calendar.End()); return;
    default: event->ignore();
    }
}

void TfrmCalPop::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (m_geometry.LeftArrowRect().contains(at)) {
        Moved(m_calendar.PageUp());
        return;
    }
    if (m_geometry.RightArrowRect().contains(at)) {
        Moved(m_calendar.PageDown());
        return;
    }
    if (m_calendar.SelectCell(m_geometry.CellAt(at))) {
        m_dragging = true;
        Moved(false);
    }
}

void TfrmCalPop::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const int cell = m_geometry.CellAt(event->position().toPoint());
    if (cell != m_calendar.ShownCell() && m_calendar.SelectCell(cell))
        Moved(false);
}

void TfrmCalPop::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    TakeDate();
}

void TfrmCalPop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);

    // 1. The raised frame of the window.
    DrawFrame(painter, rect(), true);

    // 2. The title: the shown date in bold between the arrow buttons.
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(m_geometry.TitleRect(), Qt::AlignCenter, m_calendar.TitleText());

    // 3. The weekday names, then a sunken line under them.
    painter.setFont(font());
    const QStringList weekdays = TCalendarLogic::WeekdayNames();
    for (int column = 0; column < TCalendarLogic::Columns; ++column)
        painter.drawText(m_geometry.WeekdayRect(column), Qt::AlignCenter, weekdays[column]);
    const int lineY = m_geometry.SeparatorY();
    const int lineLeft = m_geometry.WeekdayRect(0).left();
    const int lineRight = m_geometry.WeekdayRect(TCalendarLogic::Columns - 1).right();
    painter.setPen(FrameShadow);
    painter.drawLine(lineLeft, lineY, lineRight, lineY);
    painter.setPen(FrameLight);
    painter.drawLine(lineLeft, lineY + 1, lineRight, lineY + 1);

    // 4. The day numbers of the month.
    painter.setPen(Qt::black);
    const auto& cells = m_calendar.Cells();
    for (int cell = 0; cell < TCalendarLogic::CellCount; ++cell) {
        if (cells[static_cast<size_t>(cell)] != 0 && cell != m_calendar.ShownCell())
            painter.drawText(m_geometry.CellRect(cell), Qt::AlignCenter,
                             QString::number(cells[static_cast<size_t>(cell)]));
    }

    // 5. The arrow buttons.
    PaintArrowButton(painter, m_geometry.LeftArrowRect(), true);
    PaintArrowButton(painter, m_geometry.RightArrowRect(), false);

    // 6. The shown day: bold in a sunken cell.
    const int shown = m_calendar.ShownCell();
    if (shown >= 0) {
        const QRect cellRect = m_geometry.CellRect(shown);
        DrawFrame(painter, cellRect, false);
        painter.setFont(bold);
        painter.setPen(Qt::black);
        painter.drawText(cellRect, Qt::AlignCenter, QString::number(m_calendar.Day()));
    }
}

void TfrmCalPop::PaintArrowButton(QPainter& painter, const QRect& rect, bool pointsLeft) const
{
    painter.fillRect(rect, palette().color(QPalette::Button));
    DrawFrame(painter, rect, true);
    // A black triangle 4 pixels wide and 7 high, in the middle of the square.
    const QPoint centre = rect.center();
    const int tip = pointsLeft ? centre.x() - 2 : centre.x() + 2;
    const int base = pointsLeft ? centre.x() + 1 : centre.x() - 1;
    const QPoint triangle[3] = {QPoint(tip, centre.y()), QPoint(base, centre.y() - 3), QPoint(base, centre.y() + 3)};
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle, 3);
    painter.setBrush(Qt::NoBrush);
}
