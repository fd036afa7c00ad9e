#pragma once

#include "register/list_editing.h"

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

// The editors of the list's grid: the code columns are edited with the pick lists `dbcCode1` and
// `dbcCode2` (drop-down lists showing 20 items, rebuilt from the row's offer each time one opens,
// and open to typing); Code1Date takes the compact date forms; every other column has the
// ordinary editor.
class TListGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct THooks
    {
        // The code column of a grid column, if it is one.
        std::function<std::optional<TListEditing::TCodeColumn>(int column)> codeColumn;
        // The offer for a row (the list is put on that row first).
        std::function<QStringList(TListEditing::TCodeColumn column, int row)> offer;
        // Leaving a pick list with a text: false when it names no offered code (reported).
        std::function<bool(const QString& text, const QStringList& offer)> leave;
        // Stores a chosen or typed code and runs the follow-up.
        std::function<void(TListEditing::TCodeColumn column, const QString& text)> store;
        // Whether a grid column is Code1Date, and taking a date typed there (compact forms too).
        std::function<bool(int column)> isCode1Date;
        std::function<void(int row, const QString& text)> enterCode1Date;
    };

    TListGridDelegate(THooks hooks, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    // A pick list was left with a code not on offer: the window opens it again.
    void CodeRefused(const QModelIndex& index) const;

private:
    THooks m_hooks;
};
