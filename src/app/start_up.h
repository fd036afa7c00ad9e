#pragma once

#include <QStringList>

// Test mode: on when the program was started with exactly one argument, "/TEST" in any letter case.
// arguments as QCoreApplication::arguments() gives them (the program first).
bool ParseTestMode(const QStringList& arguments);

bool TestModeOn();
void SetTestModeOn(bool on);
