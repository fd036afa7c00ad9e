#pragma once

#include "register/doubled_barcode.h"
#include "register/scan_list.h"
#include "workflow/scanner_keys.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class TGlobals;
class TTestMilking;

// --- Barcodes of sample vials -----------------------------------------------------------------------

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
// The text of the "already used" box: BarcodeInUseText of register/doubled_barcode.h.
// Whether a barcode is stored already in the test milking, on a vial of the scan list or in a row
// of the list: a barcode belongs to one vial only, whichever reader reads it. Reported with
// ReportBarcodeInUse when so.
bool BarcodeUsed(const TTestMilking& testMilking, int number);

// --- The rack view ----------------------------------------------------------------------------------

// The colour of a rack position.
enum class TSquareColour : std::uint8_t {
    EmptyPlace,  // black: no sample at this position
    NotRead,     // white: a sample not read yet
    MarkedEmpty, // teal: the vial is marked empty
    Read,        // red: the barcode was read; also the current position
    TooMany      // grey: a sample beyond the cow's 99th
};

// Everything the rack view shows.
struct TRackScanState
{
    std::array<TSquareColour, kRackPositions> colours{}; // position 1 at index 0
    int milkingUnit = 0;
    int rack = 0;
    int position = 0;      // the current position; 0: none
    bool blinking = false; // the current position alternates between white and red
    bool sevenDayMode = false;
    // The current sample's details; empty without one.
    QString cowNumber;
    QString date;
    QString startTime;
    QString yield;
    QString average;
    QString previousBarcode;  // "Föreg streckkod"
    bool prevEnabled = false; // "<"
    bool nextEnabled = false; // ">"
};

// The window side of the rack view.
class TRackScanView
{
public:
    virtual ~TRackScanView() = default;
    virtual void ShowRackState(const TRackScanState& state) = 0;
    virtual void SetInstruction(const QString& text) = 0;
};

// The rack view of an ordinary test milking, without widgets: step 3 marks empty vials rack by
// rack, step 4 reads the vials' barcodes in the scan list's order. The scan list and the racks are
// those of the test milking; messages go through the user port.
class TRackScanner
{
public:
    TRackScanner(TTestMilking& testMilking, TGlobals& globals);
    TRackScanner(const TRackScanner&) = delete;
    TRackScanner& operator=(const TRackScanner&) = delete;

    // The window that shows the rack view; none: nothing is shown.
    void SetView(TRackScanView* view);

    // Step 3 entered: the first rack in marking mode, no current position.
    void SetUpMarking(bool sevenDayMode);
    // Step 4 entered: every barcode cleared, reading starts at the first vial to read.
    void StartScanning();

    // A click on a square: in step 3 toggles its mark; in step 4 only at or after the current
    // position (the current vial is then recorded as empty and reading moves on).
    void SquareClicked(int position);
    // A double click in step 4 on a read or marked square before the current position: after the
    // question, reading starts again from there.
    void SquareDoubleClicked(int position);
    // "<" and ">".
    void PrevRack();
    void NextRack();
    // A key typed while the rack view is shown; true when the reader took it: every key while
    // reading (the scanner's keys, see TScannerKeys), and afterwards the Enter or Tab that ends
    // the last code. At a complete code the barcode is checked and stored in the current vial.
    bool KeyTyped(const TScannerKey& key);
    bool KeyTyped(QChar c) { return KeyTyped(TScannerKey::Char(c)); }
    // No key came for a while: an incomplete code is refused, a whole one held for its Enter is read.
    void KeyPause();
    // The clock of the pauses between keys; none: a steady clock.
    void SetClock(const TScannerClock* clock) { m_keys.SetClock(clock); }
    // "Simulera": the next made-up barcode for the current vial.
    void Simulate();

    // --- State --------------------------------------------------------------------------------------
    const TRackScanState& State() const { return m_state; }
    bool Marking() const { return m_marking; }
    bool Reading() const { return m_reading; }
    int RackCounter() const { return m_rackCounter; }
    // The index in the scan list of the current sample; -1 without one.
    int CurrentSample() const { return m_current; }
    TSquareColour Colour(int position) const { return m_state.colours.at(position - 1); }
    // Whether a vial read now would find its barcode stored already in the scan list or the list
    // (reported when so).
    bool BarcodeInUse(int number) const;

private:
    // A complete code read into the current vial, an incomplete one refused.
    void TakeKeysResult(TScannerKeys::TResult result);
    TScanList* Samples() const;
    // Readable: neither marked empty nor too many.
    static bool Readable(const TScanSample& sample);
    int FirstIndexOfRack(int index) const;
    void ShowRack(int firstIndex);
    void PaintRack();
    void SetColour(int position, TSquareColour colour);
    void ToggleEmptyMark(int position);
    // The sample of the shown rack at a position; -1 when none.
    int SampleAt(int position) const;
    void AdvanceScan(bool markedEmpty);
    void MakeCurrent(int index);
    void FinishReading();
    void RestartFromPosition(int position);
    void ReadBarcode(const QString& text);
    void ShowDetails();
    void Publish();

    TTestMilking& m_tm;
    TGlobals& m_globals;
    TRackScanView* m_view = nullptr;
    TRackScanState m_state;
    TRackId m_shownRack;
    int m_shownFirst = 0;
    int m_rackCounter = 0;
    int m_current = -1;
    bool m_marking = false;
    bool m_reading = false;
    TScannerKeys m_keys;
    int m_simulationCounter = 0;
};
