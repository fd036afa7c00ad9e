#pragma once

class QDialog;
class QPushButton;
class QString;

// The column of buttons the small dialogs (find, sort) carry at their right edge: "OK" (the
// default), "Avbryt" (rejects the dialog) and "&Hjälp" (opens the dialog's page of the manual in
// the desktop's browser; disabled when no manual is found).
struct TDialogButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;

    static TDialogButtons AddTo(QDialog* dialog, const QString& helpPage);
};

// F1 in a dialog opens its page of the manual in the desktop's browser (nothing when no manual is
// found).
void AddHelpKey(QDialog* dialog, const QString& helpPage);
