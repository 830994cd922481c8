// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the weather decoders:
//   ParseMetar/RealReports     reports per second on one core, over the 614
//                              real reports of weather/tests/data
//   ParseIwin/Page             MB/s extracting the last product of a 1 MiB
//                              forecast page of many products
//   ParseIwin/OneProduct       MB/s extracting and cleaning a 1 MiB product
//   ParseIwin/DenseProduct     the same with a replacement every few bytes
//   GroupMatch/...             the hand-written matchers (what the decoders
//                              run) against regexec on the patterns that
//                              define them, over every group of the corpus
//
// parse_metar writes each unknown group to stdout, as the applet does when
// asked to (--verbose), the most it does; the run sends stdout to /dev/null
// (so that cost is counted, the terminal's is not) and prints the results
// on stderr.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "settings/WPrefs.h"
#include "weather/GroupShapes.h"
#include "weather/UnknownGroup.h"
#include "weather/WPattern.h"
#include "weather/WWeather.h"

namespace
{

std::vector<std::string> load_reports()
{
    std::vector<std::string> reports;
    std::ifstream in(NIMBOLO_WEATHER_TEST_DATA "/metar-reports.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 5)
            reports.push_back(line);
    }
    return reports;
}

void ParseMetar_RealReports(benchmark::State& state)
{
    std::vector<std::string> reports = load_reports();
    if (reports.empty()) {
        state.SkipWithError("no reports in " NIMBOLO_WEATHER_TEST_DATA);
        return;
    }
    // Each report as the service sends it: after a line feed, ended by a
    // blank line.
    std::vector<std::string> replies;
    std::vector<std::string> stations;
    for (const std::string& r : reports) {
        replies.push_back("\n" + r + "\n\n");
        stations.push_back(r.substr(0, 4));
    }
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather(&prefs, nullptr);
    std::vector<char> buffer(4097);
    for (auto _ : state) {
        for (size_t i = 0; i < replies.size(); i++) {
            memcpy(buffer.data(), replies[i].c_str(), replies[i].size() + 1);
            parse_metar(&weather, stations[i].c_str(), buffer.data());
        }
        benchmark::DoNotOptimize(weather.temp);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * replies.size()));
    state.counters["reports"] = static_cast<double>(replies.size());
}
BENCHMARK(ParseMetar_RealReports);

// A forecast page like the service's zone pages: a header, then products
// of about 1.5 KB each, every one headed by its zone line.
std::string product(int zone)
{
    char line[64];
    snprintf(line, sizeof(line), "AKZ%03d>%03d-221200-\r\n", zone, zone + 1);
    std::string p = line;
    p += "ZONE NAME ONE-ZONE NAME TWO-\r\nINCLUDING THE CITIES OF...SOMEWHERE\r\n"
         "400 AM AKST SAT JAN 22 2000\r\n\r\n";
    for (int period = 0; period < 6; period++) {
        p += ".TONIGHT...CLOUDY WITH A CHANCE OF SNOW SHOWERS. LOWS 10 TO 20. WEST\r\n"
             "WIND 15 TO 25 MPH. GUSTS TO 40 MPH NEAR THE COAST.  CHANCE OF SNOW\r\n"
             "60 PERCENT.\r\n";
    }
    p += "\r\n$$\r\n\r\n";
    return p;
}

std::string forecast_page(size_t size, int* lastZone)
{
    std::string page = "<HTML>\r\n<BODY>\r\n<PRE>\r\nFPUS57 PAFC 221200\r\nZFPAFC\r\n\r\n";
    int zone = 0;
    while (page.size() < size - 2048) {
        page += product(zone);
        zone = (zone + 2) % 998;
    }
    *lastZone = zone;
    page += product(zone);
    page += "</PRE>\r\n</BODY>\r\n</HTML>\r\n";
    while (page.size() < size)
        page += ' ';
    page.resize(size);
    return page;
}

void run_iwin(benchmark::State& state, const std::string& page, const char* zone)
{
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather weather(&prefs, nullptr);
    std::string copy = page;
    for (auto _ : state) {
        parse_iwin(&weather, zone, copy.data());
        benchmark::DoNotOptimize(weather.fore.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    if (strcmp(weather.GetForeStr(), kForecastNotAvailable) == 0)
        state.SkipWithError("the zone was not found");
}

void ParseIwin_Page(benchmark::State& state)
{
    int last = 0;
    std::string page = forecast_page(1u << 20, &last);
    char zone[8];
    snprintf(zone, sizeof(zone), "AKZ%03d", last + 1);
    run_iwin(state, page, zone);
}
BENCHMARK(ParseIwin_Page);

// One product of 1 MiB of forecast periods: the cleaning dominates.
void ParseIwin_OneProduct(benchmark::State& state)
{
    std::string page = "AKZ020-221200-\r\nADAK-\r\n\r\n";
    while (page.size() < (1u << 20) - 8) {
        page += ".TONIGHT...CLOUDY WITH A CHANCE OF SNOW SHOWERS. LOWS 10 TO 20. WEST\r\n"
                "WIND 15 TO 25 MPH. GUSTS TO 40 MPH NEAR THE COAST.  CHANCE OF SNOW\r\n"
                "60 PERCENT.\r\n\r\n";
    }
    page += "\r\n\r\n$$";
    run_iwin(state, page, "AKZ020");
}
BENCHMARK(ParseIwin_OneProduct);

// The same with a replacement every few characters, the worst case.
void ParseIwin_DenseProduct(benchmark::State& state)
{
    std::string page = "AKZ020-221200-\r\nADAK-\r\n\r\n";
    while (page.size() < (1u << 20) - 8)
        page += ".TONIGHT...CLOUDY. LOWS 20  - WEST WIND.\r\n..SATURDAY...SNOW\r\n\r\n";
    page += "\r\n\r\n$$";
    run_iwin(state, page, "AKZ020");
}
BENCHMARK(ParseIwin_DenseProduct);

std::vector<std::string> corpus_groups()
{
    std::vector<std::string> groups;
    std::ifstream in(NIMBOLO_WEATHER_TEST_DATA "/metar-reports.txt");
    std::string word;
    while (in >> word)
        groups.push_back(word);
    return groups;
}

// Which languages each group belongs to: group_kinds, as the decoders ask
// it, against regexec on the seven patterns in the decoders' order.
void GroupMatch_Matchers(benchmark::State& state)
{
    std::vector<std::string> groups = corpus_groups();
    for (auto _ : state) {
        int taken = 0;
        for (const std::string& g : groups)
            taken += group_kinds(g.c_str()) != 0;
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * groups.size()));
}
BENCHMARK(GroupMatch_Matchers);

void GroupMatch_Regexec(benchmark::State& state)
{
    std::vector<std::unique_ptr<WPattern>> patterns;
    for (const WGroupLanguage& language : kGroupLanguages)
        patterns.push_back(std::make_unique<WPattern>(language.pattern));
    std::vector<std::string> groups = corpus_groups();
    for (auto _ : state) {
        int taken = 0;
        for (const std::string& g : groups) {
            for (const std::unique_ptr<WPattern>& p : patterns) {
                if (p->Matches(g.c_str())) {
                    taken++;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * groups.size()));
}
BENCHMARK(GroupMatch_Regexec);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    set_unknown_group_output(UnknownGroupOutput::Listed);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
