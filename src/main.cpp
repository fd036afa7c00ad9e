// The program: one running copy, the settings object, the main window.
#include "foundation/globals.h"
#include "foundation/start_up.h"
#include "foundation/utils.h"
#include "gui/application.h"
#include "gui/main_form.h"
#include "gui/qt_translations.h"
#include "gui/qt_user_port.h"
#include "platform/single_instance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dravik"));
    DisableWindowGhosting();
    // The toolkit's dialogs and menus in Swedish.
    TQtTranslations translations;
    translations.Install();

    // A second start asks the first copy to come to the front and ends without showing anything.
    if (AnotherInstanceRunning(QStringLiteral("Dravik")))
        return 0;

    TQtUserPort port;
    TUserPort::SetCurrent(&port);
    const bool testMode = ParseTestMode(QApplication::arguments());

    QApplication::setOverrideCursor(Qt::BusyCursor);
    TGlobals globals;
    const bool created = globals.Create();
    QApplication::restoreOverrideCursor();
    if (!created)
        return 1;

    QApplication::setApplicationDisplayName(QString());
    TMainForm window(globals, testMode);
    port.SetMainWindow(&window);
    if (TSingleInstance* guard = SingleInstanceGuard())
        QObject::connect(guard, &TSingleInstance::activationRequested, &window, &TMainForm::BringToFront);
    window.show();
    const int result = QApplication::exec();
    TUserPort::SetCurrent(nullptr);
    return result;
}
