// SPDX-License-Identifier: GPL-3.0-or-later
// The outlook stage's reading of an answer:
//   Outlook/Parse7Days   parse_outlook over a 7-day answer of the forecast
//                        service in the default request's shape (current,
//                        168 hours of 8 variables, 7 days of 8), as the
//                        sample service serves it; the goal is under 1 ms.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "weather/WOutlook.h"

namespace
{

void Parse7Days(benchmark::State& state)
{
    std::ifstream in(std::string(NIMBOLO_SAMPLE_SERVICE) + "/v1/forecast/KSEA.json");
    std::ostringstream text;
    text << in.rdbuf();
    std::string answer = text.str();
    size_t hours = 0;
    for (auto _ : state) {
        WOutlook outlook;
        if (parse_outlook(answer.data(), answer.size(), &outlook) != WOutlookParse::Read) {
            state.SkipWithError("the answer did not parse");
            break;
        }
        hours = outlook.hours.size();
        benchmark::DoNotOptimize(outlook);
    }
    state.counters["hours"] = double(hours);
    state.counters["bytes"] = double(answer.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answer.size()));
}
BENCHMARK(Parse7Days)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
