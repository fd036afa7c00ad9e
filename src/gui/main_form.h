#pragma once

#include "workflow/main_view.h"
#include "workflow/rack_scanner.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;
class TDateEdit;
class TGlobals;
class TListPanel;
class TMainController;
class TRackView;

// The main window: the header of the test milking, the work area (rack view, list panel
// `TListPanel` or the logo alone) and the button bar. It renders what the test-milking logic tells
// it and forwards the user's actions; it holds no test-milking rules itself.
class TMainForm : public QWidget, public TMainView, public TRackScanView
{
    Q_OBJECT
public:
    TMainForm(TGlobals& globals, bool testMode, QWidget* parent = nullptr);
    ~TMainForm() override;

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
    // TMainView and TRackScanView
    void SetInstruction(const QString& text) override;
    QString Instruction() const;

    // TRackScanView
    void ShowRackState(const TRackScanState& state) override;

    void BringToFront();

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
    void BuildButtonBar(QWidget* bar);
    // The work area, the grids, the summary bars and the button bar follow the window's height.
    void FitToHeight();
    void ConnectControls();
    // The toolbar buttons that start the steps' work.
    void ConnectStepActions();
    // The step dialogs as windows in place of the window-free start actions.
    void InstallStepDialogs();
    void ImportKkClick();
    void KindClicked();
    // Barcodes: the rack view's squares and buttons, "Simulera", the pause timer of the scanner.
    void ConnectBarcodeControls();
    // The barcode scanner types into the window: its keys (characters, Enter, Tab) go to the
    // reader that is active, whichever control has the focus. True when the key was taken; the
    // pause timer then starts again.
    bool BarcodeKey(QWidget* widget, QKeyEvent* key);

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
    TListPanel* pnlGrid = nullptr;

    TWorkPanel m_workPanel = TWorkPanel::None;
    bool m_centred = false;
    bool m_activated = false;
    bool m_showingHeader = false;
    bool m_workPanelShown = false;
    QList<QLabel*> m_homeLabels1;
    QList<QLabel*> m_homeLabels2;
    std::unique_ptr<TMainController> m_controller;
    QTimer* m_scannerPause = nullptr; // fires once the scanner has sent no key for a pause
};
