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
// TRVX") the test-milking web API fills the tables (`TWebApiFetch`).
class TEventDataImport final : public TEventDataFetchDialog
{
public:
    TEventDataImport(TGlobals& globals, TTestMilking& testMilking, bool testMode);

    bool Execute(const QDate& testDate, bool* sevenDayMode) override;

    // The memo "Resultat" after the last start.
    const QStringList& ResultLines() const { return m_resultLines; }
    // The methods of `cboMethod` ("ImportEvents" / "Method").
    enum TMethod { MethodLinkProgram = 0, MethodChoosePath = 1 };

private:
    // The web API's authentication and three queries for the test date and the days back.
    bool FetchDirect(TImportTableSet& tables, const QDate& testDate, int daysBack, bool sevenDayMode);
    bool ImportChosenFile(class TManSys& manSys, TImportTableSet& tables, bool* imported);
    void SaveTestModeTables(TImportTableSet& tables) const;

    TGlobals& m_globals;
    TTestMilking& m_testMilking;
    bool m_testMode = false;
    QStringList m_resultLines;
};
