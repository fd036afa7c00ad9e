#pragma once

#include "dataset/cursor.h"
#include "workflow/cursor_order.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// What the caller of the find dialog sets: the choices with the index (index mode) or field (field
// mode) searched for each and the key's maximum length as decimal text.
struct TFindSettings
{
    QStringList choices;
    QStringList indexNames;
    QStringList fieldNames;
    QStringList keyLengths;
    bool fieldMode = false;
    int firstChoice = 0;
    bool incremental = false;
    // The key searched for the trimmed key typed under a choice; none: the typed key itself.
    std::function<QString(int choice, const QString& key)> searchKey;
};

// The widget-free counterpart of the find dialog "Sökning": moves a cursor to the row with a typed
// key. The cursor's position and (in index mode) its index are remembered when the logic is made
// and put back when it closes; a successful search replaces the remembered position.
class TFindLogic
{
public:
    TFindLogic(TCursor& cursor, TFindSettings settings);

    const TFindSettings& Settings() const { return m_settings; }
    int Choice() const { return m_choice; }
    const QString& Key() const { return m_key; }
    int MaxLength() const { return m_maxLength; }

    // Activation: display updates off unless incremental, the first choice with its index and key length.
    void Open();
    // Digits and control characters pass; anything else is refused with a beep.
    static bool AcceptChar(QChar c);
    // The key changed; when incremental the cursor follows it.
    void SetKey(const QString& key);
    // Another choice: its index, its key length, an empty key.
    void SetChoice(int choice);
    // OK: true when the dialog may close; false (with a beep) when the key was not found.
    bool Ok();
    // Closing, after OK or cancel: the remembered position and index, display updates back on.
    void Close();

private:
    int KeyLengthOf(int choice) const;
    QString IndexNameOf(int choice) const;
    QString FieldNameOf(int choice) const;
    // The key to search for: the trimmed typed key, through the settings' searchKey.
    QString SearchKey() const;
    void MoveIncrementally();
    bool Search();

    TCursor& m_cursor;
    TFindSettings m_settings;
    TCursor::TBookmark m_bookmark = 0;
    TCursorOrder m_savedOrder;
    int m_choice = -1;
    QString m_key;
    int m_maxLength = 0;
    bool m_open = false;
    bool m_controlsDisabled = false;
};
