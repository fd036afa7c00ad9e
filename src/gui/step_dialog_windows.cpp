/*
 * Runs each step dialog as a local object: it is set up, shown modally with exec, and asked for
 * its outcome before it is destroyed on return. The settings callback is handed over before exec,
 * since the dialog can need it while open.
 */
#include "gui/step_dialog_windows.h"

#include "gui/event_data_import_dlg.h"
#include "gui/zun_export_dlg.h"
#include "gui/zun_import_dlg.h"

// The 7-day flag is written however the dialog was closed, so sevenDayMode must not be null.
bool TEventDataFetchWindow::Execute(const QDate& testDate, bool* sevenDayMode)
{
    TEventDataImportDlg dialog(m_context.globals, m_context.testMilking, m_context.testMode, m_context.parent);
    dialog.SetTestDate(testDate);
    dialog.SetOpenSettings(m_context.openSettings);
    dialog.exec();
    *sevenDayMode = dialog.Import7DaysAverage();
    return dialog.Result();
}

bool TSendWindow::Execute()
{
    TZunExportDlg dialog(m_context.globals, m_context.testMilking, m_context.parent);
    dialog.SelectCurrentMaterial();
    dialog.SetOpenSettings(m_context.openSettings);
    dialog.exec();
    return dialog.FileBuilt() && dialog.SendConfirmed();
}

bool TKkFetchWindow::Execute(const QDate& testDate)
{
    TZunImportDlg dialog(m_context.globals, m_context.testMilking, testDate, m_context.parent);
    dialog.SetOpenSettings(m_context.openSettings);
    dialog.exec();
    return dialog.DataFetched();
}
