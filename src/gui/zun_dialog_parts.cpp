/*
 * Builds the widgets that the send and fetch dialogs have in common and ties them to the service
 * call. A dialog first adds its parts and then hands its content layout to LayOutWithButtons,
 * which gives the dialog its own layout. That has to happen before the callbacks of ServiceDialog
 * run, because showPanel activates this layout. The link functions share one convention: the
 * tooltip of a label is the target it opens.
 */
#include "gui/zun_dialog_parts.h"

#include "foundation/user_port.h"
#include "services/http_exchange.h"
#include "services/zun_export.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace ZunDialogParts {

// The order of the entries matters: the dialogs store the current index as the method and pass it
// to Start, so moving an entry would change the meaning of stored settings.
QGroupBox* AddMethodBox(QWidget* parent, QComboBox** box)
{
    auto* group = new QGroupBox(u"Metod"_s, parent);
    group->setObjectName(u"gbxMetod"_s);
    *box = new QComboBox(group);
    (*box)->setObjectName(u"cboMetod"_s);
    (*box)->addItems({u"Direktkommunikation"_s, u"Ange sökväg"_s});
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(*box);
    return group;
}

QLabel* AddLinkLabel(const QString& name, const QString& caption, QObject* watcher, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setStyleSheet(u"color: blue; text-decoration: underline;"_s);
    label->setCursor(Qt::PointingHandCursor);
    // Room above the text for the dots of "Ö" (which some fonts draw above their ascent) and
    // below it for the underline.
    label->setContentsMargins(0, 2, 0, 1);
    // A QLabel has no clicked signal, so the watcher's event filter has to hand the events to
    // OpenClickedLink.
    label->installEventFilter(watcher);
    return label;
}

void SetLinkTargets(QLabel* website, QLabel* email)
{
    website->setToolTip(TZunExport::WebSiteUrl());
    email->setToolTip(TZunExport::SupportMailUrl());
}

bool OpenClickedLink(QObject* watched, QEvent* event, QLabel* website, QLabel* email)
{
    if (event->type() != QEvent::MouseButtonRelease || (watched != website && watched != email))
        return false;
    // The cast holds because the check above lets only mouse releases through.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    TUserPort::Current().OpenWithDesktop(static_cast<QLabel*>(watched)->toolTip());
    return true;
}

QWidget* AddInfoPanel(const QString& text, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(u"pnlInfo"_s);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* label = new QLabel(text, panel);
    label->setObjectName(u"lblInfo"_s);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPushButton* cancel = AddButton(u"bbnCancel"_s, u"Avbryt"_s, u"Avbryter kommunikationen med servern"_s, panel);
    QObject::connect(cancel, &QPushButton::clicked, panel, [] { HttpExchange::CancelRunning(); });
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(label);
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    panel->hide();
    return panel;
}

TServiceDialog ServiceDialog(QDialog* dialog, QWidget* panel, std::function<void()> openSettings)
{
    // While the service works only "Avbryt" of the panel can be used.
    const auto enableOthers = [dialog, panel](bool enabled) {
        // Direct children are enough, since a disabled widget disables what is inside it. The
        // panel must itself be a direct child of the dialog; inside another widget it would be
        // disabled along with that one, "Avbryt" included.
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != panel)
                child->setEnabled(enabled);
        }
    };
    TServiceDialog service;
    service.showPanel = [dialog, panel, enableOthers] {
        enableOthers(false);
        panel->show();
        // Layout and painting normally wait for the event loop. Both are forced here so that the
        // panel is visible when showPanel returns.
        dialog->layout()->activate();
        dialog->repaint();
    };
    service.hidePanel = [panel, enableOthers] {
        panel->hide();
        enableOthers(true);
    };
    service.openSettings = std::move(openSettings);
    return service;
}

QPushButton* AddButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // Push buttons in a QDialog are auto-default, so Enter in another field could otherwise press
    // one of them, such as the start button.
    button->setAutoDefault(false);
    return button;
}

TButtonColumn LayOutWithButtons(QDialog* dialog, QLayout* content, const QString& startName)
{
    TButtonColumn buttons;
    buttons.start = AddButton(startName, u"St&arta"_s, u"Starta sändning"_s, dialog);
    buttons.settings = AddButton(u"bbnInst"_s, u"&Inställning..."_s, QString(), dialog);
    buttons.close = AddButton(u"bbnClose"_s, u"&Stäng"_s, u"Stänger bilden"_s, dialog);
    auto* right = new QVBoxLayout;
    right->addWidget(buttons.start);
    right->addWidget(buttons.settings);
    right->addStretch();
    right->addWidget(buttons.close);

    // A widget takes only one layout, so the dialog must not have one yet.
    auto* layout = new QHBoxLayout(dialog);
    layout->addLayout(content, 1);
    layout->addLayout(right);
    QObject::connect(buttons.close, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

} // namespace ZunDialogParts
