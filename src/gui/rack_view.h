#pragma once

#include "workflow/rack_scanner.h"

#include <QColor>
#include <QFrame>
#include <QList>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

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

    // Shows what the rack scanner tells: the squares' colours, the numbers, the current sample's
    // details, the rack buttons; the current square blinks while the state says so.
    void ShowState(const TRackScanState& state);
    static QColor ColourOf(TSquareColour colour);
    // The blink of the current square: every 500 ms white and red in turn.
    bool Blinking() const;
    int BlinkInterval() const;
    void BlinkStep();

    static QColor EmptyPlaceColour() { return Qt::black; }
    static QColor MarkedEmptyColour() { return QColor(0, 128, 128); } // teal
    static QColor ReadColour() { return Qt::red; }
    static QColor NotReadColour() { return Qt::white; }
    static QColor TooManyColour() { return Qt::gray; }

signals:
    void positionClicked(int position);
    void positionDoubleClicked(int position);
    void prevRackClicked();
    void nextRackClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLabel*> m_squares; // in window order (row by row, the first of each row at the right)
    QLabel* m_avgCaption = nullptr;
    QLabel* m_unit = nullptr;
    QLabel* m_rack = nullptr;
    QLabel* m_position = nullptr;
    QList<QLineEdit*> m_boxes; // number, date, time, yield, average, previous barcode
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    QTimer* m_blink = nullptr;
    int m_blinkPosition = 0;
    bool m_blinkRed = true;
};
