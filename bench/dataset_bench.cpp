// Figures of the table engine on data of a large herd: 2 000 cows, 150 000 imported milkings.
#include "dataset/cursor.h"
#include "dataset/data_packet.h"
#include "dataset_bench_data.h"
#include "platform/locale_formats.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMilkings = 150000;
constexpr int kCows = 2000;

const std::shared_ptr<TTable>& SharedMilkings()
{
    static const std::shared_ptr<TTable> table = MakeImportedMilkings(kMilkings, kCows);
    return table;
}

// Builds the index of the yield calculation from scratch on a fresh copy of the rows.
void BM_BuildIndex150k(benchmark::State& state)
{
    std::unique_ptr<TCursor> cursor;
    for (auto _ : state) {
        state.PauseTiming();
        cursor.reset(); // the previous table goes outside the timing
        cursor = std::make_unique<TCursor>(MakeImportedMilkings(kMilkings, kCows));
        state.ResumeTiming();
        cursor->SetIndexFieldNames(u"IDLOPNR;DAMJLKN;TIMJLKN"_s);
        benchmark::DoNotOptimize(cursor->RecordCount());
    }
    cursor.reset();
    state.SetItemsProcessed(state.iterations() * kMilkings);
}
BENCHMARK(BM_BuildIndex150k)->Unit(benchmark::kMillisecond);

// One filter setting: compile the expression and pass over every row.
void BM_FilterPass150k(benchmark::State& state)
{
    TCursor cursor(SharedMilkings());
    cursor.SetFiltered(true);
    int round = 0;
    for (auto _ : state) {
        // A different date each round, so that nothing is reused between rounds.
        const QString filter = u"KDHANDTYP = 13 AND IDRACKNR > 0 AND IDPROVKPOS > 0 AND DAMJLKN <= "_s
            + FilterLiteral::Of(QDate(2024, 3, 15).addDays(round++ % 2));
        cursor.SetFilter(filter);
        benchmark::DoNotOptimize(cursor.RecordCount());
    }
    state.counters["rows shown"] = cursor.RecordCount();
    state.SetItemsProcessed(state.iterations() * kMilkings);
}
BENCHMARK(BM_FilterPass150k)->Unit(benchmark::kMillisecond);

// A filter pass on the indexed order, then a walk over the rows shown reading a value of each.
void BM_FilterAndWalk150k(benchmark::State& state)
{
    TCursor cursor(SharedMilkings());
    cursor.SetIndexFieldNames(u"IDLOPNR;DAMJLKN;TIMJLKN"_s);
    cursor.SetFiltered(true);
    const int yield = cursor.FindField(u"VIMLK"_s);
    for (auto _ : state) {
        cursor.SetFilter(u"KDHANDTYP = 13 AND DAMJLKN >= '2024-03-10' AND VIMLK > 0"_s);
        double sum = 0;
        for (cursor.First(); !cursor.Eof(); cursor.Next())
            sum += cursor.Value(yield).AsFloat();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows walked"] = cursor.RecordCount();
}
BENCHMARK(BM_FilterAndWalk150k)->Unit(benchmark::kMillisecond);

// Locate on two fields that are not the cursor's order (an index on them is built once).
void BM_LocateByKey150k(benchmark::State& state)
{
    TCursor cursor(SharedMilkings());
    cursor.Locate(u"IDLOPNR;DAMJLKN"_s, {TValue::FromFloat(1), TValue::FromDate(QDate(2024, 3, 15))});
    std::mt19937 random(1);
    int found = 0;
    for (auto _ : state) {
        const TValue cow = TValue::FromFloat(1 + random() % kCows);
        const TValue day = TValue::FromDate(QDate(2024, 3, 15).addDays(-static_cast<int>(random() % 18)));
        found += cursor.Locate(u"IDLOPNR;DAMJLKN"_s, {cow, day}) ? 1 : 0;
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LocateByKey150k)->Unit(benchmark::kMicrosecond);

// FindKey on the cursor's own index.
void BM_FindKey150k(benchmark::State& state)
{
    TCursor cursor(SharedMilkings());
    cursor.SetIndexFieldNames(u"IDLOPNR;DAMJLKN;TIMJLKN"_s);
    std::mt19937 random(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(cursor.FindKey({TValue::FromFloat(1 + random() % kCows)}));
}
BENCHMARK(BM_FindKey150k)->Unit(benchmark::kMicrosecond);

// Appending 150 000 rows one by one through a cursor while two indexes and a filtered view are
// kept up to date: no step may grow with the rows already there.
void BM_Append150kWithIndexes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto table = MakeMilkingDetails(0, kCows);
        auto byCow = std::make_unique<TCursor>(table);
        byCow->SetIndexName(u"CowId"_s);
        auto byYield = std::make_unique<TCursor>(table);
        byYield->SetIndexFieldNames(u"Yield;CowId"_s);
        byYield->SetFilter(u"Yield > 10"_s);
        byYield->SetFiltered(true);
        benchmark::DoNotOptimize(byYield->RecordCount());
        auto append = std::make_unique<TCursor>(table);
        std::mt19937 random(3);
        state.ResumeTiming();
        for (int i = 0; i < kMilkings; ++i) {
            append->Append();
            append->Field(0).SetInteger(1 + static_cast<int>(random() % kCows));
            append->Field(1).SetFloat(static_cast<double>(random() % 200) / 10.0);
            append->Post();
        }
        benchmark::DoNotOptimize(byYield->RecordCount());
        state.PauseTiming();
        append.reset();
        byYield.reset();
        byCow.reset();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMilkings);
}
BENCHMARK(BM_Append150kWithIndexes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A detail of 150 000 milkings following a master of 2 000 cows through all its rows.
void BM_MasterDetailWalk(benchmark::State& state)
{
    auto master = std::make_shared<TTable>(u"cdsData"_s);
    master->AddField(u"CowId"_s, TFieldType::Integer);
    {
        std::vector<std::vector<TValue>> rows;
        for (int cow = 1; cow <= kCows; ++cow)
            rows.push_back({TValue::FromInteger(cow)});
        master->ReplaceRows(std::move(rows));
    }
    TCursor list(master);
    TCursor details(MakeMilkingDetails(kMilkings, kCows));
    details.SetIndexName(u"CowId"_s);
    details.SetMasterSource(&list, u"CowId"_s);
    for (auto _ : state) {
        long long seen = 0;
        for (list.First(); !list.Eof(); list.Next())
            seen += details.RecordCount();
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kCows);
}
BENCHMARK(BM_MasterDetailWalk)->Unit(benchmark::kMillisecond);

// Saving and loading a milking list of 5 000 rows as a data packet.
void BM_SaveMilkingList5000(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto list = MakeBenchMilkingList(5000);
    const QString file = dir.filePath(u"data.xml"_s);
    for (auto _ : state)
        DataPacket::Save(*list, file);
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}
BENCHMARK(BM_SaveMilkingList5000)->Unit(benchmark::kMillisecond);

void BM_LoadMilkingList5000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"data.xml"_s);
    DataPacket::Save(*MakeBenchMilkingList(5000), file);
    const auto list = MakeBenchMilkingList(0);
    for (auto _ : state) {
        DataPacket::Load(*list, file);
        benchmark::DoNotOptimize(list->RecordCount());
    }
}
BENCHMARK(BM_LoadMilkingList5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
