#pragma once

#include "services/zun_ws.h"

#include <QString>

#include <functional>

class QComboBox;
class QDialog;
class QEvent;
class QGroupBox;
class QLabel;
class QLayout;
class QObject;
class QPushButton;
class QWidget;

// The parts the send and fetch dialogs of the cow-recording service share.
namespace ZunDialogParts {

// The group "Metod" with the method box `cboMetod`: "Direktkommunikation" and "Ange sökväg".
QGroupBox* AddMethodBox(QWidget* parent, QComboBox** box);
// A link label (blue, underlined, hand cursor) whose target is its hint; watcher sees its clicks.
QLabel* AddLinkLabel(const QString& name, const QString& caption, QObject* watcher, QWidget* parent);
// Sets the two link labels' targets: the service operator's web site and the support's mail.
void SetLinkTargets(QLabel* website, QLabel* email);
// Opens the target of a link label the event clicked; false when the event is no such click.
bool OpenClickedLink(QObject* watched, QEvent* event, QLabel* website, QLabel* email);
// The hidden information panel `pnlInfo` shown while the service works, with the button "Avbryt"
// `bbnCancel`, which ends the running exchange at once (HttpExchange::CancelRunning).
QWidget* AddInfoPanel(const QString& text, QWidget* parent);
// What the service call shows: the dialog's information panel, laid out and painted at once, the
// dialog's other controls disabled meanwhile, and the settings the call opens when they are
// incomplete.
TServiceDialog ServiceDialog(QDialog* dialog, QWidget* panel, std::function<void()> openSettings);
// A button with caption and hint.
QPushButton* AddButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent);

// The dialog's three buttons in a column right of its content: the start button (its name given),
// "&Inställning..." `bbnInst` and, at the bottom, "&Stäng" `bbnClose`, which rejects the dialog.
struct TButtonColumn
{
    QPushButton* start = nullptr;
    QPushButton* settings = nullptr;
    QPushButton* close = nullptr;
};
TButtonColumn LayOutWithButtons(QDialog* dialog, QLayout* content, const QString& startName);

} // namespace ZunDialogParts
