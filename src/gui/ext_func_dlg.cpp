/*
 * Lays out a fixed-size dialog with one check box and two buttons by pixel coordinates. The check
 * box is the only state: it is set before showing and read afterwards. Cancelling does not restore
 * it, so the caller has to look at the dialog's result before using the value.
 */
#include "gui/ext_func_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

TExtFuncDlg::TExtFuncDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ExtFuncDlg"));
    setWindowTitle(QStringLiteral("Utökad funktionalitet"));
    auto* group = new QGroupBox(this);
    chbFilterOnHerdID = new QCheckBox(QStringLiteral("&Hämta endast data för vald besättning (produktionsplats)"),
                                      group);
    chbFilterOnHerdID->setObjectName(QStringLiteral("chbFilterOnHerdID"));
    // 345 wide, or wider when this desktop's font needs it for the whole caption.
    const int width = std::max(345, chbFilterOnHerdID->sizeHint().width() + 36);
    // The 36 is 8 pixels outside and 10 inside the group, on both sides. A size hint of 400 gives
    // a window of 436, a group of 420 and a check box of exactly 400.
    setFixedSize(width, 113);
    group->setGeometry(8, 4, width - 16, 65);
    chbFilterOnHerdID->setGeometry(10, 22, width - 36, 22);

    auto* bbnOk = new QPushButton(QStringLiteral("OK"), this);
    bbnOk->setObjectName(QStringLiteral("bbnOk"));
    bbnOk->setGeometry(width - 169, 79, 75, 25);
    bbnOk->setDefault(true);
    auto* bbnCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    bbnCancel->setObjectName(QStringLiteral("bbnCancel"));
    bbnCancel->setGeometry(width - 83, 79, 75, 25);
    connect(bbnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TExtFuncDlg::SetFilterOnHerdId(bool filter)
{
    chbFilterOnHerdID->setChecked(filter);
}

bool TExtFuncDlg::FilterOnHerdId() const
{
    return chbFilterOnHerdID->isChecked();
}

void TExtFuncDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus starts on the check box, so Space toggles it straight away.
    chbFilterOnHerdID->setFocus();
}
