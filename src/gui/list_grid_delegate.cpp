/*
 * Creates, fills and reads back the cell editors of a grid, leaving the kind of column and the
 * storing of values to the functions in THooks. A code column gets an editable combo box that
 * carries its offer as a property from createEditor to setModelData. There an altered text is
 * checked against that offer and is then either stored or refused with CodeRefused.
 */
#include "gui/list_grid_delegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

namespace {

const char* const kOfferProperty = "offer";

} // namespace

TListGridDelegate::TListGridDelegate(THooks hooks, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_hooks(std::move(hooks))
{}

QWidget* TListGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const std::optional<TListEditing::TCodeColumn> column = m_hooks.codeColumn(index.column());
    if (!column)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const QStringList offer = m_hooks.offer(*column, index.row());
    auto* box = new QComboBox(parent);
    box->setObjectName(*column == TListEditing::TCodeColumn::Code1 ? QStringLiteral("dbcCode1")
                                                                   : QStringLiteral("dbcCode2"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // A typed code stands as typed: "7" is no code, not the start of "71".
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(20);
    box->addItems(offer);
    // The drop-down shows the items' whole texts, even where the column is narrower.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0)
                                 + box->view()->verticalScrollBar()->sizeHint().width());
    box->setProperty(kOfferProperty, offer);
    return box;
}

void TListGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int item = box->findText(text);
        // Selecting the item places the drop-down on it; the text set next also covers a code
        // missing from the list.
        if (item >= 0)
            box->setCurrentIndex(item);
        box->setCurrentText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TListGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (m_hooks.isCode1Date(index.column())) {
        // The text goes to the hook as typed instead of into the model, so that compact forms can
        // be read.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            if (line->text() != index.data(Qt::EditRole).toString())
                m_hooks.enterCode1Date(index.row(), line->text());
            return;
        }
    }
    const std::optional<TListEditing::TCodeColumn> column = m_hooks.codeColumn(index.column());
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!column || !box) {
        // The editor is always shown: one left as it was changes nothing (a new row stays untouched).
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || line->text() != index.data(Qt::EditRole).toString())
            QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = box->currentText();
    if (text == index.data(Qt::EditRole).toString())
        return; // left as it was
    // Judged by the offer the box was opened with, even if the row's offer has changed since.
    if (!m_hooks.leave(text, box->property(kOfferProperty).toStringList())) {
        emit CodeRefused(index);
        return;
    }
    // The hook gets no row: it stores into the list's current row, which the offer hook selected
    // when the editor was created.
    m_hooks.store(*column, text);
}
