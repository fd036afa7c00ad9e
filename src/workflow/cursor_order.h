#pragma once

#include "dataset/cursor.h"

#include <QString>

// A cursor's order as the find and sort dialogs put it back: a named index, else the ad hoc field
// list (the milking list runs on "LastId" once built), else the order rows were added.
struct TCursorOrder
{
    QString indexName;
    QString indexFields;

    static TCursorOrder Of(const TCursor& cursor)
    {
        return {cursor.IndexName(), cursor.IndexName().isEmpty() ? cursor.IndexFieldNames() : QString()};
    }
    void RestoreTo(TCursor& cursor) const
    {
        if (!indexName.isEmpty())
            cursor.SetIndexName(indexName);
        else
            cursor.SetIndexFieldNames(indexFields);
    }
};
