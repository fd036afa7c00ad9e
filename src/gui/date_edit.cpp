#include "gui/date_edit.h"

#include "gui/frm_cal_pop.h"
#include "platform/clock.h"
#include "platform/day_count.h"
#include "platform/locale_formats.h"
#include "widget_logic/date_edit_logic.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QValidator>

namespace {

// The "CALPOPUP" glyph: a small calendar leaf with a dark heading and a grid of days.
QPixmap CalendarGlyph()
{
    QPixmap glyph(13, 12);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 1, 12, 10);
    p.fillRect(1, 2, 11, 2, QColor(0, 0, 128));
    p.fillRect(3, 0, 1, 3, Qt::black);
    p.fillRect(9, 0, 1, 3, Qt::black);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            p.fillRect(2 + column * 3, 5 + row * 2, 2, 1, Qt::black);
    }
    return glyph;
}

// Whatever reaches the text without a key press (pasted, dropped, an input method's string)
// keeps only the characters a key press may type.
class TDateCharsValidator : public QValidator
{
public:
    TDateCharsValidator(QChar dateSeparator, QObject* parent)
        : QValidator(parent)
        , m_dateSeparator(dateSeparator)
    {}

    State validate(QString& input, int& pos) const override
    {
        const QString before = input.left(pos);
        input = TDateEditLogic::AcceptedText(input, m_dateSeparator);
        pos = static_cast<int>(TDateEditLogic::AcceptedText(before, m_dateSeparator).size());
        return Acceptable;
    }

private:
    QChar m_dateSeparator;
};

bool IsWindowSwitch(const QFocusEvent* event)
{
    // Focus that goes to another window and comes back is no entering or leaving of the box.
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

} // namespace

TDateButton::TDateButton(TDateEdit* owner)
    : QToolButton(owner)
{
    setObjectName(QStringLiteral("btnDropDown"));
    setIcon(QIcon(CalendarGlyph()));
    setIconSize(QSize(13, 12));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(this, &QToolButton::clicked, owner, &TDateEdit::DropDown);
}

TDateEdit::TDateEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_dateSeparator(TLocaleFormats::Current().dateSeparator)
    , m_shortDateFormat(TLocaleFormats::Current().shortDateFormat)
{
    setValidator(new TDateCharsValidator(m_dateSeparator, this));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            m_emptiedByTyping = true;
    });
    m_button = new TDateButton(this);
    PlaceButton();
}

void TDateEdit::SetDate(const QDate& requested)
{
    // Day 0 and the days before it are no date: stored and shown as an empty box.
    const QDate date = DayCount::DateOrNone(requested);
    if (text().isEmpty() || m_emptiedByTyping)
        m_date = QDate();
    m_emptiedByTyping = false;
    if (date == m_date) {
        if (requested.isValid() && !date.isValid())
            clear(); // a typed day 0 or earlier, while no date was stored
        return;
    }
    m_date = date;
    setText(date.isValid() ? date.toString(m_shortDateFormat) : QString());
    setModified(true); // after setText, which clears the flag
    emit OnDateChange();
}

void TDateEdit::DropDown()
{
    TfrmCalPop calendar(this);
    calendar.exec();
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Only typed characters are filtered; navigation, Enter, Escape and the clipboard shortcuts
    // (control characters) keep their usual meaning.
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() && !TDateEditLogic::IsAcceptedChar(typed[0], m_dateSeparator)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!IsWindowSwitch(event))
        setSelection(0, TDateEditLogic::FirstPartLength(text(), m_dateSeparator));
}

void TDateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!IsWindowSwitch(event) && !text().isEmpty())
        TakeTypedText();
}

void TDateEdit::TakeTypedText()
{
    const QString expanded = TDateEditLogic::ExpandCompact(text());
    if (expanded != text())
        setText(expanded);
    const QDate date = TLocaleFormats::ParseDate(expanded);
    if (date.isValid()) {
        SetDate(date);
        return;
    }
    // No date: today instead, shown even when today was stored already, and the user stays here.
    const QDate today = TClock::Today();
    SetDate(today);
    if (text() != today.toString(m_shortDateFormat))
        setText(today.toString(m_shortDateFormat));
    setFocus(Qt::OtherFocusReason);
}

void TDateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TDateEdit::PlaceButton()
{
    // Square, as high as the box, at its right edge; the text stops short of it.
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    setTextMargins(0, 0, side, 0);
}
