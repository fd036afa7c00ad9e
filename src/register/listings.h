#pragma once

#include "register/scan_list.h"

#include <QString>
#include <QStringList>

class TTestMilking;

// The fixed-width listings of a test milking that the text window shows or a file keeps: the
// usable samples of the scan list and the dump of the milking list (both in test mode only). The
// removed duplicates of a restarted sampling are listed by RemoveRestartDuplicates (scan_list.h).

// The usable samples: a header of the rack-view labels, then one line per sample in the list's
// order (cow, date, time, milking unit, rack, position, yield, 24-hour yield, status).
QStringList UsableSampleLines(const TScanList& scanList);
// Shows them in the text window titled "Användbara prov" (also the proposed file name).
void ShowUsableSamples(const TScanList& scanList);

// The dump of the milking list: a header of the fields' display labels, then in LastId order the
// rows with a start date and a start time, then the rows with neither (rows with only one of them
// are left out). The tank samples show as "T1" and "T2"; empty numbers print as 0.
QStringList ListDumpLines(TTestMilking& testMilking);
// "data.txt" in the data folder.
QString ListDumpFileName();
// Writes the dump to "data.txt" (Windows-1252, CR LF), replacing an older file; false when that
// failed.
bool SaveListDump(TTestMilking& testMilking);
