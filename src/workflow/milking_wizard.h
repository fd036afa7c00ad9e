#pragma once

// TTestMilkingWizard: the steps of a test milking (the step counter is TWizardStateMachine).

#include "foundation/wizard_state_machine.h"
#include "workflow/step_dialogs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TMainController;
class TValue;
class TYieldCalculation;

// The steps of a test milking: what "&Nästa >" and "< &Tillbaka" check before they move, the work
// each step does when it is entered (the fetch and the builds of step 2, the list build of step 5,
// the send of step 6), and the checks of the list and the header before the send. It works on the
// main window's counterpart (its tables, header and view) and opens the steps' dialogs through
// their interfaces.
class TTestMilkingWizard
{
public:
    explicit TTestMilkingWizard(TMainController& controller);
    ~TTestMilkingWizard();
    TTestMilkingWizard(const TTestMilkingWizard&) = delete;
    TTestMilkingWizard& operator=(const TTestMilkingWizard&) = delete;

    // The dialogs of the steps; the start-button implementations until others are set.
    void SetFetchDialog(std::unique_ptr<TEventDataFetchDialog> dialog) { m_fetchDialog = std::move(dialog); }
    void SetSendDialog(std::unique_ptr<TSendDialog> dialog) { m_sendDialog = std::move(dialog); }
    void SetKkFetchDialog(std::unique_ptr<TKkFetchDialog> dialog) { m_kkFetchDialog = std::move(dialog); }

    // The two handlers of the wizard machine.
    void WizardStateChanging(bool& allow, std::uint8_t step, TWizardChangeReason direction);
    void WizardStateChange(std::uint8_t& step, TWizardChangeReason reason);

    // The checks before a send. ValidateListRows visits the rows that need a code's data, a yield
    // or a barcode, and every row's barcode (one vial each), and stops at the first fault with a
    // message at its cell; after a fix offered by AskFixRow the whole list is examined again.
    bool ValidateListRows();
    bool AskFixRow(const QString& question);
    bool SuggestKkCheck();
    bool ValidateHerd();
    // A test date after today is refused with a message (the date box gets the focus); no date and
    // any other date pass.
    bool ValidateTestDate();
    bool ValidateHeader();

    bool FetchFromManagementSystem();
    bool SendToKk();
    // "Kontrollera mot kokontrollen": the herd's cow-recording data fetched and the cows the list
    // lacks added. True when the data was fetched.
    bool CheckAgainstKk();

    bool SevenDayMode() const { return m_sevenDayMode; }

private:
    // The work of step 2; returns the step it ends in.
    std::uint8_t FetchAndBuild();
    std::uint8_t BuildAfterFetch();
    // BuildMilkingList; a refused row is reported and the rows the build added are removed again.
    bool BuildList();
    void BuildListOfStepFive();
    // After a build the date box shows the end of the test period, the day every yield was
    // computed for; the home consumption follows it.
    void ShowTestPeriodEnd();
    // Starting over: a date box that still shows the date ShowTestPeriodEnd filled in gets back what
    // it held before (empty, or the date the farmer had typed), so the next fetch does not ask about it.
    void UndoFilledTestDate();
    // Locates the list row by the fields and points the grid at it in `column`; then the message.
    void PointAt(const QString& fields, const std::vector<TValue>& values, const QString& column);
    void RowMessage(const QString& fields, const std::vector<TValue>& values, const QString& column,
                    const QString& text);
    // One pass over the list; false when a row refused the send. fixed: a fix was made.
    bool ValidationPass(bool* fixed);

    TMainController& m_controller;
    std::unique_ptr<TEventDataFetchDialog> m_fetchDialog;
    std::unique_ptr<TSendDialog> m_sendDialog;
    std::unique_ptr<TKkFetchDialog> m_kkFetchDialog;
    std::unique_ptr<TYieldCalculation> m_yields;
    bool m_sevenDayMode = false;
    bool m_fixed = false;   // AskFixRow removed something
    QDate m_filledTestDate; // the date ShowTestPeriodEnd put into the box; invalid: none
    QDate m_testDateBeforeFill;
};
