/*
 * Moves a cursor to the row for a typed key, by index or, in field mode, by field value. The
 * constructor records position and order, Open switches the cursor over, and Close puts back what
 * m_bookmark and m_savedOrder hold. Ok moves m_bookmark to the found row, which is how a
 * successful search survives Close.
 */
#include "workflow/find_logic.h"

#include "foundation/user_port.h"

#include <utility>

TFindLogic::TFindLogic(TCursor& cursor, TFindSettings settings)
    : m_cursor(cursor)
    , m_settings(std::move(settings))
    , m_bookmark(cursor.Bookmark())
{
    if (!m_settings.fieldMode)
        m_savedOrder = TCursorOrder::Of(cursor);
}

void TFindLogic::Open()
{
    if (!m_settings.incremental) {
        m_cursor.DisableControls();
        m_controlsDisabled = true;
    }
    m_open = true;
    m_choice = m_settings.firstChoice;
    if (!m_settings.fieldMode)
        m_cursor.SetIndexName(IndexNameOf(m_choice));
    m_maxLength = KeyLengthOf(m_choice);
}

bool TFindLogic::AcceptChar(QChar c)
{
    // isDigit also takes digits of other scripts, hence the limit to codes below 128.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    if (c.category() == QChar::Other_Control)
        return true;
    TUserPort::Current().Beep();
    return false;
}

void TFindLogic::SetKey(const QString& key)
{
    m_key = key.left(m_maxLength > 0 ? m_maxLength : key.size());
    if (m_settings.incremental && !m_key.trimmed().isEmpty())
        MoveIncrementally();
}

void TFindLogic::SetChoice(int choice)
{
    if (choice < 0 || choice >= m_settings.choices.size())
        return;
    m_choice = choice;
    const int length = KeyLengthOf(choice);
    // With an unchanged length the typed key lives long enough to place an incremental cursor
    // under the new index; otherwise it is cleared first and no search is made.
    if (length != m_maxLength) {
        m_key.clear();
        m_maxLength = length;
    }
    if (!m_settings.fieldMode) {
        m_cursor.SetIndexName(IndexNameOf(choice));
        if (m_settings.incremental && !m_key.trimmed().isEmpty())
            m_cursor.FindNearest({TValue::FromText(m_key.trimmed())});
    }
    m_key.clear();
}

bool TFindLogic::Ok()
{
    // A blank key counts as OK without a search; a failed search leaves m_bookmark alone.
    if (!m_settings.incremental && !m_key.trimmed().isEmpty() && !Search()) {
        TUserPort::Current().Beep();
        return false;
    }
    // Incremental: the cursor already stands on the row the key led to.
    m_bookmark = m_cursor.Bookmark();
    return true;
}

void TFindLogic::Close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_bookmark != 0)
        m_cursor.GotoBookmark(m_bookmark);
    if (!m_settings.fieldMode)
        m_savedOrder.RestoreTo(m_cursor);
    // Display updates come back last, so that the moves above are not shown one by one.
    if (m_controlsDisabled) {
        m_controlsDisabled = false;
        m_cursor.EnableControls();
    }
}

int TFindLogic::KeyLengthOf(int choice) const
{
    // A missing or non-numeric length gives 0, which SetKey takes as no limit; with 4, "12345"
    // becomes "1234".
    return m_settings.keyLengths.value(choice).trimmed().toInt();
}

QString TFindLogic::IndexNameOf(int choice) const
{
    return m_settings.indexNames.value(choice);
}

QString TFindLogic::FieldNameOf(int choice) const
{
    return m_settings.fieldNames.value(choice);
}

QString TFindLogic::SearchKey() const
{
    const QString key = m_key.trimmed();
    return m_settings.searchKey ? m_settings.searchKey(m_choice, key) : key;
}

void TFindLogic::MoveIncrementally()
{
    const TValue key = TValue::FromText(SearchKey());
    if (m_settings.fieldMode)
        m_cursor.Locate(FieldNameOf(m_choice), {key}, TLocateOptions{false, true});
    else
        m_cursor.FindNearest({key});
}

// Unlike the incremental move, the outcome is returned, so that Ok can refuse.
bool TFindLogic::Search()
{
    const TValue key = TValue::FromText(SearchKey());
    if (m_settings.fieldMode)
        return m_cursor.Locate(FieldNameOf(m_choice), {key});
    return m_cursor.FindKey({key});
}
