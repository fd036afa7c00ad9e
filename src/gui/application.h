#pragma once

#include <QApplication>

// The program's application object. An error that escapes an event handler cannot go on through
// Qt's event loop; it is shown here as the program's error message ("Fel", OK) and the program
// goes on, as a general error display does (an operation that fails reports its own failure; this
// catches what nothing else did, such as a missing service component).
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
