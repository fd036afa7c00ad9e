/*
 * Shows one rack as a grid of labels with boxes, legend and buttons at fixed places, and redraws
 * it from a scan state. The constructor leaves the squares without numbers; NumberRackPositions
 * has to run before a square can be coloured or a click can carry its position, because squares
 * are found by their "position" property. ShowState puts a whole state into the widgets and starts
 * or stops the blink timer, whose ticks recolour one square through SetPositionColour. Mouse
 * events on the squares arrive in eventFilter and leave as signals.
 */
#include "gui/rack_view.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

QLabel* Label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

} // namespace

TRackView::TRackView(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlScan"));
    setAutoFillBackground(true);

    // The current sample's details.
    const char* const captions[] = {"Löpnr:", "Datum:", "Tid:", "Avkastning:", "Avk 24 tim:", "Föreg streckkod:"};
    const char* const names[] = {"edtScanCowId", "edtScanDate",    "edtScanTime",
                                 "edtScanYield", "edtScanAverage", "edtScanPrevBarCode"};
    // x walks along the columns: each of the first five takes 90 + 6 pixels, so they start at 20,
    // 116, 212, 308 and 404, and the wider last one at 500.
    int x = 20;
    for (int i = 0; i < 6; ++i) {
        const int width = i == 5 ? 110 : 90;
        auto* caption = Label(QString::fromUtf8(captions[i]), this, QRect(x, 6, width, 16));
        if (i == 4)
            m_avgCaption = caption;
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(names[i]));
        box->setReadOnly(true);
        // Without focus the boxes stay out of the tab order, so the keyboard never lands in them.
        box->setFocusPolicy(Qt::NoFocus);
        box->setGeometry(x, 22, width - 8, 22);
        m_boxes.append(box);
        x += width + 6;
    }

    // The legend.
    struct TLegend
    {
        const char* text;
        QColor colour;
    };
    const TLegend legend[] = {{"Tom plats utan provkopp", EmptyPlaceColour()},
                              {"Markerad tom provkopp", MarkedEmptyColour()},
                              {"Streckkodsläst provkopp", ReadColour()}};
    for (int i = 0; i < 3; ++i) {
        auto* square = new QLabel(this);
        square->setObjectName(QStringLiteral("shpLegend") + QString::number(i + 1));
        square->setGeometry(720, 6 + i * 16, 12, 12);
        // Without auto fill the Window colour set in the palette below would not be painted.
        square->setAutoFillBackground(true);
        QPalette pal = square->palette();
        pal.setColor(QPalette::Window, legend[i].colour);
        square->setPalette(pal);
        square->setFrameShape(QFrame::Box);
        Label(QString::fromUtf8(legend[i].text), this, QRect(738, 3 + i * 16, 190, 16));
    }

    // Milking unit, rack and position in large type.
    QFont big = font();
    big.setPointSize(14);
    big.setBold(true);
    // Captions pass an empty name and their label is not kept; the three value labels start empty,
    // get a name and are filled by SetRackCaption.
    auto makeBig = [&](const QString& text, int left, int width, const QString& name) {
        auto* label = Label(text, this, QRect(left, 56, width, 28));
        label->setFont(big);
        if (!name.isEmpty())
            label->setObjectName(name);
        return label;
    };
    makeBig(QStringLiteral("Mjölkningsenhet:"), 120, 200, QString());
    m_unit = makeBig(QString(), 322, 50, QStringLiteral("lblScanUnit"));
    makeBig(QStringLiteral("Kassett:"), 400, 100, QString());
    m_rack = makeBig(QString(), 500, 50, QStringLiteral("lblScanRack"));
    makeBig(QStringLiteral("Position:"), 580, 110, QString());
    m_position = makeBig(QString(), 690, 50, QStringLiteral("lblScanPosition"));

    // The 60 squares: 69 x 69, 70 apart, 6 rows of 10. Panel1 is the first square of the top row
    // counted from the right, as the window was laid out; the numbering puts position 1 top left.
    const int left = 120;
    const int top = 92;
    QFont numberFont = font();
    numberFont.setPointSize(12);
    numberFont.setBold(true);
    for (int row = 0; row < 6; ++row) {
        for (int fromRight = 0; fromRight < 10; ++fromRight) {
            auto* square = new QLabel(this);
            // The names count from the right: Panel1 stands at x = 120 + 9 * 70 = 750 and shows
            // position 10, while Panel10 stands at x = 120 and shows position 1. A panel's name is
            // therefore not its position.
            square->setObjectName(QStringLiteral("Panel") + QString::number(row * 10 + fromRight + 1));
            square->setGeometry(left + (9 - fromRight) * 70, top + row * 70, 69, 69);
            square->setAlignment(Qt::AlignCenter);
            square->setFrameShape(QFrame::Panel);
            square->setFrameShadow(QFrame::Raised);
            square->setAutoFillBackground(true);
            square->setFont(numberFont);
            // A QLabel has no click signal, so the view watches the events of each square itself.
            square->installEventFilter(this);
            // The index in the list becomes row * 10 + fromRight. NumberRackPositions takes it
            // apart again, so the append order must stay as it is.
            m_squares.append(square);
        }
    }
    m_prev = new QToolButton(this);
    m_prev->setObjectName(QStringLiteral("sbnPrevRack"));
    m_prev->setText(QStringLiteral("<"));
    // The grid is 6 * 70 = 420 pixels high; 175 plus half of the button's 69 puts its middle at
    // about 210, halfway down.
    m_prev->setGeometry(60, top + 175, 40, 69);
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("sbnNextRack"));
    m_next->setText(QStringLiteral(">"));
    // The grid's columns end at x = 120 + 700 = 820, so this button starts 20 pixels to the right
    // of them, as the left one ends 20 pixels before them.
    m_next->setGeometry(left + 10 * 70 + 20, top + 175, 40, 69);
    connect(m_prev, &QToolButton::clicked, this, &TRackView::prevRackClicked);
    connect(m_next, &QToolButton::clicked, this, &TRackView::nextRackClicked);

    // The timer is only prepared here; ShowState starts it when a square is to blink.
    m_blink = new QTimer(this);
    m_blink->setObjectName(QStringLiteral("tmrBlink"));
    m_blink->setInterval(500);
    connect(m_blink, &QTimer::timeout, this, &TRackView::BlinkStep);
}

