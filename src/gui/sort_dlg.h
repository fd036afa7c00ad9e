#pragma once

#include "workflow/sort_logic.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// "Sortera": switches a cursor's order; the new order shows at once behind the dialog. Renders
// TSortLogic and forwards the user's actions to it.
class TSortDlg : public QDialog
{
    Q_OBJECT
public:
    TSortDlg(TCursor& cursor, QStringList choices, QStringList indexNames, QWidget* parent = nullptr);

    TSortLogic& Logic() { return m_logic; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSortLogic m_logic;
    QListWidget* ListBox1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    bool m_opened = false;
    bool m_rendering = false;
};
