/*
 * Builds the button column and the help shortcut for a dialog supplied by the caller; that dialog
 * becomes the parent of each object made here and deletes it.
 */
#include "gui/dialog_buttons.h"

#include "foundation/manual.h"
#include "foundation/user_port.h"

#include <QDialog>
#include <QPushButton>
#include <QShortcut>

namespace {

QPushButton* Button(QDialog* dialog, const QString& caption, const QString& name, int top)
{
    auto* button = new QPushButton(caption, dialog);
    button->setObjectName(name);
    button->setGeometry(172, top, 77, 25);
    return button;
}

} // namespace

TDialogButtons TDialogButtons::AddTo(QDialog* dialog, const QString& helpPage)
{
    // The ok button is returned unconnected: the caller decides what accepting means.
    TDialogButtons b;
    b.ok = Button(dialog, QStringLiteral("OK"), QStringLiteral("OKBtn"), 13);
    b.ok->setDefault(true);
    b.cancel = Button(dialog, QStringLiteral("Avbryt"), QStringLiteral("CancelBtn"), 44);
    b.help = Button(dialog, QStringLiteral("&Hjälp"), QStringLiteral("HelpBtn"), 75);
    // The page is looked up once, so the button keeps its state and address while the dialog
    // lives; AddHelpKey looks it up at each key press.
    const QString url = Manual::PageUrl(helpPage);
    b.help->setEnabled(!url.isEmpty());
    QObject::connect(b.help, &QPushButton::clicked, dialog, [url] { TUserPort::Current().OpenWithDesktop(url); });
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

void AddHelpKey(QDialog* dialog, const QString& helpPage)
{
    auto* key = new QShortcut(QKeySequence::HelpContents, dialog);
    QObject::connect(key, &QShortcut::activated, dialog, [helpPage] {
        const QString url = Manual::PageUrl(helpPage);
        if (!url.isEmpty())
            TUserPort::Current().OpenWithDesktop(url);
    });
}
