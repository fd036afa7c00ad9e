// The register work of step 2 of an ordinary test milking in 24-hour mode on the answer of a large
// herd: the test period (ResolveTestPeriod), the individual milkings (BuildMilkings), the scan list
// with every sample's 24-hour yield (BuildScanList) and the milking list (BuildMilkingList). The
// herd of the demo management system has 2 000 cows on 20 milking units with 20 days of milkings
// and 7-day averages; the same on half the herd (1 000 cows, 10 units) shows how the work grows.
// The answers are imported once, before the timing.
//
// Run: build/bench/dravik_step_two_bench

#include "bench_herd.h"
#include "dataset/table.h"
#include "mansys/man_sys.h"
#include "register/milking_list_build.h"
#include "register/milking_tables.h"
#include "register/scan_list_build.h"
#include "register/yield_calculation.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

const QDate kTestDate(2024, 3, 15);
std::unique_ptr<TGlobals> g_globals;

// The import tables of the demo herd's answer.
TImportTableSet ImportedHerd(int cows, int units, const QString& folder)
{
    const QString path = folder + QStringLiteral("/answer%1.ads").arg(cows);
    WriteDemoAnswer(cows, units, kTestDate, false, path);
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
    g_globals = CreateBenchGlobals(dir.path());
    g_large = ImportedHerd(2000, 20, dir.path());
    g_half = ImportedHerd(1000, 10, dir.path());

    benchmark::RegisterBenchmark("StepTwoLargeHerd", StepTwo, &g_large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StepTwoHalfHerd", StepTwo, &g_half)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
