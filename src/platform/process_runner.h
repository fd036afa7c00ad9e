#pragma once

#include <QString>
#include <QStringList>

// Starts a program from a Windows-style command line and waits for it while the user interface
// keeps processing its events.
class TProcessRunner
{
public:
    // Splits a command line into program and arguments. A quoted first token is the program; an
    // unquoted program path with blanks is found the way the Windows loader does (the longest
    // blank-separated prefix that names an existing file); the arguments follow the usual
    // quoting rules.
    static bool SplitCommandLine(const QString& commandLine, QString* program, QStringList* arguments);

    // Starts the command line detached (it is not killed when the wait stops) and waits for it in
    // slices of 100 ms. After each slice in which it still runs: when keepWaiting is given and
    // false, stop waiting; otherwise process pending events and wait again. False only when the
    // program could not be started. showWindow is kept for the interface (0 = hidden, 1 = normal).
    static bool RunAndWait(const QString& commandLine, int showWindow, const bool* keepWaiting);
};
