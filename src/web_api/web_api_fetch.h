#pragma once

// The direct fetch of event data: when no management system is configured, the fetch dialog asks
// the test-milking web API instead of a link program. FetchDirect is the whole operation without
// any window: it authenticates with the stored credentials, asks for the herd's departures and
// dry-offs from the start of the days-back range to the test date and for its individual
// milkings from the first milking date to the test date, and fills the import tables from the
// three answers (one malformed record is left out and named in the fault list; the others are
// imported). Statuses other than 200 and 204, transport failures (server down, a refused
// certificate) and unreadable answers are shown as one error message through the user port; the
// tables are then left as they were. The hourglass is shown meanwhile; the dialog shows and hides
// its own information panel around the call.
//
// Use: keep one TWebApiFetch (it owns the web API client) for the dialog's life, call FetchDirect
// from the start button, then put the result's memo lines into the result memo (when the tables
// were filled) and take `imported` as the dialog's result.

#include "register/import_tables.h"
#include "web_api/pyx_web_api.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TGlobals;

struct TWebApiFetchRequest
{
    QDate testDate;
    int daysBack = 80;
    // As the dialog holds it; the direct mode reads no management-system section, so it stays
    // false unless the caller has set it.
    bool import7DaysAverage = false;
    // Test mode ("/TEST" on the command line): the answers' bodies and the filled tables are also
    // written into the data folder.
    bool testMode = false;
};

struct TWebApiFetchResult
{
    int status = 0;        // the last HTTP status (0 when none came)
    bool filled = false;   // every query answered 200 or 204 and the tables were filled
    bool imported = false; // at least one record was read (the dialog's result)
    QString message;       // the error message shown; empty when none
    QStringList memoLines; // the result memo's new lines when the tables were filled
    // A line per record left out because it could not be read (the list "Fellista"): its kind and
    // place in the answer, its animal as far as it could be read, and the reason.
    QStringList faultLines;
    int departures = 0;
    int dryOffs = 0;
    int milkings = 0;
};

class TWebApiFetch
{
public:
    // The settings supply the base address "BaseURI", the credentials (loaded by the caller with
    // LoadCredentials), the herd (ForNr, BesNr), "MilkTestDays" and the data folder for the files
    // of test mode. They must outlive the fetch.
    explicit TWebApiFetch(const TGlobals& globals);

    TWebApiFetchResult FetchDirect(const TWebApiFetchRequest& request, TImportTableSet& tables);

    // The message for a status; empty for 200 and 204. address: the base address and the path of
    // the last request.
    static QString StatusMessage(int status, int forNr, int besNr, const QString& address);
    // "Webb-service returnerade status: %u": any status without a text of its own, and an
    // authentication answered with 204 (no token, so nothing was fetched).
    static QString OtherStatusMessage(int status);

    // Fills the tables from the three answers (of status 200), one record at a time: the memo
    // lines, the counts and the fault list of the result; raises EJsonError (before any table is
    // touched) when a record is no JSON. A record that cannot be read is left out with a line in
    // the fault list, and the memo counts those left out ("N felaktiga poster"). In test mode the
    // bodies and tables are also written into the data folder.
    static void FillTables(const TWebApiAnswer& departures, const TWebApiAnswer& dryOffs, const TWebApiAnswer& milkings,
                           const QString& dataFolder, bool testMode, TImportTableSet& tables,
                           TWebApiFetchResult& result);

private:
    const TGlobals& m_globals;
    TPyxWebApiTestMilking m_client;
};
