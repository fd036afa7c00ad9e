/*
 * Keeps the last panels, summary and home-consumption state in members instead of showing them.
 */
#include "workflow/plain_main_view.h"

void TPlainMainView::ShowPanels(const TPanelState& state)
{
    // The first call counts as a new step even when its number equals the default 0.
    const bool newStep = !m_panelsShown || state.step != m_panels.step;
    m_panels = state;
    m_importKk = state.importKkEnabled;
    m_panelsShown = true;
    if (newStep && stepShown)
        stepShown(state.step);
}

void TPlainMainView::ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts)
{
    m_summaryWithoutAnalysis = withoutAnalysis;
    m_summary = counts;
}

void TPlainMainView::SetHomeConsumptionEnabled(bool first, bool second)
{
    m_home1 = first;
    m_home2 = second;
}