// A value that matches no case is drawn as an empty place.
QColor TRackView::ColourOf(TSquareColour colour)
{
    switch (colour) {
    case TSquareColour::EmptyPlace: return EmptyPlaceColour();
    case TSquareColour::NotRead: return NotReadColour();
    case TSquareColour::MarkedEmpty: return MarkedEmptyColour();
    case TSquareColour::Read: return ReadColour();
    case TSquareColour::TooMany: return TooManyColour();
    }
    return EmptyPlaceColour();
}

// Replaces everything shown, so the state must be complete. The squares are coloured first and the
// blink is set afterwards, which lets a blinking square begin from its colour in the state.
void TRackView::ShowState(const TRackScanState& state)
{
    // Positions count from 1 and colours from 0, so position 60 reads entry 59; an entry is needed
    // for each of the 60 positions.
    for (int position = 1; position <= PositionCount; ++position)
        SetPositionColour(position, ColourOf(state.colours.at(position - 1)));
    SetSevenDayMode(state.sevenDayMode);
    SetRackCaption(state.milkingUnit, state.rack, state.position);
    const QString texts[] = {state.cowNumber, state.date,    state.startTime,
                             state.yield,     state.average, state.previousBarcode};
    // The texts stand in the order in which the constructor appended the boxes. A change to one
    // list needs the same change in the other, or values land under the wrong caption.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes.at(i)->setText(texts[i]);
    m_prev->setEnabled(state.prevEnabled);
    m_next->setEnabled(state.nextEnabled);
    // 0 stands for no blinking square; BlinkStep tests for the same value.
    m_blinkPosition = state.blinking ? state.position : 0;
    // With red as the starting phase, the first tick after each state paints the square white.
    m_blinkRed = true;
    // A running timer is left alone, because start() would begin a new interval and states
    // arriving quickly could keep putting off the tick.
    if (m_blinkPosition > 0 && !m_blink->isActive())
        m_blink->start();
    else if (m_blinkPosition == 0)
        m_blink->stop();
}

