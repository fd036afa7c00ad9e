#pragma once

#include <QString>
#include <QStringList>

// Test mode: on when the program was started with exactly one argument, "/TEST" in any letter case.
// arguments as QCoreApplication::arguments() gives them (the program first).
// The flag is passed down from main() to whoever writes the extra files of test mode.
bool ParseTestMode(const QStringList& arguments);

// --- Damaged files -------------------------------------------------------------------------------
// A file the start cannot read is never overwritten by a later save: it is moved aside under the
// name "<file>.damaged-YYYYMMDD-HHMMSS" (the clock's time; "-2", "-3", ... when that name is
// taken) in the same folder. Returns the new path, empty when the file could not be moved.
QString SetDamagedFileAside(const QString& fileName);
// Moves the file aside and tells the user which file it was and where it now lies (a warning);
// returns the new path as SetDamagedFileAside does.
QString ReportDamagedFile(const QString& fileName);
