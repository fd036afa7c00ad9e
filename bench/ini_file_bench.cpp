// Start-up reading of the settings file (TGlobals::Load, about a hundred keys) on the program's
// own settings file, on one grown to 1 MB by 40 000 extra lines in a section of their own before
// the program's sections, on one made 4 MB long (the most a settings file may be) by one line, and
// on one with a single 20 MB line.
//
// Goal: the first three load in a fraction of a second; the last is refused at once (a settings
// file over 4 MB counts as unreadable, and Load reports the failure: counter loaded = 0).
//
// Run: build/bench/dravik_ini_file_bench

#include "bench_herd.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

std::unique_ptr<TGlobals> g_globals;
QByteArray g_original;

// Puts `extra` before the program's own settings.
void Prepare(const QByteArray& extra)
{
    QFile file(g_globals->SettingsFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(extra + g_original) < 0) {
        std::cerr << "cannot write the settings file\n";
        std::exit(1);
    }
}

QByteArray ManyLines()
{
    QByteArray extra = "[Notes]\r\n";
    for (int i = 0; extra.size() < 1024 * 1024; ++i)
        extra += "Note" + QByteArray::number(i) + "=Some remark about cow " + QByteArray::number(i) + "\r\n";
    return extra + "\r\n";
}

// A line that makes the file `megabytes` MB long with the program's own settings.
QByteArray LongLine(int megabytes)
{
    const QByteArray head = "[Notes]\r\nText=";
    const QByteArray tail = "\r\n\r\n";
    const qsizetype fill = megabytes * 1024 * 1024 - head.size() - tail.size() - g_original.size();
    return head + QByteArray(fill, 'x') + tail;
}

void Load(benchmark::State& state, const QByteArray* extra)
{
    Prepare(*extra);
    bool loaded = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded = g_globals->Load());
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["bytes"] = static_cast<double>(QFile(g_globals->SettingsFileName()).size());
}

const QByteArray kNothing;
const QByteArray kManyLines = ManyLines();
QByteArray g_longestLine;
QByteArray g_longLine;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_globals = CreateBenchGlobals(dir.path());
    if (!g_globals->Load()) {
        std::cerr << "cannot load the settings\n";
        return 1;
    }
    QFile file(g_globals->SettingsFileName());
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read the settings file\n";
        return 1;
    }
    g_original = file.readAll();
    g_longestLine = LongLine(4);
    g_longLine = LongLine(20);

    benchmark::RegisterBenchmark("LoadOwnSettings", Load, &kNothing)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadWith1MBOfLines", Load, &kManyLines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadWithLineTo4MB", Load, &g_longestLine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadWith20MBLine", Load, &g_longLine)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
