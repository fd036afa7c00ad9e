/*
 * Builds the button column at fixed positions: tops at 13, 44 and 75 leave 6 pixels between
 * buttons 25 high.
 */
#include "gui/dialog_buttons.h"

#include <QDialog>
#include <QPushButton>

namespace {

QPushButton* Button(QDialog* dialog, const QString& caption, const QString& name, int top)
{
    // The dialog owns the button, so the returned pointers last only as long as the dialog.
    auto* button = new QPushButton(caption, dialog);
    button->setObjectName(name);
    button->setGeometry(172, top, 77, 25);
    return button;
}

} // namespace

TDialogButtons TDialogButtons::AddTo(QDialog* dialog)
{
    TDialogButtons b;
    b.ok = Button(dialog, QStringLiteral("OK"), QStringLiteral("OKBtn"), 13);
    b.ok->setDefault(true);
    b.cancel = Button(dialog, QStringLiteral("Avbryt"), QStringLiteral("CancelBtn"), 44);
    b.help = Button(dialog, QStringLiteral("&Hjälp"), QStringLiteral("HelpBtn"), 75);
    b.help->setEnabled(false);
    // Only cancel is connected here; the caller decides what OK does.
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}
