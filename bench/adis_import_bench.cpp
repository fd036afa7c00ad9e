// Import of a large ADIS answer: a herd of 2 000 cows on 20 milking units, 20 days of milkings and
// 7-day averages (about 145 000 "VN" lines), made by the demo management system; the same for a
// herd of half its size (1 000 cows, 10 units); and the public ADIS dictionary file beside the
// project (../shared/reference), when it is there.
//
// Goal: the large answer imports in under 0.5 s, and the import grows linearly: the large answer
// takes at most twice the time of the half one, plus 15 %.
//
// Run: build/bench/dravik_adis_import_bench
// With DRAVIK_BENCH_KEEP_ANSWER=PATH the large answer is also copied to PATH; with
// DRAVIK_BENCH_DICTIONARY=PATH the dictionary file is read from PATH.

#include "bench_herd.h"
#include "dataset/table.h"
#include "mansys/man_sys.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

QString g_answer;
QString g_halfAnswer;
QString g_reference;
std::unique_ptr<TGlobals> g_globals;

void Import(benchmark::State& state, const QString* path)
{
    if (path->isEmpty()) {
        state.SkipWithError("file not present");
        return;
    }
    TManSys manSys(*g_globals);
    manSys.LoadSettings();
    TImportTableSet tables = TImportTableSet::Create();
    for (auto _ : state)
        benchmark::DoNotOptimize(manSys.ImportAnswerFile(*path, tables));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(*path).size());
    state.counters["VN"] = static_cast<double>(manSys.ValueLineCount());
    state.counters["rows"] = static_cast<double>(tables.impUtg->RecordCount() + tables.impSinSj->RecordCount()
                                                 + tables.impMlk->RecordCount() + tables.impHull->RecordCount());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_globals = CreateBenchGlobals(dir.path());

    // The herd of the benchmark, and one of half its size to show that the import grows linearly.
    const auto generate = [&](int cows, int units, const QString& path) {
        const QStringList answer = WriteDemoAnswer(cows, units, QDate::currentDate().addDays(-1), true, path);
        qsizetype values = 0;
        for (const QString& line : answer)
            values += line.startsWith(QStringLiteral("VN")) ? 1 : 0;
        std::cout << "answer of " << cows << " cows: " << answer.size() << " lines, " << values << " of them VN, "
                  << QFileInfo(path).size() << " bytes\n";
    };
    g_answer = dir.path() + QStringLiteral("/answer.ads");
    g_halfAnswer = dir.path() + QStringLiteral("/half.ads");
    generate(2000, 20, g_answer);
    generate(1000, 10, g_halfAnswer);
    // A copy of the large answer for a look at it or for other tools.
    const QString keep = qEnvironmentVariable("DRAVIK_BENCH_KEEP_ANSWER");
    if (!keep.isEmpty() && !QFile::copy(g_answer, keep))
        std::cerr << "cannot copy the answer to " << keep.toStdString() << '\n';

    const QString reference = qEnvironmentVariable(
        "DRAVIK_BENCH_DICTIONARY", QStringLiteral(DRAVIK_SHARED_REFERENCE_DIR "/adis-lkv-dictionary-2013.ads"));
    if (QFileInfo::exists(reference))
        g_reference = reference;

    benchmark::RegisterBenchmark("ImportLargeAnswer", Import, &g_answer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportHalfAnswer", Import, &g_halfAnswer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportDictionaryFile", Import, &g_reference)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
