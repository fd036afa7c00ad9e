/*
 * Fetches milking events into the test milking's import tables and keeps the outcome for a window,
 * or a caller without one, to read. Settings are loaded into a TManSys first; Start then asks the
 * web API when that object's system number is below 1, and the management system otherwise. That
 * second path writes a request file and imports an answer, from the link program or from a chosen
 * file. Both paths leave result lines, an error list and flags in shared members.
 */
#include "workflow/event_data_import.h"

#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "foundation/globals.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "mansys/man_sys.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "web_api/web_api_fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

namespace {

const QString kSection = u"ImportEvents"_s;

} // namespace

TEventDataImport::TEventDataImport(TGlobals& globals, TTestMilking& testMilking, bool testMode)
    : m_globals(globals)
    , m_testMilking(testMilking)
    , m_testMode(testMode)
    , m_testDate(TClock::Today())
{
    NewExchange();
}

TEventDataImport::~TEventDataImport() = default;

bool TEventDataImport::Execute(const QDate& testDate, bool* sevenDayMode)
{
    // A visit of its own: a fresh exchange, the stored state, one start.
    NewExchange();
    m_result = false;
    m_resultLines.clear();
    SetTestDate(testDate);
    LoadStoredState();
    m_activated = true;
    *sevenDayMode = Import7DaysAverage();
    Start();
    return m_result;
}

void TEventDataImport::NewExchange()
{
    // The callback looks m_view up at each call, so a view set after construction still gets the
    // progress, and without one it is dropped.
    m_manSys = std::make_unique<TManSys>(m_globals);
    m_manSys->SetProgressCallback([this](int position, int maximum) {
        if (m_view)
            m_view->ShowProgress(position, maximum);
    });
}

void TEventDataImport::SetTestDate(const QDate& testDate)
{
    m_testDate = testDate.isValid() ? testDate : TClock::Today();
}

void TEventDataImport::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    LoadStoredState();
}

// The method is settled in two steps: the stored one, then MethodChoosePath over it when the
// management system's own Method is 1. FormClose later writes whatever m_method holds, so the
// forced value is stored too unless the user changes it.
void TEventDataImport::LoadStoredState()
{
    m_manSys->LoadSettings();
    const TIniFile ini(m_globals.SettingsFileName());
    m_method = ini.ReadInteger(kSection, u"Method"_s, MethodLinkProgram);
    // A management system reached by file paths only (no link program) always takes a chosen file.
    if (ini.ReadInteger(u"Managementsystem"_s, u"Method"_s, 0) == 1)
        m_method = MethodChoosePath;
    m_daysBackText = ini.ReadString(kSection, u"DaysBack"_s, u"80"_s);
}

void TEventDataImport::ReloadSettings()
{
    m_manSys->LoadSettings();
}

void TEventDataImport::FormClose() const
{
    TIniFile ini(m_globals.SettingsFileName());
    ini.WriteInteger(kSection, u"Method"_s, m_method);
    ini.WriteInteger(kSection, u"DaysBack"_s, TManSys::DaysBackFromText(m_daysBackText));
}

QString TEventDataImport::Caption() const
{
    return DirectMode() ? u"Hämta mjölkningsdata (direktkommunikation)"_s : u"Hämta från managementsystem"_s;
}

bool TEventDataImport::DirectMode() const
{
    return m_manSys->SystemNumber() < 1;
}

bool TEventDataImport::LimitDaysBack() const
{
    return m_manSys->LimitDaysBack();
}

bool TEventDataImport::Import7DaysAverage() const
{
    return m_manSys->Import7DaysAverage();
}

bool TEventDataImport::DaysBackKeyAccepted(QChar key)
{
    return key.unicode() < 32 || (key >= u'0' && key <= u'9');
}

QString TEventDataImport::DaysBackOnExit(const QString& text)
{
    return text == u"0"_s ? QString() : text;
}

bool TEventDataImport::Start()
{
    if (m_running)
        return false;
    // This guard and the one below also run when a fetch throws. They unwind in reverse order, so
    // the view is told of the end while m_running is still true.
    const QScopedValueRollback running(m_running, true);
    // Read once, so that the view gets the same mode at the end as at the start even if the
    // settings are reloaded in between.
    const bool direct = DirectMode();
    if (m_view)
        m_view->SetRunning(true, direct);
    const auto end = qScopeGuard([this, direct] {
        if (m_view)
            m_view->SetRunning(false, direct);
    });

    // Must come before either path: StartDirect takes its days back from m_manSys.
    m_manSys->SetDates(m_testDate, TManSys::DaysBackFromText(m_daysBackText), TClock::Today());
    // The import fills the test milking's own tables.
    TImportTableSet tables{m_testMilking.cdsImpUtg.TablePtr(), m_testMilking.cdsImpSinSj.TablePtr(),
                           m_testMilking.cdsImpMlk.TablePtr(), m_testMilking.cdsImpHull.TablePtr()};
    if (direct)
        StartDirect(tables);
    else
        StartManSys(tables);
    // A path that returned early has not touched m_result, so this can be the outcome of an
    // earlier fetch.
    return m_result;
}

