#pragma once

#include "services/zun_import.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TGlobals;
class TTestMilking;

// "Hämta från kokontrollen": fetches the herd's cow-recording data from the data service, or reads
// an answer file "b86ca2.dat" the user chooses, into cdsImpKk and shows its counts. A thin window
// over TZunImport; the caller reads DataFetched afterwards and reconciles when it is true.
class TZunImportDlg : public QDialog
{
    Q_OBJECT
public:
    // Opens the communication settings, on the page "Direktkommunikation" when asked; true when
    // they were closed with OK.
    using TOpenSettings = std::function<bool(bool directPage)>;

    // testDate: the header's date (invalid: today) for the counts.
    TZunImportDlg(TGlobals& globals, TTestMilking& testMilking, const QDate& testDate, QWidget* parent = nullptr);

    bool DataFetched() const { return m_import.DataFetched(); }
    // What "&Inställning..." opens; without it the button does nothing.
    void SetOpenSettings(TOpenSettings openSettings) { m_openSettings = std::move(openSettings); }

    void done(int result) override;

private:
    void bbnImportClick();
    void bbnInstClick();
    void SetLinkTargets();
    bool FetchFromService();

    TGlobals& m_globals;
    TZunImport m_import;
    QDate m_testDate;
    TOpenSettings m_openSettings;

    QComboBox* cboMetod = nullptr;
    QPlainTextEdit* memInfo = nullptr;
    QWidget* pnlInfo = nullptr;
    QLabel* lblWebsite = nullptr;
    QLabel* lblEmail = nullptr;
    QPushButton* bbnImport = nullptr;
    QPushButton* bbnInst = nullptr;
    QPushButton* bbnClose = nullptr;
};
