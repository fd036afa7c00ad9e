#pragma once

class QDialog;
class QPushButton;

// The column of buttons the small dialogs (find, sort) carry at their right edge: "OK" (the
// default), "Avbryt" (rejects the dialog) and "&Hjälp" (there is no help to open: disabled).
struct TDialogButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;

    static TDialogButtons AddTo(QDialog* dialog);
};
