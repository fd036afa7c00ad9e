#pragma once

#include "foundation/user_port.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// The text window: a list in a fixed-pitch font (errors, cows to add, removed samples, news) that
// the farmer can read, save to a text file and close. Used modally, one showing per object.
//
// Memo holds the list. The removed-samples list uses ErasedMemo, which then stands in Memo's
// place; saving always writes the memo that is shown.
class TErrorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TErrorForm(QWidget* parent = nullptr);

    // Caption, proposed save name, the lines of both memos, which memo is shown and its font.
    void SetContent(const TTextWindowContent& content);

    QPlainTextEdit* Memo() const { return m_memo; }
    QPlainTextEdit* ErasedMemo() const { return m_erasedMemo; }
    QPushButton* SaveButton() const { return m_saveButton; }
    QPushButton* CloseButton() const { return m_closeButton; }

    QString SaveFileName() const { return m_saveFileName; }

    // Shows ErasedMemo in Memo's place (true) or Memo again (false).
    void ShowErasedMemo(bool shown);
    bool ErasedMemoShown() const;

    // The lines of the memo that is shown.
    QStringList VisibleLines() const;

    // "Spara": asks for a file, writes the caption and the shown memo's lines and says so. A
    // write error is reported and the window stays open. True when the file was written.
    bool SaveButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* CreateMemo(const QString& name);

    QPlainTextEdit* m_memo = nullptr;
    QPlainTextEdit* m_erasedMemo = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QString m_saveFileName;
};
