#pragma once

#include <QColor>
#include <QFrame>
#include <QList>

class QLabel;

// The rack view: one rack of 60 sample positions at a time, with the current sample's details and
// the legend. The squares are laid out 10 to a row; NumberRackPositions gives them their numbers.
class TRackView : public QFrame
{
    Q_OBJECT
public:
    explicit TRackView(QWidget* parent = nullptr);

    static constexpr int PositionCount = 60;

    // Position 1 at the top left, increasing to the right and downwards (51-60 in the bottom row).
    void NumberRackPositions();
    // The square that shows a position (1..60).
    QLabel* PositionSquare(int position) const;
    void SetPositionColour(int position, const QColor& colour);
    QColor PositionColour(int position) const;
    // "Avk 24 tim:" or, in 7-day mode, "Avk 7 dygn:".
    void SetSevenDayMode(bool on);
    void SetRackCaption(int milkingUnit, int rack, int position);

    static QColor EmptyPlaceColour() { return Qt::black; }
    static QColor MarkedEmptyColour() { return QColor(0, 128, 128); } // teal
    static QColor ReadColour() { return Qt::red; }
    static QColor NotReadColour() { return Qt::white; }
    static QColor TooManyColour() { return Qt::gray; }

signals:
    void positionClicked(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLabel*> m_squares; // in window order (row by row, the first of each row at the right)
    QLabel* m_avgCaption = nullptr;
    QLabel* m_unit = nullptr;
    QLabel* m_rack = nullptr;
    QLabel* m_position = nullptr;
};
