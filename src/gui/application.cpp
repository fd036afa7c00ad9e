/*
 * Wraps Qt's event dispatch so that a std::exception leaving a handler ends in an error dialog.
 */
#include "gui/application.h"

#include "foundation/utils.h"

#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The program's errors carry their text in UTF-8.
        ShowMessageDialog(QString::fromUtf8(e.what()), TMsgDlgType::Error, TMsgDlgBtn::OK);
    }
    // An event whose handler threw counts as not handled.
    return false;
}