bool TRackView::Blinking() const
{
    return m_blink->isActive();
}

int TRackView::BlinkInterval() const
{
    return m_blink->interval();
}

// Flips the phase first and paints afterwards, so a tick shows the opposite of the phase before
// it. The square keeps its last blink colour when the timer stops, until ShowState or another call
// recolours it.
void TRackView::BlinkStep()
{
    if (m_blinkPosition == 0)
        return;
    m_blinkRed = !m_blinkRed;
    SetPositionColour(m_blinkPosition, m_blinkRed ? ReadColour() : NotReadColour());
}

// Turns the index of each square, counted from the right, into a position counted from the left:
// index 0 gives 0 + 9 + 1 = 10, index 9 gives 1 and index 59 gives 50 + 0 + 1 = 51. The number is
// stored as a property for lookups and clicks, and shown as the text. Running it again gives the
// same numbers.
void TRackView::NumberRackPositions()
{
    for (QLabel* square : m_squares) {
        const int index = static_cast<int>(m_squares.indexOf(square));
        const int row = index / 10;
        const int fromRight = index % 10;
        const int position = row * 10 + (9 - fromRight) + 1;
        square->setProperty("position", position);
        square->setText(QString::number(position));
    }
}

// Searches the squares for the property. A square without a number reads as 0, so before
// NumberRackPositions has run positions 1 to 60 give null, as does a number outside that range
// afterwards.
QLabel* TRackView::PositionSquare(int position) const
{
    for (QLabel* square : m_squares) {
        if (square->property("position").toInt() == position)
            return square;
    }
    return nullptr;
}

// A position without a square is ignored. The text colour follows from the lightness, the mean of
// the largest and smallest colour part: teal has 64 and gets white text, red has 127 and gets
// black.
void TRackView::SetPositionColour(int position, const QColor& colour)
{
    if (QLabel* square = PositionSquare(position)) {
        QPalette pal = square->palette();
        pal.setColor(QPalette::Window, colour);
        // Numbers stay readable on dark squares.
        pal.setColor(QPalette::WindowText, colour.lightness() < 100 ? Qt::white : Qt::black);
        square->setPalette(pal);
    }
}

// Reads the colour back from the palette, so a blinking square gives the colour of its present
// phase. An unknown position gives an invalid QColor.
QColor TRackView::PositionColour(int position) const
{
    const QLabel* square = PositionSquare(position);
    return square ? square->palette().color(QPalette::Window) : QColor();
}

void TRackView::SetSevenDayMode(bool on)
{
    m_avgCaption->setText(on ? QStringLiteral("Avk 7 dygn:") : QStringLiteral("Avk 24 tim:"));
}

void TRackView::SetRackCaption(int milkingUnit, int rack, int position)
{
    m_unit->setText(QString::number(milkingUnit));
    m_rack->setText(QString::number(rack));
    // Without a current position the field is left blank instead of showing 0.
    m_position->setText(position > 0 ? QString::number(position) : QString());
}

// Qt delivers a double click as press, release, double click, release, so positionClicked comes
// before positionDoubleClicked for the same square. Receivers must cope with getting both.
bool TRackView::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (press || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* square = qobject_cast<QLabel*>(watched); square && m_squares.contains(square)) {
            const int position = square->property("position").toInt();
            if (press)
                emit positionClicked(position);
            else
                emit positionDoubleClicked(position);
            // The event ends here and does not reach the label; other events go on to the base
            // class.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
