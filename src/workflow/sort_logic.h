#pragma once

#include "dataset/cursor.h"
#include "workflow/cursor_order.h"

#include <QString>
#include <QStringList>

// The widget-free counterpart of the sort dialog "Sortera": switches a cursor's index, one index
// name per choice. The new order shows at once; cancel puts the index back, OK keeps it. The
// position is put back either way.
class TSortLogic
{
public:
    TSortLogic(TCursor& cursor, QStringList choices, QStringList indexNames);

    const QStringList& Choices() const { return m_choices; }
    // The choice whose index the cursor has; -1 for none.
    int Choice() const { return m_choice; }
    void Open();
    void SetChoice(int choice);
    void Close(bool accepted);

private:
    TCursor& m_cursor;
    QStringList m_choices;
    QStringList m_indexNames;
    TCursor::TBookmark m_bookmark = 0;
    TCursorOrder m_savedOrder;
    int m_choice = -1;
};
