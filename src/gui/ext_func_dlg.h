#pragma once

#include <QDialog>

class QCheckBox;

// "Utökad funktionalitet": the herd filter of the selected management system, opened from the
// communication settings dialog. The caller sets the box and reads it back after OK.
class TExtFuncDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TExtFuncDlg(QWidget* parent = nullptr);

    void SetFilterOnHerdId(bool filter);
    bool FilterOnHerdId() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* chbFilterOnHerdID = nullptr;
};
