#pragma once

#include "dataset/cursor.h"

#include <QString>

// "Streckkoden är redan använd!", with the place of the vial that holds the code when it has one.
QString BarcodeInUseText(int milkingUnit, int rack, int position);

// A barcode that two rows of the milking list hold: each barcode belongs to one vial, the place of
// the first row (in the order LastId, MilkingUnit, Rack, Position, CowId, filters off) that holds it.
struct TDoubledBarcode
{
    TCursor::TBookmark row = 0; // the later row that holds the code again; 0: no code is doubled
    QString text;               // BarcodeInUseText of the first row's place
};

// The first doubled barcode of the list the cursor shows.
TDoubledBarcode FindDoubledBarcode(const TCursor& list);
