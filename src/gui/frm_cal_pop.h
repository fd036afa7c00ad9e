#pragma once

#include "widget_logic/calendar_logic.h"

#include <QDialog>

class TDateEdit;

// The month calendar of a date box: a borderless modal window below (or above) the box. Enter or
// a click on a day takes the shown date into the box; Escape closes without change. The walking
// through days, months and years is TCalendarLogic; this window paints it and forwards input.
class TfrmCalPop : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCalPop(TDateEdit* owner);

    const TCalendarLogic& Calendar() const { return m_calendar; }
    const TCalendarGeometry& Geometry() const { return m_geometry; }
    QDate ShownDate() const { return m_calendar.Date(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Moved(bool monthChanged);
    void TakeDate();
    void PaintArrowButton(QPainter& painter, const QRect& rect, bool pointsLeft) const;

    TDateEdit* m_owner;
    TCalendarLogic m_calendar;
    TCalendarGeometry m_geometry;
    bool m_dragging = false;
};
