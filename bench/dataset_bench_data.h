#pragma once

// Data for the table engine's benchmarks: tables shaped like the imported milkings of a large herd
// and like the milking list, filled with reproducible made-up values.

#include "dataset/table.h"

#include <memory>

// Imported individual milkings (cdsImpMlk): `rows` rows for `cows` cows over the days before
// 2024-03-15, about four milkings a cow a day; rows are added in the order of the fetch (by date,
// then time, then cow), not in cow order.
std::shared_ptr<TTable> MakeImportedMilkings(int rows, int cows);

// A milking list (cdsData) with `rows` rows in LastId order, every field filled as a built list has it.
std::shared_ptr<TTable> MakeBenchMilkingList(int rows);

// The milkings as detail rows (cdsMilkings): `rows` rows for `cows` cows, indexed on CowId.
std::shared_ptr<TTable> MakeMilkingDetails(int rows, int cows);
