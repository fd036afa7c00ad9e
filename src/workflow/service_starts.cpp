/*
 * Runs the send and fetch steps without a window: each Execute loads the credentials, reads the
 * transfer method from the settings file and passes the service call as a callback to the export
 * or import object.
 */
#include "workflow/service_starts.h"

#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "services/zun_export.h"
#include "services/zun_import.h"
#include "services/zun_ws.h"

using namespace Qt::StringLiterals;

TSendStart::TSendStart(TGlobals& globals, TTestMilking& testMilking)
    : m_globals(globals)
    , m_testMilking(testMilking)
{}

bool TSendStart::Execute()
{
    m_globals.LoadCredentials();
    const TIniFile ini(m_globals.SettingsFileName());
    // Earlier versions stored the method under "Method".
    const QString stored = ini.ReadString(u"Export"_s, u"Metod"_s, QString());
    // "Method" is read only when "Metod" is absent or empty; a "Metod" text that is no number
    // gives 0 through toInt, the same as the default for "Method".
    const int method = stored.isEmpty() ? ini.ReadInteger(u"Export"_s, u"Method"_s, 0) : stored.toInt();
    TZunExport send(m_testMilking, m_globals.DataFolder(), TZunExport::HeaderFromSettings(m_globals));
    send.Start(method, [&] { return send.SendToService(m_globals, TServiceDialog{}); });
    // A file that was built but whose send was not confirmed gives false.
    return send.FileBuilt() && send.SendConfirmed();
}

TKkFetchStart::TKkFetchStart(TGlobals& globals, TTestMilking& testMilking)
    : m_globals(globals)
    , m_testMilking(testMilking)
{}

bool TKkFetchStart::Execute(const QDate& testDate)
{
    m_globals.LoadCredentials();
    const TIniFile ini(m_globals.SettingsFileName());
    const int method = ini.ReadInteger(u"Import"_s, u"Metod"_s, TZunImport::MethodDirect);
    TZunImport fetch(m_testMilking);
    // The service call gets today's date, while testDate goes to Start itself.
    return fetch.Start(
        method, m_globals.DataFolder(),
        [&] { return TZunImport::FetchFromService(m_globals, TClock::Today(), TServiceDialog{}); }, testDate);
}
