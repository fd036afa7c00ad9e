/*
 * Gives benchmarks a settings object and a demo herd's answer file. The request is composed as
 * ADIS lines, parsed into a TDemoRequest and answered by a TDemoHerd of the given size; the
 * resulting lines are both written to disk and returned. When the settings or answer file cannot
 * be made the process exits with code 1, so callers get no error value to test.
 */
#include "bench_herd.h"

#include "demo_herd.h"
#include "mansys/handler_set.h"

#include <QDir>
#include <QTime>

#include <cstdlib>
#include <iostream>

namespace {

QStringList Request(const QDate& testDate, bool bodyCondition)
{
    TDDHandlerSet handlers;
    QStringList lines{QStringLiteral("DH990001") + handlers.Header().DefinitionGroups(),
                      QStringLiteral("VH") + TDDHeader::ValueGroups(testDate, QTime(12, 0))};
    // Each search is a pair of lines from one handler: SN with the date range, then RN with its
    // definition groups.
    const auto add = [&](int kind, const QDate& from, const QDate& to) {
        TDDHandelsItems& h = *handlers.ByKind(kind);
        lines << QStringLiteral("SN") + h.EntityNumberText() + h.SearchGroup() + TAdis::DateField(from)
                + TAdis::DateField(to);
        lines << QStringLiteral("RN") + h.DefinitionGroups();
    };
    add(kdDeparture, testDate.addDays(-80), testDate);
    add(kdDryOff, testDate.addDays(-80), testDate);
    // Both end days count, so -19 gives 20 days: for 2024-03-15 the range starts on 2024-02-25.
    add(kdAverage7Days, testDate.addDays(-19), testDate);
    add(kdMilking, testDate.addDays(-19), testDate);
    if (bodyCondition)
        add(kdBodyCondition, testDate.addDays(-14), testDate);
    lines << QStringLiteral("ZN");
    return lines;
}

} // namespace

std::unique_ptr<TGlobals> CreateBenchGlobals(const QString& folder)
{
    // The variables must be set before TGlobals is constructed; they then hold for the whole
    // process.
    qputenv("DRAVIK_COMMON_APPDATA", folder.toLocal8Bit());
    qputenv("DRAVIK_REGISTRY_FILE", (folder + QStringLiteral("/registry.ini")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
    auto globals = std::make_unique<TGlobals>();
    QDir().mkpath(globals->DataFolder());
    if (!globals->Create()) {
        std::cerr << "cannot create the settings file\n";
        std::exit(1);
    }
    return globals;
}

QStringList WriteDemoAnswer(int cows, int units, const QDate& testDate, bool bodyCondition, const QString& path)
{
    TDemoRequest request;
    QString error;
    TDemoRequest::Parse(Request(testDate, bodyCondition), &request, &error);
    TDemoHerdConfig herd;
    herd.cows = cows;
    herd.units = units;
    const QStringList answer = TDemoHerd(herd).Answer(request, nullptr);
    if (!WriteDemoLines(path, answer, &error)) {
        std::cerr << error.toStdString() << '\n';
        std::exit(1);
    }
    return answer;
}
