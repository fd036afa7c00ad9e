// The register work of step 2 of an ordinary test milking in 24-hour mode on the answer of a large
// herd: the test period (ResolveTestPeriod), the individual milkings (BuildMilkings), the scan list
// with every sample's 24-hour yield (BuildScanList) and the milking list (BuildMilkingList). The
// herd of the demo management system has 2 000 cows on 20 milking units with 20 days of milkings
// and 7-day averages; the same on half the herd (1 000 cows, 10 units) shows how the work grows.
// The answers are imported once, before the timing.
//
// Run: build/bench/dravik_step_two_bench

#include "app/globals.h"
#include "dataset/table.h"
#include "demo_herd.h"
#include "mansys/man_sys.h"
#include "register/milking_list_build.h"
#include "register/scan_list_build.h"
#include "register/test_milking.h"
#include "register/yield_calculation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

const QDate kTestDate(2024, 3, 15);
std::unique_ptr<TGlobals> g_globals;

// The request of a fetch of 20 days of milkings and 7-day averages, with the dryings-off and
// departures of the last weeks.
QStringList Request(const QDate& testDate)
{
    TDDHandlerSet handlers;
    QStringList lines{QStringLiteral("DH990001") + handlers.Header().DefinitionGroups(),
                      QStringLiteral("VH") + TDDHeader::ValueGroups(testDate, QTime(12, 0))};
    const auto add = [&](int kind, const QDate& from, const QDate& to) {
        TDDHandelsItems& h = *handlers.ByKind(kind);
        lines << QStringLiteral("SN") + h.EntityNumberText() + h.SearchGroup() + TAdis::DateField(from)
                + TAdis::DateField(to);
        lines << QStringLiteral("RN") + h.DefinitionGroups();
    };
    add(kdDeparture, testDate.addDays(-80), testDate);
    add(kdDryOff, testDate.addDays(-80), testDate);
    add(kdAverage7Days, testDate.addDays(-19), testDate);
    add(kdMilking, testDate.addDays(-19), testDate);
    lines << QStringLiteral("ZN");
    return lines;
}

// The import tables of the demo herd's answer.
TImportTableSet ImportedHerd(int cows, int units, const QString& folder)
{
    TDemoRequest request;
    QString error;
    TDemoRequest::Parse(Request(kTestDate), &request, &error);
    TDemoHerdConfig herd;
    herd.cows = cows;
    herd.units = units;
    const QString path = folder + QStringLiteral("/answer%1.ads").arg(cows);
    if (!WriteDemoLines(path, TDemoHerd(herd).Answer(request, nullptr), &error)) {
        std::cerr << error.toStdString() << '\n';
        std::exit(1);
    }
    TManSys manSys(*g_globals);
    manSys.LoadSettings();
    TImportTableSet tables = TImportTableSet::Create();
    if (!manSys.ImportAnswerFile(path, tables)) {
        std::cerr << "the answer of " << cows << " cows imported nothing\n";
        std::exit(1);
    }
    return tables;
}

TImportTableSet g_large;
TImportTableSet g_half;

void StepTwo(benchmark::State& state, const TImportTableSet* tables)
{
    TYieldSettings settings;
    settings.testDate = kTestDate;
    settings.milkTestDays = 5;
    int rows = 0;
    int samples = 0;
    for (auto _ : state) {
        TTestMilking milking;
        milking.cdsImpMlk.CloneCursor(TCursor(tables->impMlk), true);
        milking.cdsImpSinSj.CloneCursor(TCursor(tables->impSinSj), true);
        milking.cdsImpUtg.CloneCursor(TCursor(tables->impUtg), true);
        TYieldCalculation yields(milking, settings);
        if (!yields.ResolveTestPeriod() || !yields.BuildMilkings() || !BuildScanList(milking, yields, false).ok) {
            state.SkipWithError("the step-2 work failed");
            return;
        }
        BuildMilkingList(milking, yields, {{}, false});
        rows = milking.cdsData.RecordCount();
        samples = static_cast<int>(milking.ScanList()->size());
    }
    state.counters["milkings"] = static_cast<double>(tables->impMlk->RecordCount());
    state.counters["samples"] = samples;
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("DRAVIK_COMMON_APPDATA", dir.path().toLocal8Bit());
    qputenv("DRAVIK_REGISTRY_FILE", (dir.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    g_globals = std::make_unique<TGlobals>();
    QDir().mkpath(g_globals->DataFolder());
    if (!g_globals->Create()) {
        std::cerr << "cannot create the settings file\n";
        return 1;
    }
    g_large = ImportedHerd(2000, 20, dir.path());
    g_half = ImportedHerd(1000, 10, dir.path());

    benchmark::RegisterBenchmark("StepTwoLargeHerd", StepTwo, &g_large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StepTwoHalfHerd", StepTwo, &g_half)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
