#pragma once

#include "workflow/step_dialogs.h"

#include <QDate>
#include <QStringList>

#include <functional>

class TGlobals;
class TTestMilking;
struct TImportTableSet;

// The event-data fetch dialog's start button without the window: with a management system the
// request file is written and the answer comes from its link program, or, with the method "Ange
// sökväg (filnamn)", from an answer file the user picks; it is imported into the test milking's
// import tables and its result lines are kept. Without a management system ("Anslutet till
// TRVX") the web API fills the tables through `directFetch`.
class TEventDataImport final : public TEventDataFetchDialog
{
public:
    // The direct fetch through the test-milking web API: fills the tables for the test date and
    // gives the result lines; true when something was read.
    using TDirectFetch = std::function<bool(TImportTableSet& tables, const QDate& testDate, QStringList* resultLines)>;

    TEventDataImport(TGlobals& globals, TTestMilking& testMilking, bool testMode);

    bool Execute(const QDate& testDate, bool* sevenDayMode) override;

    // The memo "Resultat" after the last start.
    const QStringList& ResultLines() const { return m_resultLines; }
    // The methods of `cboMethod` ("ImportEvents" / "Method").
    enum TMethod { MethodLinkProgram = 0, MethodChoosePath = 1 };

    TDirectFetch directFetch;
    // What a direct fetch without `directFetch` reports.
    static QString NotConnectedText();

private:
    bool ImportChosenFile(class TManSys& manSys, TImportTableSet& tables, bool* imported);
    void SaveTestModeTables(TImportTableSet& tables) const;

    TGlobals& m_globals;
    TTestMilking& m_testMilking;
    bool m_testMode = false;
    QStringList m_resultLines;
};
