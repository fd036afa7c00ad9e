#pragma once

#include "workflow/event_data_import.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TGlobals;
class TTestMilking;

// "Hämta från managementsystem" (or, without a management system, "Hämta mjölkningsdata (direktkommunikation)"):
// fetches the events a test milking needs into its import tables. A thin window over
// TEventDataImport; the caller sets the test date, shows it modally and then reads Result and
// Import7DaysAverage.
//
// While a start runs (the link program or the web API; the window keeps handling its events)
// "St&arta" and "&Stäng" are disabled and the dialog does not close; the information panel
// "Hämtar data..." shows that it works, and its "Avbryt" ends the web API's exchange or the link
// program at once.
class TEventDataImportDlg : public QDialog, private TEventDataImportView
{
    Q_OBJECT
public:
    // Opens the communication settings, on the page "Direktkommunikation" when asked; true when
    // they were closed with OK.
    using TOpenSettings = std::function<bool(bool directPage)>;

    TEventDataImportDlg(TGlobals& globals, TTestMilking& testMilking, bool testMode, QWidget* parent = nullptr);

    // The header's test date; an invalid date means today.
    void SetTestDate(const QDate& testDate) { m_import.SetTestDate(testDate); }
    bool Result() const { return m_import.Result(); }
    bool Import7DaysAverage() const { return m_import.Import7DaysAverage(); }
    // What "Ins&tällning..." opens; without it the button does nothing.
    void SetOpenSettings(TOpenSettings openSettings) { m_openSettings = std::move(openSettings); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetRunning(bool running, bool direct) override;
    void ShowProgress(int position, int maximum) override;
    void FormActivate();
    void ShowSettings();
    void ShowResult();
    void bbnStartClick();
    void bbnInstClick();

    TEventDataImport m_import;
    TOpenSettings m_openSettings;
    bool m_activated = false;

    QGroupBox* gbxMethod = nullptr;
    QComboBox* cboMethod = nullptr;
    QLineEdit* edtWebAPI = nullptr;
    QWidget* pnlDaysBack = nullptr;
    QLineEdit* edtDaysBack = nullptr;
    QGroupBox* gbxResult = nullptr;
    QPlainTextEdit* memResult = nullptr;
    QLabel* lblProgress = nullptr;
    QProgressBar* pbrProgress = nullptr;
    QWidget* pnlInfo = nullptr;
    QPushButton* bbnStart = nullptr;
    QPushButton* bbnInst = nullptr;
    QPushButton* bbnShowAdisOutFile = nullptr;
    QPushButton* bbnShowErrorList = nullptr;
    QPushButton* bbnClose = nullptr;
};
