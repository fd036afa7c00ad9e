/*
 * Builds a small top-level window whose caption and centred version label are both composed in the
 * constructor, so a later change of test mode does not reach the title.
 */
#include "app/windows/main_window.h"

#include "app/globals.h"
#include "app/start_up.h"

#include <QLabel>
#include <QVBoxLayout>

TMainWindow::TMainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    QString caption = QStringLiteral("Dravik");
    if (TestModeOn())
        caption += QStringLiteral(" (TEST-MODE) ");
    setWindowTitle(caption);
    resize(940, 650);
    auto* layout = new QVBoxLayout(this);
    m_version = new QLabel(VersionText(), this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_version);
}

QString TMainWindow::VersionText()
{
    return QStringLiteral("Version ") + TGlobals::GetProductVersion() + QStringLiteral(" (")
        + GetVersionNumber(QString(), QStringLiteral("%d.%d.%d.%d")) + QLatin1Char(')');
}

void TMainWindow::BringToFront()
{
    // raise() and activateWindow() do not restore a minimized window, so that comes first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
