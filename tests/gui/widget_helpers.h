#pragma once

// What the widget tests share: finding a window's controls by object name, letting posted events
// run, and typing into a cell of a grid as the farmer does.

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWidget>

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