void TEventDataImport::EndLinkProgram() const
{
    if (m_running && !DirectMode())
        TManSys::EndLinkProgram();
}

void TEventDataImport::StartDirect(TImportTableSet& tables)
{
    m_globals.LoadCredentials();
    TWebApiFetchRequest request;
    request.testDate = m_testDate;
    request.daysBack = m_manSys->DaysBack();
    request.import7DaysAverage = Import7DaysAverage();
    request.testMode = m_testMode;
    TWebApiFetch fetch(m_globals);
    const TWebApiFetchResult result = fetch.FetchDirect(request, tables);
    // A fetch that fails leaves the tables, the memo and the result as they were.
    if (!result.filled)
        return;
    m_resultLines = result.memoLines;
    m_result = result.imported;
    m_adisFileShown = false;
    m_errorList = result.faultLines;
    m_errorListShown = !m_errorList.isEmpty();
}

void TEventDataImport::StartManSys(TImportTableSet& tables)
{
    if (!m_manSys->WriteRequestFile())
        return;
    if (m_method == MethodChoosePath) {
        bool imported = false;
        const bool result = ImportChosenFile(tables, &imported);
        if (!imported) // cancelled, or a name that does not exist
            return;
        m_result = result;
    } else {
        m_result = m_manSys->FetchViaLinkProgram(tables);
    }
    // Reached when the import returned false as well, so that its result lines and faults can
    // still be shown.
    TakeImportResult(tables);
}

// *imported tells whether an import was tried, the return value is the import's own result;
// StartManSys keeps its earlier result when none was tried.
bool TEventDataImport::ImportChosenFile(TImportTableSet& tables, bool* imported)
{
    *imported = false;
    // The suffix follows the answer file's name: one ending in ".adi" gives "*.adi", used for both
    // the start path and the first filter.
    const QString pattern = u"*."_s + QFileInfo(m_manSys->AnswerFile()).suffix();
    const QString folder = m_globals.DataFolder();
    const QString chosen = TUserPort::Current().ChooseOpenFile(QString(), QDir(folder).filePath(pattern),
                                                               u"ADIS filer (%1);;Alla filer (*.*)"_s.arg(pattern));
    if (chosen.isEmpty())
        return false;
    if (!QFileInfo(chosen).isFile()) {
        ShowMessageDialog(u"Hittar inte filen:\r"_s + chosen, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    }
    *imported = true;
    return m_manSys->ImportAnswerFile(chosen, tables);
}

// The ADIS file is offered from two error lines on, since the halving rounds down: 1 line gives 0,
// 3 lines give 1.
void TEventDataImport::TakeImportResult(TImportTableSet& tables)
{
    if (m_testMode)
        SaveTestModeTables(tables);
    m_resultLines = m_manSys->ResultLines();
    // Two error-file lines (definition and value) per faulty row.
    m_adisFileShown = m_manSys->ErrorLines().size() / 2 >= 1 && QFileInfo::exists(m_manSys->RequestFile());
    m_errorList = m_manSys->IdentityErrors();
    m_errorListShown = !m_errorList.isEmpty();
}

void TEventDataImport::ShowAdisFile() const
{
    if (QFileInfo::exists(m_manSys->RequestFile()))
        TUserPort::Current().OpenWithDesktop(m_manSys->RequestFile());
}

void TEventDataImport::ShowErrorList() const
{
    if (m_errorList.isEmpty())
        return;
    TListWindowContent content;
    content.caption = u"Fellista"_s;
    content.lines = m_errorList;
    TUserPort::Current().ShowListWindow(content);
}

void TEventDataImport::SaveTestModeTables(TImportTableSet& tables) const
{
    // Debugging output of test mode; a file that cannot be written does not fail the fetch.
    const QDir folder(m_globals.DataFolder());
    // Holds pointers to the shared pointers in tables, so nothing is copied; tables outlives the
    // array. The table from cdsImpHull is not among them.
    const std::pair<const std::shared_ptr<TTable>*, QString> files[] = {{&tables.impUtg, u"iso_utg.xml"_s},
                                                                        {&tables.impSinSj, u"iso_sinsj.xml"_s},
                                                                        {&tables.impMlk, u"iso_mjolk.xml"_s}};
    for (const auto& [table, name] : files) {
        // The try stands inside the loop so that one failed file does not keep the next from being
        // written.
        try {
            if (*table)
                DataPacket::Save(**table, folder.filePath(name));
        } catch (const EDatabaseError&) {}
    }
}
