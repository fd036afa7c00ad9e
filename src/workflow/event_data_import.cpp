#include "workflow/event_data_import.h"

#include "app/globals.h"
#include "app/user_port.h"
#include "app/utils.h"
#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "mansys/man_sys.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "register/test_milking.h"
#include "services/web_api_fetch.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

TEventDataImport::TEventDataImport(TGlobals& globals, TTestMilking& testMilking, bool testMode)
    : m_globals(globals)
    , m_testMilking(testMilking)
    , m_testMode(testMode)
{}

bool TEventDataImport::Execute(const QDate& testDate, bool* sevenDayMode)
{
    TManSys manSys(m_globals);
    manSys.LoadSettings();
    const TIniFile ini(m_globals.SettingsFileName());
    // The dialog opens with the method last chosen in it; a management system reached by file
    // paths only (no link program) always takes a chosen file.
    int method = ini.ReadInteger(u"ImportEvents"_s, u"Method"_s, MethodLinkProgram);
    if (ini.ReadInteger(u"Managementsystem"_s, u"Method"_s, 0) == 1)
        method = MethodChoosePath;
    const int daysBack = TManSys::DaysBackFromText(ini.ReadString(u"ImportEvents"_s, u"DaysBack"_s, u"80"_s));
    manSys.SetDates(testDate, daysBack, TClock::Today());
    *sevenDayMode = manSys.Import7DaysAverage();

    // The import fills the test milking's own tables.
    TImportTableSet tables{m_testMilking.cdsImpUtg.TablePtr(), m_testMilking.cdsImpSinSj.TablePtr(),
                           m_testMilking.cdsImpMlk.TablePtr(), m_testMilking.cdsImpHull.TablePtr()};
    m_resultLines.clear();
    if (manSys.SystemNumber() < 1)
        return FetchDirect(tables, testDate, daysBack, *sevenDayMode);
    if (!manSys.WriteRequestFile())
        return false;
    bool imported = true;
    bool result = false;
    if (method == MethodChoosePath)
        result = ImportChosenFile(manSys, tables, &imported);
    else
        result = manSys.FetchViaLinkProgram(tables);
    if (imported)
        m_resultLines = manSys.ResultLines();
    if (m_testMode)
        SaveTestModeTables(tables);
    return result;
}

bool TEventDataImport::FetchDirect(TImportTableSet& tables, const QDate& testDate, int daysBack, bool sevenDayMode)
{
    m_globals.LoadCredentials();
    TWebApiFetchRequest request;
    request.testDate = testDate;
    request.daysBack = daysBack;
    request.import7DaysAverage = sevenDayMode;
    TWebApiFetch fetch(m_globals);
    const TWebApiFetchResult result = fetch.FetchDirect(request, tables);
    if (result.filled)
        m_resultLines = result.memoLines;
    return result.imported;
}

bool TEventDataImport::ImportChosenFile(TManSys& manSys, TImportTableSet& tables, bool* imported)
{
    *imported = false;
    const QString pattern = u"*."_s + QFileInfo(manSys.AnswerFile()).suffix();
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
    return manSys.ImportAnswerFile(chosen, tables);
}

void TEventDataImport::SaveTestModeTables(TImportTableSet& tables) const
{
    // Debugging output of test mode; a file that cannot be written does not fail the fetch.
    const QDir folder(m_globals.DataFolder());
    const std::pair<const std::shared_ptr<TTable>*, QString> files[] = {{&tables.impUtg, u"iso_utg.xml"_s},
                                                                        {&tables.impSinSj, u"iso_sinsj.xml"_s},
                                                                        {&tables.impMlk, u"iso_mjolk.xml"_s}};
    for (const auto& [table, name] : files) {
        try {
            if (*table)
                DataPacket::Save(**table, folder.filePath(name));
        } catch (const EDatabaseError&) {}
    }
}
