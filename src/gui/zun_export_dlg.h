#pragma once

#include "services/zun_export.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TGlobals;
class TTestMilking;

// "Sänd till kokontroll": builds the send file of the milking list and sends it to the data service
// or saves it where the user chooses. A thin window over TZunExport; the caller reads FileBuilt and
// SendConfirmed afterwards (the send counts as done only when both are true).
class TZunExportDlg : public QDialog
{
    Q_OBJECT
public:
    // Opens the communication settings, on the page "Direktkommunikation" when asked; true when
    // they were closed with OK.
    using TOpenSettings = std::function<bool(bool directPage)>;

    TZunExportDlg(TGlobals& globals, TTestMilking& testMilking, QWidget* parent = nullptr);

    // Selects "Aktuellt material" in the hidden group "Sändning av" and locks the group.
    void SelectCurrentMaterial();
    bool FileBuilt() const { return m_export.FileBuilt(); }
    bool SendConfirmed() const { return m_export.SendConfirmed(); }
    // What "&Inställning..." opens; without it the button does nothing.
    void SetOpenSettings(TOpenSettings openSettings) { m_openSettings = std::move(openSettings); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    void bbnExportClick();
    void bbnInstClick();
    void SetLinkTargets();
    bool SendToService();

    TGlobals& m_globals;
    TZunExport m_export;
    TOpenSettings m_openSettings;

    QGroupBox* rgpSend = nullptr;
    QRadioButton* rbnCurrent = nullptr;
    QRadioButton* rbnEarlier = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QWidget* pnlInfo = nullptr;
    QComboBox* cboMetod = nullptr;
    QLabel* lblWebsite = nullptr;
    QLabel* lblEmail = nullptr;
    QPushButton* bbnExport = nullptr;
    QPushButton* bbnInst = nullptr;
    QPushButton* bbnClose = nullptr;
};
