#pragma once

#include "dataset/table_model.h"

#include <QAbstractItemModel>
#include <QString>

// The column of a grid's model that shows the given field, by the header's field name (the model
// may be a proxy of the table model); -1 when the grid does not show the field.
inline int GridColumn(const QAbstractItemModel* model, const QString& field)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal, TTableModel::FieldNameRole).toString() == field)
            return c;
    }
    return -1;
}
