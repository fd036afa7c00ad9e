#pragma once

#include "foundation/wizard_state_machine.h"
#include "register/list_editing.h"
#include "register/milking_tables.h"
#include "workflow/find_logic.h"
#include "workflow/grid_scan.h"
#include "workflow/main_view.h"
#include "workflow/rack_scanner.h"

#include <QString>

#include <memory>

class TGlobals;
class TTestMilkingWizard;

// The widget-free counterpart of the main window: the wizard machine, the tables of the test
// milking and the window's work flags, with the window's creation, first activation, help and
// closing. The steps' own work is done in the two wizard handlers.
class TMainController
{
public:
    // The steps of a test milking.
    enum TStep : std::uint8_t {
        stBasicData = 0,
        stOtherCowsFirst,
        stFetch,
        stMarkEmpty,
        stReadBarcodes,
        stComplete,
        stSend,
        stDone
    };

    TMainController(TGlobals& globals, TMainView& view, bool testMode);
    ~TMainController();
    TMainController(const TMainController&) = delete;
    TMainController& operator=(const TMainController&) = delete;

    TGlobals& Globals() { return m_globals; }
    TTestMilking& TestMilking() { return m_testMilking; }
    // The step counter: which step the user is on (not the steps' work).
    TWizardStateMachine& StepCounter() { return m_wizard; }
    // The steps' work and checks.
    TTestMilkingWizard& Steps() { return *m_steps; }
    TMainView& View() { return m_view; }
    bool TestModeOn() const { return m_testMode; }
    bool SevenDayMode() const;
    // The header's kind and order of scanning.
    bool OrdinaryTest() const;
    bool ScanOrderAfter() const;

    // Creation: the wizard (step 0), an empty list and PendingBarcodeView, the work flags, the version
    // label, the caption, ScanningDone cleared.
    void FormCreate();
    // First activation (runs once): the start-up news, the header from the settings, and the
    // resumption of a saved list (step 5 with "Efter" or finished barcode reading, else step 1).
    void FormActivate(const QString& productVersion);
    // Before closing: in the rack-view steps the user must agree to lose the barcode readings.
    bool FormCloseQuery();
    // Closing: after a completed send the list moves to the backups and the next start begins anew;
    // otherwise everything is saved so that the next start resumes (a close in the rack-view steps
    // loses the readings, so the barcode reading counts as not done). A save that fails is told
    // and the result is false: the window stays open.
    bool FormClose();

    // "&Nästa >" and "< &Tillbaka" move only when the grid's open edit could be posted.
    void NextClick();
    void BackClick();
    // Nothing typed into the grid is lost: before every save and every move of the wizard the
    // window's open editor is finished and the row posted. False when either was refused (the
    // refusal is reported); the caller then stays where it is.
    bool PostOpenEdit();
    TListEditing& ListEditing() { return m_listEditing; }
    // The follow-up of a field the farmer changed in the grid, for the kind of test in the header.
    TListEditing::TFollowUp GridFieldEdited(const QString& field);
    TListEditing::TBarcodeButtons BarcodeButtons(bool detailsViewOn);
    // The list's find and sort choices: find by cow number or vial barcode (their indexes, four and
    // eight digits; a vial by the eight digits printed on it or by its stored number), sort in the
    // standard order or by cow number.
    static TFindSettings ListFindSettings();
    static QStringList ListSortChoices();
    static QStringList ListSortIndexNames();
    // The rack view of steps 3 and 4 and the barcode reading into the grid.
    TRackScanner& RackScanner() { return m_rackScanner; }
    TGridScan& GridScan() { return m_gridScan; }
    // Which reader a keyboard scanner's key goes to, while the window shows `panel` (and the grid's
    // hidden barcode box has the focus or not): the rack reader in the rack view, the grid's reader
    // in the list. True when a reader took the key; the window then hands it to no control, so
    // Enter and Tab never press a button while a reader is active.
    bool ScannerKeyTyped(TWorkPanel panel, bool barcodeBoxFocused, const TScannerKey& key);
    // No key came for TScannerKeys::kPauseMsecs: the readers refuse a code left incomplete.
    void ScannerPaused();
    // The clock of the readers' pauses (the headless session and tests move it by hand).
    TScannerClock& ScannerClock() { return m_scannerClock; }

    // Opens the manual shipped with the program at the page of the current step in the desktop's
    // browser; without it the data folder's "Manual_Dravik.pdf" when that exists; nothing otherwise.
    void HelpClick();

    // The header between the window and the settings file.
    void LoadHeaderSettings();
    // False when the settings file could not be written.
    bool SaveHeaderSettings(bool withTestMilkingKeys);
    // The header with the test-milking keys, the list and the body-condition scores, as they
    // stand, so that a restart resumes from them. A file that cannot be written is told
    // ("Kan inte skriva till filen: ..." followed by failureNote); false then.
    bool SaveTestMilking(const QString& failureNote = QString());

    // The home-consumption months follow the test date: with "Föregående månad = provningsfri"
    // ticked both months before the test date, else only the month before it. Runs when the date
    // changes, when the box is clicked and after the header was loaded.
    void UpdateHomeConsumption();
    static void HomeConsumptionRule(THeaderValues& header, bool* firstEnabled, bool* secondEnabled);

    // The panels and buttons of a step.
    TPanelState PanelState(std::uint8_t step) const;
    // Shows them, with the grid toolbar refreshed for the list as it is now.
    void ShowPanels(std::uint8_t step);
    // A kind button was clicked: a test without analysis always scans the other cows "Efter".
    void KindClicked();
    static QString Instruction(std::uint8_t step);
    void UpdateSummary();
    // The general refresh of the grid's toolbar: at first activation, after barcode reading into
    // the grid ends and after the details view is switched. With the details view on only finding,
    // sorting and (for a cow with several vials) deleting remain.
    TToolbarState ToolbarState(bool detailsViewOn);
    void RefreshToolbar();

private:
    void WizardStateChanging(bool& allow, std::uint8_t step, TWizardChangeReason direction);
    void WizardStateChange(std::uint8_t& step, TWizardChangeReason reason);

    TGlobals& m_globals;
    TMainView& m_view;
    bool m_testMode = false;
    TTestMilking m_testMilking;
    TListEditing m_listEditing{m_testMilking};
    TWizardStateMachine m_wizard;
    TScannerClock m_scannerClock;
    TRackScanner m_rackScanner{m_testMilking, m_globals};
    TGridScan m_gridScan{m_testMilking, m_listEditing};
    bool m_activated = false;

    std::unique_ptr<TTestMilkingWizard> m_steps;
};
