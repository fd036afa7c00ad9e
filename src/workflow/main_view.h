#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// What the main window shows, as the test-milking logic tells it. The window (TMainForm)
// implements this.

enum class TWorkPanel { None, Scan, Grid };

// The header of a test milking, as its controls hold it.
struct THeaderValues
{
    QString forNr;           // association number as typed
    QString besNr;           // herd number as typed
    int testMilkingMode = 0; // 0 ordinary, 1 without analysis
    int scanOrder = 1;       // 0 "Före", 1 "Efter"
    QDate testDate;          // invalid: the box is empty
    bool noAnalyzesLastMonth = false;
    int hfMan1 = -1; // item index of the first month, -1 none
    QString hfKg1;
    int hfMan2 = -1;
    QString hfKg2;
    bool highlightEditColumns = false;
};

// Enabling and visibility of the window's panels and buttons for a step.
struct TPanelState
{
    std::uint8_t step = 0; // the wizard step these panels belong to
    TWorkPanel workPanel = TWorkPanel::None;
    bool kindEnabled = true;      // the kind radio buttons
    bool scanOrderEnabled = true; // "Före" / "Efter"
    bool fakeVisible = false;     // "Simulera"
    bool backEnabled = false;
    bool nextEnabled = true;
    bool rackButtonsVisible = false;
    bool withoutAnalysisSummary = false; // which summary bar
    bool importKkEnabled = false;        // "Kontrollera mot kokontrollen"
};

// Enabling of the grid's toolbar buttons by the general refresh rule.
struct TToolbarState
{
    bool find = true;                  // "Sök"
    bool sort = true;                  // "Sortera"
    bool addRow = false;               // "Lägg till rad"
    bool deleteRow = false;            // "Ta bort rad"
    bool tankSample = false;           // "Tankprov"
    bool readBarcodes = false;         // "Läs streckkoder"
    bool eraseBarcode = false;         // "Ta bort streckkod"
    bool importKk = false;             // "Kontrollera mot kokontrollen"
    bool highlightEditColumns = false; // "Markera inmatningsfält"
};

class TMainView
{
public:
    virtual ~TMainView() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetVersionText(const QString& text) = 0;
    virtual void SetInstruction(const QString& text) = 0;
    virtual void ShowPanels(const TPanelState& state) = 0;
    virtual void ShowHeader(const THeaderValues& header) = 0;
    virtual THeaderValues ReadHeader() const = 0;
    virtual void ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts) = 0;
    // The two home-consumption groups (month and kilograms).
    virtual void SetHomeConsumptionEnabled(bool first, bool second) = 0;
    // The window is to close (after the close question was answered).
    virtual void Close() = 0;
    // Puts the text of an editor still open in the list's grid into the row. False when the list
    // refused it (reported where it was refused; the editor stays for correction).
    virtual bool FinishGridEdit() { return true; }
    // The keyboard focus goes to a header box, named by its control name ("edtIdFor", "edtIdBes",
    // "daeTestDate", "cboHfMan1", "edtHfKg1", "cboHfMan2", "edtHfKg2").
    virtual void FocusHeaderBox(const QString& name) = 0;
    // The list's grid gets the focus on the list's current row, in the column of this field.
    virtual void FocusGridCell(const QString& field) = 0;
    // The grid's toolbar after the general refresh rule.
    virtual void ShowToolbar(const TToolbarState& state) = 0;
    // "Underlag avk 24 t" is pressed (the grid shows the milkings of the current cow).
    virtual bool DetailsViewOn() const { return false; }
    // In 24-hour mode the grid may keep its first column fixed and show the formula column Info.
    virtual void ShowYieldInfoColumn() {}
};
