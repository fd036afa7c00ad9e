// doctor: the check of an installation ("Kontrollera installationen" in "Kommunikation").
#include "foundation/globals.h"
#include "tool.h"
#include "workflow/preflight_check.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kDoctorUsage =
    u"doctor  (checks the installation: one line per check, \"OK \" or \"FEL \" and the finding in Swedish;"
    u" exit code = the number of failed checks)"_s;

int Doctor(const TToolContext& ctx)
{
    if (!ctx.args.isEmpty())
        return ctx.Usage(u"doctor"_s);
    // Loaded as stored, never created: a missing or damaged settings file is a finding, and the
    // check writes nothing.
    TGlobals globals;
    if (QFileInfo(globals.SettingsFileName()).isFile() && !SettingsFileDamaged(globals.SettingsFileName())) {
        globals.Load(/*convert=*/false);
        globals.LoadCredentials();
    } else { // missing or damaged: the addresses a start with fresh settings would write
        globals.URL = TGlobals::DefaultServiceUrl();
        globals.BaseURI = TGlobals::DefaultWebApiUrl();
    }
    TPreflightCheck check(globals);
    const QList<TPreflightLine> lines = check.Run();
    for (const TPreflightLine& line : lines)
        ctx.Print(line.Formatted());
    return TPreflightCheck::Failures(lines);
}

const TToolRegistration kDoctor({u"doctor"_s, kDoctorUsage, Doctor});

} // namespace
