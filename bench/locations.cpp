// SPDX-License-Identifier: GPL-3.0-or-later
// Building WLocations from the built-in station list: from the text in
// memory, and from the locations file in a settings directory, as the
// preferences window does each time it opens.
#include <benchmark/benchmark.h>

#include "settings/WLocations.h"
#include "settings/tests/TempSettingsDir.h"

namespace
{

void BM_WLocations_FromBuiltInText(benchmark::State& state)
{
    for (auto _ : state) {
        WLocations locations(LocationString, kLocationStringLength);
        benchmark::DoNotOptimize(locations.root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLocationStringLength));
}
BENCHMARK(BM_WLocations_FromBuiltInText)->Unit(benchmark::kMicrosecond);

void BM_WLocations_FromLocationsFile(benchmark::State& state)
{
    TempSettingsDir settings;
    {
        WLocations first;
    } // writes the file from the built-in text
    for (auto _ : state) {
        WLocations locations;
        benchmark::DoNotOptimize(locations.root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLocationStringLength));
}
BENCHMARK(BM_WLocations_FromLocationsFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
