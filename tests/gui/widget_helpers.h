#pragma once

// What the widget tests share: finding a window's controls by object name, letting posted events
// run, typing into a cell of a grid as the farmer does, and driving a modal dialog that the code
// under test opens.

#include "support/test_env.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>

// A control of a window, found by its object name; a missing one fails the test.
template <class T>
T* Find(const QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QLatin1String(name));
    if (!control)
        throw std::logic_error(std::string("no control ") + name);
    return control;
}

// Lets the events posted so far (and those they post) run.
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Opens the grid's editor on a cell (the column by its caption) and types into it without
// leaving it; returns the editor.
inline QWidget* TypeIntoCell(QTableView* grid, int row, const QString& caption, const QString& text)
{
    const QAbstractItemModel* model = grid->model();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == caption)
            column = c;
    }
    if (column < 0)
        throw std::logic_error("no column " + caption.toStdString());
    const QModelIndex index = model->index(row, column);
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    Settle();
    QWidget* editor = grid->indexWidget(index);
    if (!editor)
        throw std::logic_error("no editor");
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    return editor;
}

// Drives the next modal dialog of the given object name: once it is the active modal window, act
// runs on it in the dialog's own event loop (and normally ends it). Lives for the test's scope.
class TModalDriver
{
public:
    TModalDriver(const char* name, std::function<void(QWidget&)> act)
        : m_name(QLatin1String(name))
        , m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_name)
                return;
            m_timer.stop();
            m_done = true;
            m_act(*modal);
        });
        m_timer.start();
    }
    bool Done() const { return m_done; }

private:
    QString m_name;
    std::function<void(QWidget&)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

// Counts how often a widget was shown.
class TShowCounter : public QObject
{
public:
    explicit TShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;
    int paints = 0;
    QSize paintedSize; // the widget's size at its last paint

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintedSize = static_cast<QWidget*>(watched)->size();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Clicks the buttons of a dialog in order, by object name.
inline void ClickButtons(QWidget& dialog, std::initializer_list<const char*> buttons)
{
    for (const char* name : buttons)
        Find<QPushButton>(dialog, name)->click();
}
