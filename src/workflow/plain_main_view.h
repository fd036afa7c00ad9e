#pragma once

#include "workflow/grid_scan.h"
#include "workflow/main_view.h"
#include "workflow/rack_scanner.h"

#include <functional>

// The main window without a window: it keeps the header and what the window would show (the rack
// view and the grid's barcode reading included), for the headless session and for tests of the steps.
class TPlainMainView final : public TMainView, public TRackScanView, public TGridScanView
{
public:
    void SetCaption(const QString& caption) override { m_caption = caption; }
    void SetVersionText(const QString& text) override { m_versionText = text; }
    void SetInstruction(const QString& text) override { m_instruction = text; }
    void ShowPanels(const TPanelState& state) override;
    void ShowHeader(const THeaderValues& header) override { m_header = header; }
    THeaderValues ReadHeader() const override { return m_header; }
    void ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts) override;
    void SetHomeConsumptionEnabled(bool first, bool second) override;
    void Close() override { m_closed = true; }
    // The closing was refused (its save failed): the window is open again.
    void Reopen() { m_closed = false; }
    void FocusHeaderBox(const QString& name) override { m_focus = name; }
    void FocusGridCell(const QString& field) override { m_focus = QStringLiteral("dbgData.") + field; }
    void ShowToolbar(const TToolbarState& state) override
    {
        m_toolbar = state;
        m_importKk = state.importKk;
    }

    // TRackScanView
    void ShowRackState(const TRackScanState& state) override { m_rack = state; }
    // TGridScanView
    void GridScanStarted() override { m_gridScanning = true; }
    void GridScanStopped() override
    {
        m_gridScanning = false;
        m_barcodeText.clear();
    }
    void ShowBarcodeText(const QString& text) override { m_barcodeText = text; }

    // The header as the user changes it (a box typed into, a button clicked).
    THeaderValues& Header() { return m_header; }
    const TPanelState& Panels() const { return m_panels; }
    const TToolbarState& Toolbar() const { return m_toolbar; }
    // "Kontrollera mot kokontrollen" as the panels or the toolbar refresh left it last.
    bool ImportKkEnabled() const { return m_importKk; }
    const QString& Instruction() const { return m_instruction; }
    const QString& Caption() const { return m_caption; }
    // The control that got the focus last: a header box's name, or "dbgData." and the field.
    const QString& Focus() const { return m_focus; }
    bool HomeConsumptionEnabled(int group) const { return group == 1 ? m_home1 : m_home2; }
    bool Closed() const { return m_closed; }
    bool SummaryWithoutAnalysis() const { return m_summaryWithoutAnalysis; }
    const QList<QPair<QString, int>>& SummaryCounts() const { return m_summary; }

    // The rack view as shown last.
    const TRackScanState& Rack() const { return m_rack; }
    // The grid's barcode reading: its button down, and the text of the hidden barcode box.
    bool GridScanning() const { return m_gridScanning; }
    const QString& BarcodeText() const { return m_barcodeText; }

    // Told whenever the shown panels belong to another step than before.
    std::function<void(std::uint8_t step)> stepShown;

private:
    QString m_caption;
    QString m_versionText;
    QString m_instruction;
    QString m_focus;
    THeaderValues m_header;
    TPanelState m_panels;
    TToolbarState m_toolbar;
    bool m_panelsShown = false;
    bool m_importKk = false;
    bool m_home1 = false;
    bool m_home2 = false;
    bool m_closed = false;
    bool m_summaryWithoutAnalysis = false;
    QList<QPair<QString, int>> m_summary;
    TRackScanState m_rack;
    bool m_gridScanning = false;
    QString m_barcodeText;
};
