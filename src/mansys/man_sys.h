#pragma once

// The exchange with the farm's management system. One fetch of event data: the exchange is
// configured from the settings file, writes an ADIS request naming the events wanted (departures,
// dryings-off, 7-day average yields, individual milkings, body-condition scores) and the date
// ranges they must lie in, starts the management system's link program and waits for it, and
// reads the ADIS answer into the four import tables. Rejected records go to an error file (written
// over the request file) and, when their serial number is known, to a list of identity errors.
// The exchange only asks and reads; it never sends records of its own.

#include "mansys/answer_import.h"
#include "mansys/handler_set.h"
#include "register/import_tables.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

class TGlobals;

class TManSys
{
public:
    // Told the progress of an import: position 0 … maximum (the number of "VN" lines). The fetch
    // dialog drives its progress bar with it.
    using TProgressCallback = TAnswerImport::TProgressCallback;

    // The stored entities in the order their counts are reported.
    static constexpr const std::array<int, 5>& kStoredKinds = TAnswerImport::kStoredKinds;

    // The settings object supplies the data folder, the settings file, the herd number and the
    // day counts "MilkTestDays" and "BCSDays". It must outlive the exchange.
    explicit TManSys(const TGlobals& globals);
    ~TManSys();
    TManSys(const TManSys&) = delete;
    TManSys& operator=(const TManSys&) = delete;

    // --- Configuration ---------------------------------------------------------------------------
    // Reads the active management system's section of the settings file (and migrates its old
    // key "LimitDryOff").
    void LoadSettings();

    int SystemNumber() const { return m_systemNumber; } // below 1: no management system
    const QString& SystemName() const { return m_systemName; }
    const QString& AnswerFile() const { return m_answerFile; }   // written by the link program
    const QString& RequestFile() const { return m_requestFile; } // written by this program
    const QString& LogFile() const { return m_logFile; }
    const QString& LinkProgram() const { return m_linkProgram; }
    const QString& LinkParameters() const { return m_linkParameters; }
    bool ShowProgramWindow() const { return m_showProgramWindow; }
    bool HerdFilter() const { return m_herdFilter; }
    // Options for the fetch dialog.
    bool Import7DaysAverage() const { return m_import7DaysAverage; }
    bool LimitDaysBack() const { return m_limitDaysBack; }

    // --- Dates -----------------------------------------------------------------------------------
    // The test date and the days back come from the fetch dialog; today is passed in so that the
    // derived dates can be fixed. Until set: today's date, 80 days back.
    void SetDates(const QDate& testDate, int daysBack, const QDate& today);
    // The dialog's days-back field: 80 when it is empty or not a number.
    static int DaysBackFromText(const QString& text);
    // The most days back the dialog's field takes (three digits).
    static constexpr int kMaxDaysBack = 999;

    const QDate& TestDate() const { return m_testDate; }
    int DaysBack() const { return m_daysBack; }
    const QDate& Today() const { return m_today; }
    QDate Yesterday() const { return m_today.addDays(-1); }
    QDate DaysBackStart() const;          // test date - days back
    QDate FirstMilkingDate() const;       // test date + 1 - MilkTestDays (- 5 without 7-day averages)
    QDate FirstBodyConditionDate() const; // yesterday + 1 - BCSDays

    // --- Lines -----------------------------------------------------------------------------------
    QString HeaderDefinitionLine();
    QString HeaderValueLine() const;
    // "SN", the entity number and the group of its search element; the bounds follow in the
    // request file.
    QString SearchLine(int kind) const;
    QString RequestLine(int kind);
    // The whole request: header, answer path, search and request lines, end line.
    QStringList RequestLines();
    // Writes the request to the request file (and first to the same name with ".bak"). False, after
    // a message, when the file cannot be written.
    bool WriteRequestFile();

    // --- Link program ----------------------------------------------------------------------------
    // Starts the link program with its parameters and waits for it; true when it was started and
    // has ended. A missing program is reported to the user. ended, when given, tells whether
    // EndLinkProgram ended it (then false).
    bool RunLinkProgram(bool* ended = nullptr);
    // Moves an old answer aside ("~infile.tmp"), runs the link program and imports its answer;
    // the old answer comes back when nothing was imported. A call while a fetch is under way (the
    // user interface keeps running meanwhile) returns false at once. A link program ended by
    // EndLinkProgram is told (LinkProgramEndedText); what it wrote of an answer is removed, the
    // tables are not touched.
    bool FetchViaLinkProgram(TImportTableSet& tables);
    // "Avbryt" while the link program runs: it is ended at once. Nothing when none runs.
    static void EndLinkProgram();
    static QString LinkProgramEndedText();

    // --- Import ----------------------------------------------------------------------------------
    void SetProgressCallback(TProgressCallback callback) { m_progress = std::move(callback); }
    // Imports an answer file (the configured answer file when path is blank) into the tables, which
    // are emptied first (a null table is created). True when at least one record was imported.
    //
    // The rows are checked as a post would check them (column types, ranges, required columns)
    // and handed to each table at once when the answer has been read (TTable::ReplaceRows): the
    // tables' new-record hooks do not run, and cursors on them are reset once.
    // The import uses no cursor of its own, so the filters of other cursors play no part in it.
    //
    // An equal row (a record already there) is looked for with the birth identity normalised, as
    // rows are stored, also for dryings-off, milkings and 7-day averages, whose identity has no
    // check of its own: compared as read, a 16-character field with blanks or a check digit would
    // never equal a stored identity and no repeated record would ever be found.
    //
    // Every import resets the entity handlers; the header handler keeps the layout of the first
    // header definition it was given for the life of the exchange.
    bool ImportAnswerFile(const QString& path, TImportTableSet& tables);

    // Results of the last import.
    bool AnswerAccepted() const { return m_result.accepted; }
    qsizetype FirstValueLine() const { return m_result.firstValueLine; } // -1 for none
    qsizetype ValueLineCount() const { return m_result.valueLineCount; }
    // Records of a stored entity met during the import once one of them had been stored.
    int ImportedCount(int kind) const;
    const QStringList& ErrorLines() const { return m_result.errorLines; }
    const QStringList& IdentityErrors() const { return m_result.identityErrors; }
    // The result as the fetch dialog shows it: a count line per imported entity or "Inga poster
    // inlästa", then the faulty rows and the identity errors when there are any.
    QStringList ResultLines() const;

    TDDHandlerSet& Handlers() { return m_handlers; }

private:
    const TGlobals& m_globals;
    TDDHandlerSet m_handlers;
    QDateTime m_created;

    int m_systemNumber = 0;
    QString m_systemName;
    QString m_answerFile;
    QString m_requestFile;
    QString m_logFile;
    QString m_linkProgram;
    QString m_linkParameters;
    bool m_showProgramWindow = true;
    bool m_herdFilter = false;
    bool m_import7DaysAverage = false;
    bool m_limitDaysBack = false;

    QDate m_testDate;
    int m_daysBack = 80;
    QDate m_today;

    TAnswerImport::TResult m_result; // of the last import
    TProgressCallback m_progress;
    bool m_fetching = false;
};
