// SPDX-License-Identifier: GPL-3.0-or-later
// The place search: opening it (the index of every town's folded names,
// in the user's language) and one key of a query. The goal is 10 ms a key;
// the worst query is a single letter, which matches most of the table, so
// every letter is timed (see the slowest of BM_TownSearchLetter).
#include <benchmark/benchmark.h>

#include <string>

#include "settings/WTowns.h"

#ifdef NIMBOLO_BENCH_GEONAMES
#include <geonames.h>
#endif

namespace
{

void BM_TownSearchOpen(benchmark::State& state)
{
    for (auto _ : state) {
        WTownSearch search(state.range(0) != 0 ? WTownNames::UserLanguage : WTownNames::English);
        benchmark::DoNotOptimize(search.CountTowns());
    }
}
BENCHMARK(BM_TownSearchOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One key: the query as typed so far, 20 towns shown (as the preferences
// list them), each with its nearest stations.
void search_key(benchmark::State& state, const WTownSearch& search, const std::string& query)
{
    for (auto _ : state) {
        std::vector<WTown> found = search.Find(query.c_str(), 20);
        for (const WTown& town : found) {
            WNearStation near[kNearStationCount];
            benchmark::DoNotOptimize(
                search.Stations().Nearest(town.where, near, kNearStationCount));
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.SetLabel(query);
}

void BM_TownSearchLetter(benchmark::State& state)
{
    static WTownSearch search;
    search_key(state, search, std::string(1, char('a' + state.range(0))));
}
BENCHMARK(BM_TownSearchLetter)->DenseRange(0, 25)->Unit(benchmark::kMicrosecond);

void BM_TownSearchWords(benchmark::State& state)
{
    static WTownSearch search;
    static const char* const kQueries[] = {"springfield", "são paulo", "xqzxqz", "springfield, il"};
    search_key(state, search, kQueries[state.range(0)]);
}
BENCHMARK(BM_TownSearchWords)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// "Use my location": the town nearest to a position, one pass over the
// table (done once a request, after the fix).
void BM_TownNearest(benchmark::State& state)
{
    static WTownSearch search;
    for (auto _ : state) {
        WTown town;
        benchmark::DoNotOptimize(search.Nearest(WCoordinates{45.7578, 4.8320}, &town));
    }
}
BENCHMARK(BM_TownNearest)->Unit(benchmark::kMillisecond);

#ifdef NIMBOLO_BENCH_GEONAMES
// The peer: libgeonames' search of the same letter, and the names of the
// first 20 towns it gives (no stations: it has none).
void BM_GeonamesLetter(benchmark::State& state)
{
    std::string query(1, char('a' + state.range(0)));
    for (auto _ : state) {
        guint length = 0;
        gint* indices = geonames_query_cities_sync(query.c_str(), GEONAMES_QUERY_DEFAULT, &length,
                                                   nullptr, nullptr);
        for (guint i = 0; i < length && i < 20; i++) {
            GeonamesCity* city = geonames_get_city(indices[i]);
            benchmark::DoNotOptimize(geonames_city_get_name(city));
            geonames_city_free(city);
        }
        g_free(indices);
    }
    state.SetLabel(query);
}
BENCHMARK(BM_GeonamesLetter)->DenseRange(0, 25)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

BENCHMARK_MAIN();
