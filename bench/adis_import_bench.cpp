// Import of a large ADIS answer: a herd of 2 000 cows on 20 milking units, 20 days of milkings and
// 7-day averages (about 150 000 "VN" lines), made by the demo management system. The import is
// compared with plain passes that only split the same file into lines: into byte lines
// (PlainLineSplit), into text lines as the program's own reader decodes them (ReadLines), and
// into text lines through a Qt text stream (TextStreamLines). The import's goal, within 5× of one
// plain pass that splits the file into lines, is measured against ReadLines: the pass that yields
// the file's lines as text, split and decoded as the import does it. The import reads the records
// on a second thread while it stores them; ImportLargeAnswerOneThread is the same import on one
// thread (the import benchmarks on two threads report the wall-clock time). Also the public ADIS
// dictionary file beside the project (../shared/reference), when it is there.
//
// Run: build/bench/dravik_adis_import_bench
// With DRAVIK_BENCH_KEEP_ANSWER=PATH the large answer is also copied to PATH.

#include "app/globals.h"
#include "dataset/table.h"
#include "demo_herd.h"
#include "mansys/man_sys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>

namespace {

QString g_answer;
QString g_halfAnswer;
QString g_reference;
std::unique_ptr<TGlobals> g_globals;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The request of a fetch of 20 days of milkings and 7-day averages, with the dryings-off,
// departures and body-condition scores of the last weeks.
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
    add(kdBodyCondition, testDate.addDays(-14), testDate);
    lines << QStringLiteral("ZN");
    return lines;
}

void PlainLineSplit(benchmark::State& state)
{
    // Reading the file and finding its line ends: the least any reader of it must do.
    qsizetype lines = 0;
    QByteArray bytes;
    for (auto _ : state) {
        bytes = ReadAll(g_answer);
        lines = 0;
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            ++lines;
            p = eol ? eol + 1 : end;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
    state.counters["lines"] = static_cast<double>(lines);
}

void ReadLines(benchmark::State& state)
{
    // The same with the lines decoded from Windows-1252, as the import reads them.
    QStringList lines;
    for (auto _ : state) {
        TAdis::ReadLines(g_answer, &lines);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(g_answer).size());
}

void TextStreamLines(benchmark::State& state)
{
    // The same as a plain Qt reader of a text file does it: line by line through a text stream
    // (Latin-1, which Windows-1252 text in ASCII is).
    qsizetype lines = 0;
    for (auto _ : state) {
        QFile file(g_answer);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the answer");
            return;
        }
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Latin1);
        QString line;
        lines = 0;
        while (stream.readLineInto(&line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFileInfo(g_answer).size());
    state.counters["lines"] = static_cast<double>(lines);
}

void Import(benchmark::State& state, const QString* path, bool oneThread)
{
    if (path->isEmpty()) {
        state.SkipWithError("file not present");
        return;
    }
    TManSys manSys(*g_globals);
    manSys.LoadSettings();
    if (oneThread)
        manSys.SetThreadedFrom(std::numeric_limits<qsizetype>::max());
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
    qputenv("DRAVIK_COMMON_APPDATA", dir.path().toLocal8Bit());
    qputenv("DRAVIK_REGISTRY_FILE", (dir.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    g_globals = std::make_unique<TGlobals>();
    QDir().mkpath(g_globals->DataFolder());
    if (!g_globals->Create()) {
        std::cerr << "cannot create the settings file\n";
        return 1;
    }

    // The herd of the benchmark, and one of half its size to show that the import grows linearly.
    TDemoRequest request;
    QString error;
    TDemoRequest::Parse(Request(QDate::currentDate().addDays(-1)), &request, &error);
    const auto generate = [&](int cows, int units, const QString& path) {
        TDemoHerdConfig herd;
        herd.cows = cows;
        herd.units = units;
        const QStringList answer = TDemoHerd(herd).Answer(request, nullptr);
        if (!WriteDemoLines(path, answer, &error)) {
            std::cerr << error.toStdString() << '\n';
            std::exit(1);
        }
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

    const QString reference = QStringLiteral(DRAVIK_SHARED_REFERENCE_DIR "/adis-lkv-dictionary-2013.ads");
    if (QFileInfo::exists(reference))
        g_reference = reference;

    benchmark::RegisterBenchmark("PlainLineSplit", PlainLineSplit)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadLines", ReadLines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TextStreamLines", TextStreamLines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportLargeAnswer", Import, &g_answer, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ImportLargeAnswerOneThread", Import, &g_answer, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportHalfAnswer", Import, &g_halfAnswer, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ImportDictionaryFile", Import, &g_reference, false)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
