#pragma once

#include "dataset/cursor.h"
#include "workflow/scanner_keys.h"

#include <QChar>
#include <QString>

class TListEditing;
class TTestMilking;

// The window side of the barcode reading into the list's grid.
class TGridScanView
{
public:
    virtual ~TGridScanView() = default;
    // Reading began: "Sök", "Sortera", "Lägg till rad", "Ta bort rad" and "Tankprov" off, the
    // hidden barcode box focused, the grid on the BarCode column with its blink on, the button down.
    virtual void GridScanStarted() = 0;
    // Reading ended: the blink off, the button up, the grid repainted and focused, its toolbar
    // refreshed.
    virtual void GridScanStopped() = 0;
    // The text of the hidden barcode box.
    virtual void ShowBarcodeText(const QString& text) = 0;
};

// Barcodes read into the rows of the milking list that wait for a vial (other cows and tank
// samples, steps 1 and 5 of an ordinary test milking), in the order of PendingBarcodeView; the
// barcode buttons' work: removing a row's barcode and adding a tank sample.
class TGridScan
{
public:
    TGridScan(TTestMilking& testMilking, TListEditing& listEditing);
    TGridScan(const TGridScan&) = delete;
    TGridScan& operator=(const TGridScan&) = delete;

    void SetView(TGridScanView* view) { m_view = view; }

    // "Läs streckkoder" pressed: the list goes to the first row waiting for a vial and reading
    // starts. False when no row waits (the button pops up again).
    bool Start();
    // Reading ends (button released, the hidden box left, nothing left to read).
    void Stop();
    bool Reading() const { return m_reading; }
    // A key typed into the hidden box; true when the reader took it: every key while reading (the
    // scanner's keys, see TScannerKeys), and afterwards the Enter or Tab that ends the last code.
    // At a complete code the barcode is checked and stored in the current row.
    bool KeyTyped(const TScannerKey& key);
    bool KeyTyped(QChar c) { return KeyTyped(TScannerKey::Char(c)); }
    // No key came for a while: an incomplete code is refused, a whole one held for its Enter is read.
    void KeyPause();
    // The clock of the pauses between keys; none: a steady clock.
    void SetClock(const TScannerClock* clock) { m_keys.SetClock(clock); }
    // The list moved to another row or lost one while reading: back to the first row waiting
    // for a vial, or reading ends when none is left.
    void KeepOnPendingRow();
    // Whether a row of the list or a vial of the scan list has this barcode (reported when so).
    bool BarcodeInUse(int number);

    // "Ta bort streckkod": after the question the current row's barcode is removed. True when it was.
    bool EraseBarcode();
    // "Tankprov": a tank sample row (T1, then T2) is appended and left open for its code. False
    // after "Det går bara att registrera 2 tankprov!" or a refused row.
    bool AddTankSample();

private:
    void ReadBarcode(const QString& text);
    // A complete code read, an incomplete one refused; false when there was none.
    bool TakeKeysResult(TScannerKeys::TResult result);
    // The list's current row becomes the first row of PendingBarcodeView; false when there is none.
    bool GoToPendingRow();
    void ShowText(const QString& text);

    TTestMilking& m_tm;
    TListEditing& m_listEditing;
    TGridScanView* m_view = nullptr;
    bool m_reading = false;
    TScannerKeys m_keys;
};
