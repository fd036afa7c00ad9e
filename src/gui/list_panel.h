#pragma once

#include "dataset/table_model.h"
#include "widget_logic/grid_hint_cell.h"
#include "workflow/grid_scan.h"
#include "workflow/main_view.h"

#include <QFrame>
#include <QList>
#include <QPair>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;
class TMainController;

// The list panel of the main window ("pnlGrid"): the milking list's grid with its toolbar, the
// summary bars below it, the details view "Underlag avk 24 t" and the barcode reading into the
// grid with the blink of its BarCode cell. It edits the list through the controller; the window
// places it in its work area and hands it the keys of its key preview meant for the grid.
class TListPanel : public QFrame, public TGridScanView
{
    Q_OBJECT
public:
    explicit TListPanel(QWidget* parent);
    ~TListPanel() override;

    enum class TSummaryBar { Scan, NoScan, DetailCalculation };

    // The grids over the controller's list and milkings, and the panel's work connected to them.
    void Connect(TMainController& controller);
    // The models go before the controller's tables whose cursors they watch; the panel stops
    // watching the application's focus.
    void DropModels();

    // The panel at the height of the work area: the toolbar on top, the summary bars at the
    // bottom, the grids between them.
    void FitToHeight(int height);
    // The panel shown (the work area shows the list) or hidden.
    void SetShown(bool shown);

    // The parts of the window's view that are the list's.
    void ShowPanels(const TPanelState& state);
    void ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts);
    bool FinishGridEdit();
    void FocusGridCell(const QString& field);
    void ShowToolbar(const TToolbarState& state);
    bool DetailsViewOn() const;
    void ShowYieldInfoColumn();
    // "Markera inmatningsfält", stored with the header.
    bool HighlightEditColumns() const;
    void SetHighlightEditColumns(bool on);

    void ShowSummaryBar(TSummaryBar bar);
    // Label/count pairs of a summary bar, in its order.
    void SetSummary(TSummaryBar bar, const QList<QPair<QString, int>>& counts);

    // TGridScanView
    void GridScanStarted() override;
    void GridScanStopped() override;
    void ShowBarcodeText(const QString& text) override;
    // The current row's BarCode cell is red now (it blinks while barcodes are read into the grid).
    bool BarcodeCellRed(int row, const QString& field) const;
    // The hidden box the scanner types into while barcodes are read into the grid.
    const QLineEdit* BarcodeBox() const { return edtBarCode; }

    // Tab and Enter in the grid: Enter moves like Tab; past the last input column of the last row
    // a row is appended. True when the key was taken.
    bool GridKey(QWidget* widget, QKeyEvent* key);

signals:
    // "Kontrollera mot kokontrollen".
    void importKkClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    void BuildGrids();
    void BuildSummaryBars();
    void ConnectModels();
    void ConnectToolbar();
    void ConnectBarcodeReading();
    QFrame* SummaryBar(TSummaryBar bar) const;
    // The grid shows the list's current row.
    void ShowCursorRow();
    // "Lägg till rad" and "Ta bort rad" for the current row and the details view.
    void UpdateRowButtons();
    // "Läs streckkoder" and "Ta bort streckkod" after an edit of a yield or a code.
    void UpdateBarcodeButtons();
    void AddRowClick();
    // A new row is entered from its CowId.
    void ShowNewRow();
    void DeleteRowClick();
    // "Sök" and "Sortera" on the list, after its open edit was posted.
    void FindClick();
    void SortClick();
    // Insert appends a row, Ctrl+Delete deletes the current one. True when the key was taken.
    bool GridRowKey(QKeyEvent* key);
    // The navigator: the list's row, after the open edit was posted.
    void MoveGridRow(int row);
    // Leaving the grid for another control of this window posts its open row.
    void GridFocusChanged(QWidget* old, QWidget* now);
    // The grid always shows its editor on an input cell while it has the focus.
    void ShowGridEditor();
    // The grid's cell colours: the highlighted input columns and the current cell.
    TTableModel::TCellColours GridCellColours(int row, const QString& field) const;
    // Hints for the row under the mouse.
    TGridCells GridCells() const;
    void GridMouseMove(const QPoint& pos);
    // "Underlag avk 24 t": the milkings of the current row's cow and its formula instead of the list.
    void CalculationDetailsToggled(bool on);
    void ShowDetailCalculation();
    // The summary bar of the kind of test, or the formula bar while the details view is on.
    void ShowGridBottomBar();
    // Whenever the list changes the summary is counted again (once the change has settled).
    void ScheduleSummary();
    // The general toolbar refresh.
    void RefreshGridToolbar();
    void ReadBarCodeClick(bool down);
    void EraseBarCodeClick();
    void AddTankSampleClick();

    // The controls, named as in the test-milking rules; tests and tools find them by these object names.
    QTableView* dbgData = nullptr;
    QTableView* dbgMilkings = nullptr;
    QLineEdit* edtBarCode = nullptr;
    QToolButton* sbnFind = nullptr;
    QToolButton* sbnSort = nullptr;
    QToolButton* nvgFirst = nullptr;
    QToolButton* nvgPrior = nullptr;
    QToolButton* nvgNext = nullptr;
    QToolButton* nvgLast = nullptr;
    QToolButton* sbnAddRow = nullptr;
    QToolButton* sbnDeleteRow = nullptr;
    QToolButton* sbnAddTankSample = nullptr;
    QToolButton* sbnReadBarCode = nullptr;
    QToolButton* sbnEraseBarCode = nullptr;
    QToolButton* sbnImportKk = nullptr;
    QToolButton* sbnHighlightEditColumns = nullptr;
    QToolButton* sbnCalculationDetails = nullptr;
    QFrame* pnlGridScanSummary = nullptr;
    QFrame* pnlGridNoScanSummary = nullptr;
    QFrame* pnlGridDetailCalculation = nullptr;
    QLabel* lblDetailCalculation = nullptr;

    TMainController* m_controller = nullptr;
    bool m_shown = false;
    TTableModel* m_listModel = nullptr;
    // The list refused a value typed into the grid, and nothing was accepted since.
    bool m_gridEditRefused = false;
    bool m_showingCursorRow = false; // the grid's row is set from the list, not by the user
    TTableModel* m_milkingsModel = nullptr;
    TGridHintCell m_hintCell;
    bool m_withoutAnalysisSummary = false;
    bool m_summaryPending = false;
    QTimer* m_gridBlink = nullptr;
    bool m_gridBlinkRed = false;
};
