#pragma once

#include <QString>

// The manual "Bruksanvisning" shipped with the program: HTML pages, one per step of a test milking
// and per dialog, and a part for the support staff. It lies in $DRAVIK_MANUAL_DIR, else in
// "manual" beside the program (a build), else in "../share/dravik/manual" from the program's
// folder (an installed package).
namespace Manual {

// The folder holding "index.html"; empty when no manual is found.
QString Folder();
// The page ("steg-2.html", "support.html#kontrollen") as a file URL; empty when no manual is found.
QString PageUrl(const QString& page);
// The page of a step of the test milking (0-7): "steg-N.html"; the contents for any other value.
QString StepPage(int step);

} // namespace Manual
