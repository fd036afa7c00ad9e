#pragma once

#include <QStringList>

class TGlobals;

// The start-up news: what is new in each version, newest first. One block per version: a heading
// "Nyheter i version <v> av <title>:", bullet lines starting "*   " with continuation lines
// indented by four blanks, and an empty line after the block.
QStringList StartNewsLines(const QString& applicationTitle);

// Shows the news in the text window once per new product version: when the version stored in the
// settings compares less than the program's product version (character by character), the news
// are shown (title and proposed save name "Information", font "MS Sans Serif" 8) and the version is
// written. productVersion is the program's own unless a test passes another. True when shown.
bool ShowStartNews(TGlobals& globals, const QString& productVersion);
