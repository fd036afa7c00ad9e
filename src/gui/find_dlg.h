#pragma once

#include "workflow/find_logic.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

// "Sökning": moves a cursor to the row with a typed key. Renders TFindLogic and forwards the
// user's actions to it; the caller fills the settings.
class TFindDlg : public QDialog
{
    Q_OBJECT
public:
    TFindDlg(TCursor& cursor, TFindSettings settings, QWidget* parent = nullptr);

    TFindLogic& Logic() { return m_logic; }
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ChoiceClicked(int row);
    void OkClicked();
    void ShowKey();

    TFindLogic m_logic;
    QLineEdit* Edit1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    bool m_opened = false;
    bool m_rendering = false;
};
