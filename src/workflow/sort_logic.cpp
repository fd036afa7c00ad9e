/*
 * Switches a cursor's index while remembering the position and order it had at construction, which
 * Close uses to put things back.
 */
#include "workflow/sort_logic.h"

#include <utility>

TSortLogic::TSortLogic(TCursor& cursor, QStringList choices, QStringList indexNames)
    : m_cursor(cursor)
    , m_choices(std::move(choices))
    , m_indexNames(std::move(indexNames))
    , m_bookmark(cursor.Bookmark())
    , m_savedOrder(TCursorOrder::Of(cursor))
{}

void TSortLogic::Open()
{
    m_choice = -1;
    for (int i = 0; i < m_indexNames.size(); ++i) {
        // An unnamed saved order matches no choice, so Choice() stays -1.
        if (!m_savedOrder.indexName.isEmpty()
            && m_indexNames.at(i).compare(m_savedOrder.indexName, Qt::CaseInsensitive) == 0) {
            m_choice = i;
            break;
        }
    }
}

void TSortLogic::SetChoice(int choice)
{
    // An index out of range leaves both cursor and choice unchanged.
    if (choice < 0 || choice >= m_indexNames.size())
        return;
    m_choice = choice;
    m_cursor.SetIndexName(m_indexNames.at(choice));
}

void TSortLogic::Close(bool accepted)
{
    if (m_bookmark != 0)
        m_cursor.GotoBookmark(m_bookmark);
    if (!accepted)
        m_savedOrder.RestoreTo(m_cursor);
}
