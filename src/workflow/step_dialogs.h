#pragma once

#include <QDate>

// The three dialogs a test milking opens from its steps, as the step logic sees them: each is
// shown modally for one use and reports only what the steps need. The widget-free implementations
// (event_data_import.h, service_starts.h) press the dialog's start button once and close it; the
// windows over them come later and keep the same interfaces.

// "Hämta från managementsystem": fills the import tables of the test milking.
class TEventDataFetchDialog
{
public:
    virtual ~TEventDataFetchDialog() = default;
    // testDate: the header's date, or today when the box is empty. True when something was
    // imported; sevenDayMode tells whether the management system delivers 7-day averages.
    virtual bool Execute(const QDate& testDate, bool* sevenDayMode) = 0;
};

// "Sänd till kokontroll": builds the send file and sends it.
class TSendDialog
{
public:
    virtual ~TSendDialog() = default;
    // True when a file was built and its send confirmed.
    virtual bool Execute() = 0;
};

// "Hämta från kokontrollen": fetches the herd's cow-recording data into cdsImpKk.
class TKkFetchDialog
{
public:
    virtual ~TKkFetchDialog() = default;
    // testDate: the header's date (invalid: today) for the category counts. True when data was
    // fetched.
    virtual bool Execute(const QDate& testDate) = 0;
};
