#pragma once

#include "dataset/cursor.h"

#include <QString>

#include <optional>

class TTestMilking;

// Barcodes of sample vials: the check both readers (the rack view and the list's grid) and the
// list's checks before a send share.

// The length of a vial's barcode.
constexpr int kBarcodeLength = 8;

// An eight-character EAN-8 barcode: characters 1 to 7 weighted 3, 1, 3, 1, ..., the check digit
// (10 - weighted sum mod 10) mod 10 equals character 8.
bool CheckBarcode(const QString& text);
// The number stored for a vial: the integer value of characters 1 to 7.
int BarcodeNumber(const QString& text);
// The number of a barcode the scanner typed; none, after the error box "Fel checksumma på
// streckkoden!", when its check digit is wrong, and after "Felaktig streckkod!" for the number 0
// ("00000000"), which stands for no barcode.
std::optional<int> CheckedBarcodeNumber(const QString& text);
// "Streckkoden är redan använd!", followed by where the vial with that barcode stands when its
// milking unit, rack and position are all known (above 0). Shown as an error box.
void ReportBarcodeInUse(int milkingUnit, int rack, int position);
// "Ofullständig streckkod!": a code ended (Enter, Tab, another character, a pause) before its
// eighth digit. Shown as an error box.
void ReportIncompleteBarcode();
// The text of the "already used" box.
QString BarcodeInUseText(int milkingUnit, int rack, int position);
// Whether a barcode is stored already in the test milking, on a vial of the scan list or in a row
// of the list: a barcode belongs to one vial only, whichever reader reads it. Reported with
// ReportBarcodeInUse when so.
bool BarcodeUsed(const TTestMilking& testMilking, int number);

// A barcode that two rows of the milking list hold: each barcode belongs to one vial, the place of
// the first row (in the order LastId, MilkingUnit, Rack, Position, CowId, filters off) that holds it.
struct TDoubledBarcode
{
    TCursor::TBookmark row = 0; // the later row that holds the code again; 0: no code is doubled
    QString text;               // BarcodeInUseText of the first row's place
};

// The first doubled barcode of the list the cursor shows.
TDoubledBarcode FindDoubledBarcode(const TCursor& list);
