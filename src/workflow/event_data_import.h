#pragma once

#include "workflow/step_dialogs.h"

#include <QDate>
#include <QStringList>

#include <memory>

class TGlobals;
class TManSys;
class TTestMilking;
struct TImportTableSet;

// What the fetch's start needs of the window over it. TEventDataImportDlg implements it; without
// a window nothing is shown.
class TEventDataImportView
{
public:
    virtual ~TEventDataImportView() = default;
    // A start begins (running) or ends. direct: the web API is asked (the information panel);
    // otherwise the management system is (the method and days-back groups are hidden meanwhile).
    virtual void SetRunning(bool running, bool direct) = 0;
    // An ADIS answer is read: position of maximum value lines. Hidden again when the start ends.
    virtual void ShowProgress(int position, int maximum) = 0;
};

// The event-data fetch dialog without the window: with a management system the request file is
// written and the answer comes from its link program, or, with the method "Ange sökväg
// (filnamn)", from an answer file the user picks; it is imported into the test milking's import
// tables and its result lines are kept. Without a management system ("Anslutet till TRVX") the
// test-milking web API fills the tables (`TWebApiFetch`).
//
// The window drives one visit: FormActivate on its first activation, the method and days back as
// the user edits them, Start for each "St&arta", FormClose when it closes. Execute is one whole
// visit without a window (the headless session and the tests): the stored method and days back,
// one start, nothing stored.
class TEventDataImport final : public TEventDataFetchDialog
{
public:
    // The methods of `cboMethod` ("ImportEvents" / "Method").
    enum TMethod { MethodLinkProgram = 0, MethodChoosePath = 1 };

    TEventDataImport(TGlobals& globals, TTestMilking& testMilking, bool testMode);
    ~TEventDataImport() override;
    TEventDataImport(const TEventDataImport&) = delete;
    TEventDataImport& operator=(const TEventDataImport&) = delete;

    bool Execute(const QDate& testDate, bool* sevenDayMode) override;

    // --- The window's visit ----------------------------------------------------------------------
    void SetView(TEventDataImportView* view) { m_view = view; }
    // The header's test date; an invalid date means today.
    void SetTestDate(const QDate& testDate);
    // Only the first call of a visit: the management system's settings, the stored method and
    // days back.
    void FormActivate();
    // After the communication settings were closed with OK.
    void ReloadSettings();
    // Stores the method and the days back ("ImportEvents").
    void FormClose() const;

    // After the settings are loaded: "Hämta från managementsystem", or without a management
    // system a caption of its own (not the cow-recording fetch's "Hämta från kokontrollen").
    QString Caption() const;
    bool DirectMode() const; // no management system: the web API
    bool LimitDaysBack() const;
    bool Import7DaysAverage() const;

    int Method() const { return m_method; }
    void SetMethod(int method) { m_method = method; }
    const QString& DaysBackText() const { return m_daysBackText; }
    void SetDaysBackText(const QString& text) { m_daysBackText = text; }
    // The days-back field takes digits and control characters only.
    static bool DaysBackKeyAccepted(QChar key);
    // Leaving the days-back field: "0" becomes empty (which counts as 80).
    static QString DaysBackOnExit(const QString& text);

    // "St&arta". A start while one is running (the window keeps handling events while the link
    // program or the web API works) is refused: false at once, nothing done.
    bool Start();
    bool Running() const { return m_running; }
    // "Avbryt" while the link program runs: ends it at once (TManSys::EndLinkProgram); the tables
    // and files stay as they were. The web API's exchange is ended by the information panel's own
    // button.
    void EndLinkProgram() const;

    // True when the last fetch imported something (read by the main window after the visit).
    bool Result() const { return m_result; }
    // The memo "Resultat".
    const QStringList& ResultLines() const { return m_resultLines; }
    // "&Visa ADIS-fil": faulty rows were written to the error file (over the request file).
    bool AdisFileShown() const { return m_adisFileShown; }
    // "Visa &fellista": identity errors were found.
    bool ErrorListShown() const { return m_errorListShown; }
    void ShowAdisFile() const; // the error file in the desktop's editor
    // The identity errors (or, after a direct fetch, the records left out) in the list window
    // "Fellista".
    void ShowErrorList() const;

private:
    void NewExchange();
    void LoadStoredState();
    void StartDirect(TImportTableSet& tables);
    void StartManSys(TImportTableSet& tables);
    bool ImportChosenFile(TImportTableSet& tables, bool* imported);
    void TakeImportResult(TImportTableSet& tables);
    void SaveTestModeTables(TImportTableSet& tables) const;

    TGlobals& m_globals;
    TTestMilking& m_testMilking;
    bool m_testMode = false;
    std::unique_ptr<TManSys> m_manSys;
    TEventDataImportView* m_view = nullptr;

    QDate m_testDate;
    bool m_activated = false;
    int m_method = MethodLinkProgram;
    QString m_daysBackText;
    bool m_running = false;
    bool m_result = false;
    QStringList m_resultLines;
    QStringList m_errorList; // of the list window "Fellista"
    bool m_adisFileShown = false;
    bool m_errorListShown = false;
};
