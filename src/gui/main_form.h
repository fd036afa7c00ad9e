#pragma once

#include "dataset/table_model.h"
#include "widget_logic/grid_hint_cell.h"
#include "workflow/grid_scan.h"
#include "workflow/main_view.h"
#include "workflow/rack_scanner.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableView;
class QTimer;
class QToolButton;
class TDateEdit;
class TGlobals;
class TMainController;
class TRackView;

// The main window: the header of the test milking, the work area (rack view, grid panel or the logo
// alone) and the button bar. It renders what the test-milking logic tells it and forwards the
// user's actions; it holds no test-milking rules itself.
class TMainForm : public QWidget, public TMainView, public TRackScanView, public TGridScanView
{
    Q_OBJECT
public:
    TMainForm(TGlobals& globals, bool testMode, QWidget* parent = nullptr);
    ~TMainForm() override;

    enum class TSummaryBar { Scan, NoScan, DetailCalculation };

    TMainController& Controller() { return *m_controller; }

    // TMainView
    void SetCaption(const QString& caption) override;
    void SetVersionText(const QString& text) override;
    void ShowPanels(const TPanelState& state) override;
    void ShowHeader(const THeaderValues& header) override;
    THeaderValues ReadHeader() const override;
    void ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts) override;
    void SetHomeConsumptionEnabled(bool first, bool second) override;
    void Close() override { close(); }
    bool FinishGridEdit() override;
    void FocusHeaderBox(const QString& name) override;
    void FocusGridCell(const QString& field) override;
    void ShowToolbar(const TToolbarState& state) override;
    bool DetailsViewOn() const override;
    void ShowYieldInfoColumn() override;

    void ShowWorkPanel(TWorkPanel panel);
    TWorkPanel WorkPanel() const { return m_workPanel; }
    void ShowSummaryBar(TSummaryBar bar);
    // Label/count pairs of a summary bar, in its order.
    void SetSummary(TSummaryBar bar, const QList<QPair<QString, int>>& counts);
    // TMainView and TRackScanView
    void SetInstruction(const QString& text) override;
    QString Instruction() const;

    // TRackScanView
    void ShowRackState(const TRackScanState& state) override;
    // TGridScanView
    void GridScanStarted() override;
    void GridScanStopped() override;
    void ShowBarcodeText(const QString& text) override;
    // The current row's BarCode cell is red now (it blinks while barcodes are read into the grid).
    bool BarcodeCellRed(int row, const QString& field) const;

    void BringToFront();

    // Keys reach this hook before the focused control (the barcode reader types into the window);
    // returning true swallows the key.
    void SetKeyPreview(std::function<bool(QKeyEvent*)> hook) { m_keyPreview = std::move(hook); }

    // The communication settings, opened from a step's dialog (on "Direktkommunikation" when
    // asked). Their OK saves the settings without the test milking's state, so the window writes
    // its state again at once. True when they were closed with OK.
    bool OpenCommSettings(bool directPage);

    // The window on a screen with the given work area: its fixed size where that holds it (the
    // height the user gave it kept), otherwise as large as the work area holds, on it, with the
    // content scrolling in the window. True when the content scrolls.
    bool FitToScreen(const QRect& workArea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildHeader(QWidget* header);
    void BuildWorkArea(QWidget* area);
    void BuildGridPanel(QFrame* grid);
    void BuildButtonBar(QWidget* bar);
    QFrame* SummaryBar(TSummaryBar bar) const;
    // The work area, the grids, the summary bars and the button bar follow the window's height.
    void FitToHeight();
    void ConnectControls();
    // The toolbar buttons that start the steps' work.
    void ConnectStepActions();
    // The step dialogs as windows in place of the window-free start actions.
    void InstallStepDialogs();
    void ImportKkClick();
    void KindClicked();
    // The grid shows the list's current row.
    void ShowCursorRow();
    // "Lägg till rad" and "Ta bort rad" for the current row and the details view.
    void UpdateRowButtons();
    // "Läs streckkoder" and "Ta bort streckkod" after an edit of a yield or a code.
    void UpdateBarcodeButtons();
    void AddRowClick();
    // Tab and Enter in the grid: Enter moves like Tab; past the last input column of the last row
    // a row is appended. True when the key was taken.
    bool GridKey(QWidget* widget, QKeyEvent* key);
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

    // Barcodes: the rack view's squares and buttons, "Simulera", the grid's barcode buttons and
    // the blink of its BarCode cell.
    void ConnectBarcodeControls();
    // The barcode scanner types into the window: its keys (characters, Enter, Tab) go to the
    // reader that is active, whichever control has the focus. True when the key was taken; the
    // pause timer then starts again.
    bool BarcodeKey(QWidget* widget, QKeyEvent* key);
    void ReadBarCodeClick(bool down);
    void EraseBarCodeClick();
    void AddTankSampleClick();

    // The controls, named as in the test-milking rules; tests and tools find them by these object names.
    QLineEdit* edtIdFor = nullptr;
    QLineEdit* edtIdBes = nullptr;
    QRadioButton* rbnScan = nullptr;
    QRadioButton* rbnNoScan = nullptr;
    QRadioButton* rbnScanBefore = nullptr;
    QRadioButton* rbnScanAfter = nullptr;
    TDateEdit* daeTestDate = nullptr;
    QCheckBox* chbNoAnalyzesLastMonth = nullptr;
    QLabel* lblNoAnalyzesLastMonth = nullptr; // the check box's caption, wrapped
    QComboBox* cboHfMan1 = nullptr;
    QComboBox* cboHfMan2 = nullptr;
    QLineEdit* edtHfKg1 = nullptr;
    QLineEdit* edtHfKg2 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* pnlInfo = nullptr;
    QScrollArea* sbxMain = nullptr; // the window's content, scrolled on a screen too small for it
    QWidget* pnlMain = nullptr;
    QWidget* pnlWork = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnFake = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;
    TRackView* pnlScan = nullptr;
    QFrame* pnlGrid = nullptr;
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

    TWorkPanel m_workPanel = TWorkPanel::None;
    std::function<bool(QKeyEvent*)> m_keyPreview;
    bool m_centred = false;
    bool m_activated = false;
    bool m_showingHeader = false;
    bool m_workPanelShown = false;
    QList<QLabel*> m_homeLabels1;
    QList<QLabel*> m_homeLabels2;
    std::unique_ptr<TMainController> m_controller;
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
    QTimer* m_scannerPause = nullptr; // fires once the scanner has sent no key for a pause
};
