#pragma once

#include <QDate>
#include <QLineEdit>
#include <QToolButton>

class TDateEdit;

// The small calendar button at the right end of the date box.
class TDateButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TDateButton(TDateEdit* owner);
};

// A date edit box of Dravik's own (the main window's test date): takes digits and the date
// separator, turns compact typed forms into the locale's date on leaving, and opens a month
// calendar from its button. OnDateChange fires after every change of the date.
class TDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The stored date; invalid for no date. Emptying the text does not clear it: callers that
    // allow an empty box look at the text.
    QDate Date() const { return m_date; }
    // Stores `date` (after forgetting the stored date when the text is empty, or was emptied by
    // typing since the date was last stored, so that the same date typed again is a change); when
    // that changes it: marks the box modified, shows the date in the short date format and fires
    // OnDateChange.
    void SetDate(const QDate& date);

    TDateButton* DropDownButton() const { return m_button; }

    // Opens the calendar for this box, modally; returns when it has closed.
    void DropDown();

signals:
    void OnDateChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceButton();
    void TakeTypedText();

    QDate m_date;
    bool m_emptiedByTyping = false; // the user emptied the text after the date was last stored
    QChar m_dateSeparator;
    QString m_shortDateFormat;
    TDateButton* m_button = nullptr;
};
