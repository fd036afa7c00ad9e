#pragma once

#include <QString>
#include <QStringList>

// Starts a program from a Windows-style command line and waits for it while the user interface
// keeps processing its events.
class TProcessRunner
{
public:
    // Splits a command line into program and arguments. A quoted first token is the program; an
    // unquoted program path with blanks ends at the longest blank-separated prefix that names an
    // existing file (the first token when none does); the arguments follow the quoting rules of
    // the C runtime of Windows programs. "\" in the program path becomes "/" here.
    static bool SplitCommandLine(const QString& commandLine, QString* program, QStringList* arguments);

    // Starts the command line and waits for it in slices of 100 ms. After each slice in which it
    // still runs: when keepWaiting is given and false, stop waiting; otherwise process pending
    // events and wait again. A program no longer waited for goes on running, also after this
    // program ends. False only when the program could not be started. showWindow is kept for the
    // interface (0 = hidden, 1 = normal); there are no console windows here. ended, when given,
    // tells whether EndRunning ended the program.
    static bool RunAndWait(const QString& commandLine, int showWindow, const bool* keepWaiting, bool* ended = nullptr);
    // Ends the program the running RunAndWait waits for at once (it is killed); RunAndWait then
    // returns true at its next slice. Nothing when none is waited for.
    static void EndRunning();
};
