#pragma once

// What the benchmarks share: a settings object in a temporary data folder, and the demo management
// system's answer for a herd of a given size.

#include "foundation/globals.h"

#include <QDate>
#include <QStringList>

#include <memory>

// Points the data folder, the registry file and the key file into `folder` and creates the
// settings file there; ends the program when it cannot.
std::unique_ptr<TGlobals> CreateBenchGlobals(const QString& folder);

// Writes to `path` the demo herd's answer (cows on units milking units) to a request of 20 days of
// milkings and 7-day averages up to the test date, with the dryings-off and departures of the last
// 80 days and, with bodyCondition, the body-condition scores of the last 14; returns its lines.
// Ends the program when the file cannot be written.
QStringList WriteDemoAnswer(int cows, int units, const QDate& testDate, bool bodyCondition, const QString& path);
