// SPDX-License-Identifier: GPL-3.0-or-later
// The alerts stage's reading of a reply:
//   Alerts/Parse1MiB   parse_alerts over a 1 MiB reply of the alert service
//                      (60 alerts with long descriptions, as a busy zone's),
//                      the copy of the reply into the buffer included, as
//                      the update thread has it; the goal is under 5 ms.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "weather/WAlerts.h"
#include "weather/tests/AlertPayloads.h"

namespace
{

std::string megabyte_reply()
{
    using alerttest::Feature;
    std::vector<Feature> features;
    for (int i = 0; i < 60; i++)
        features.emplace_back("urn:oid:2.49.0.1.840.0." + std::to_string(i),
                              i % 3 == 0 ? "Winter Storm Warning" : "Wind Advisory",
                              i % 3 == 0 ? "Severe" : "Minor", "Actual",
                              i % 7 == 0 ? "Update" : "Alert", -1.0 + i * 0.1);
    std::string json = alerttest::collection(features);
    // Long descriptions, as the real products have, up to 1 MiB in all.
    std::string filler = "* WHAT...Heavy snow. Total snow accumulations of 8 to 14 inches. ";
    std::string description;
    while (description.size() < ((1 << 20) - json.size()) / 60)
        description += filler;
    description.resize(((1 << 20) - json.size()) / 60);
    std::string marker = "\"description\": \"";
    std::string out;
    size_t at = 0;
    for (size_t found; (found = json.find(marker, at)) != std::string::npos;
         at = found + marker.size()) {
        out += json.substr(at, found + marker.size() - at);
        out += description;
    }
    out += json.substr(at);
    return out;
}

void Parse1MiB(benchmark::State& state)
{
    std::string reply = megabyte_reply();
    std::vector<char> buffer(reply.size() + 1);
    size_t shown = 0;
    for (auto _ : state) {
        memcpy(buffer.data(), reply.data(), reply.size());
        std::vector<WAlert> alerts;
        if (parse_alerts(buffer.data(), reply.size(), time(nullptr), &alerts) !=
            WAlertsParse::Read) {
            state.SkipWithError("the reply did not parse");
            break;
        }
        shown = alerts.size();
        benchmark::DoNotOptimize(alerts.data());
    }
    state.counters["alerts"] = double(shown);
    state.counters["bytes"] = double(reply.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(Parse1MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
