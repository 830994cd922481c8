// SPDX-License-Identifier: GPL-3.0-or-later
// Loopback throughput of the HTTP library, each against a peer in the same
// run:
//   BM_HTTPIoRead100MiB   a 100 MiB body from nginx through HTTP_Io::Read
//                         with 64 KiB reads
//   BM_CurlRead100MiB     curl -o /dev/null of the same file from the same
//                         nginx, timed by curl itself
//   BM_ReadVersusCurl     both in turn; the counter "ratio" is HTTP_Io's
//                         throughput over curl's (the goal is >= 0.9)
//   BM_HTTPSReadVersusCurl
//                         the same over https, nginx holding a certificate
//                         of a throw-away CA that both clients trust
//                         (SSL_CERT_FILE, curl --cacert); "time_ratio" is
//                         HTTP_Io's time over curl's (the goal is <= 1.0)
//   BM_ServeUnderWrk      nimbolo-cli serve under wrk, 50 connections for 10
//                         seconds; counters requests_per_s and failures

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "http/HTTP_Io.h"
#include "http/tests/Peers.h"

extern char** environ;

namespace
{

constexpr size_t kBodySize = 100u << 20;
constexpr size_t kReadSize = 64u << 10;

// The file both servers serve: kBodySize bytes of a pattern that does not
// repeat within a TLS record.
std::string big_body()
{
    std::string body(kBodySize, '\0');
    for (size_t i = 0; i < body.size(); i++)
        body[i] = char(i * 31 + (i >> 12));
    return body;
}

// One nginx for all benchmarks, stopped when the program ends.
peers::Nginx* shared_nginx()
{
    static peers::Nginx server;
    static bool filled = [] {
        if (!server.Error().empty())
            return false;
        return server.Put("/big.bin", big_body());
    }();
    (void)filled;
    return &server;
}

// The same file over https, from an nginx of its own.
struct SecureServer {
    peers::ThrowawayCA ca;
    std::unique_ptr<peers::Nginx> nginx;
    std::string error;
};

SecureServer* shared_secure_nginx()
{
    static SecureServer* server = [] {
        auto* made = new SecureServer;
        if (!made->ca.Error().empty()) {
            made->error = made->ca.Error();
            return made;
        }
        peers::TLSFiles files = made->ca.Issue("localhost", "DNS:localhost,IP:127.0.0.1");
        made->nginx = std::make_unique<peers::Nginx>(&files);
        made->error = made->nginx->Error();
        setenv("SSL_CERT_FILE", made->ca.CertFile().c_str(), 1);
        if (made->error.empty() && !made->nginx->Put("/big.bin", big_body()))
            made->error = "cannot write the file";
        return made;
    }();
    return server;
}

// Seconds for one read of the whole body through HTTP_Io, or -1.
double time_http_io(const std::string& url)
{
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    auto start = std::chrono::steady_clock::now();
    HTTP_Io stream(url.c_str(), 0, false);
    size_t total = 0;
    for (;;) {
        ssize_t n = stream.Read(buffer.get(), kReadSize);
        if (n <= 0)
            break;
        total += size_t(n);
    }
    auto end = std::chrono::steady_clock::now();
    if (total != kBodySize)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

// Runs a program to its end with its output in `output`; the exit status.
int run(const std::vector<std::string>& argv, std::string* output)
{
    std::string log = std::string("/tmp/nimbolo-bench-") + std::to_string(getpid()) + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr)
        *output = peers::read_file(log);
    unlink(log.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// curl's own measure of the transfer, so that starting the process does not
// count against it.
double time_curl(const std::string& url)
{
    std::string curl = peers::find_program("curl");
    if (curl.empty())
        return -1;
    std::string output;
    std::vector<std::string> argv = {curl, "-sS", "-o", "/dev/null", "-w", "%{time_total}", url};
    if (url.rfind("https:", 0) == 0) {
        argv.push_back("--cacert");
        argv.push_back(shared_secure_nginx()->ca.CertFile());
    }
    if (run(argv, &output) != 0)
        return -1;
    return strtod(output.c_str(), nullptr);
}

bool ready(benchmark::State& state)
{
    if (!shared_nginx()->Error().empty()) {
        state.SkipWithError(shared_nginx()->Error().c_str());
        return false;
    }
    return true;
}

// One timed transfer of the big file per iteration.
void time_transfers(benchmark::State& state, double (*transfer)(const std::string&),
                    const char* failure)
{
    if (!ready(state))
        return;
    std::string url = shared_nginx()->Url("/big.bin");
    for (auto _ : state) {
        double seconds = transfer(url);
        if (seconds < 0) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}

void BM_HTTPIoRead100MiB(benchmark::State& state)
{
    time_transfers(state, time_http_io, "the body did not arrive whole");
}
BENCHMARK(BM_HTTPIoRead100MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CurlRead100MiB(benchmark::State& state)
{
    time_transfers(state, time_curl, "curl failed (is it installed?)");
}
BENCHMARK(BM_CurlRead100MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Both clients in turn on `url`, HTTP_Io's time as the iteration's; the
// throughputs as counters. Returns HTTP_Io's total time over curl's, or -1.
double read_versus_curl(benchmark::State& state, const std::string& url)
{
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        double a = time_http_io(url);
        double b = time_curl(url);
        if (a < 0 || b < 0) {
            state.SkipWithError("a transfer failed");
            return -1;
        }
        ours += a;
        theirs += b;
        state.SetIterationTime(a);
    }
    double mib = double(kBodySize) / (1 << 20) * double(state.iterations());
    state.counters["http_io_MiB_per_s"] = mib / ours;
    state.counters["curl_MiB_per_s"] = mib / theirs;
    return ours / theirs;
}

void BM_ReadVersusCurl(benchmark::State& state)
{
    if (!ready(state))
        return;
    double timeRatio = read_versus_curl(state, shared_nginx()->Url("/big.bin"));
    if (timeRatio > 0)
        state.counters["ratio"] = 1 / timeRatio;
}
BENCHMARK(BM_ReadVersusCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HTTPSReadVersusCurl(benchmark::State& state)
{
    SecureServer* server = shared_secure_nginx();
    if (!server->error.empty()) {
        state.SkipWithError(server->error.c_str());
        return;
    }
    double timeRatio = read_versus_curl(state, server->nginx->Url("/big.bin"));
    if (timeRatio > 0)
        state.counters["time_ratio"] = timeRatio;
}
BENCHMARK(BM_HTTPSReadVersusCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ServeUnderWrk(benchmark::State& state)
{
#ifndef NIMBOLO_CLI
    state.SkipWithError("built without nimbolo-cli");
#else
    std::string wrk = peers::find_program("wrk");
    if (wrk.empty()) {
        state.SkipWithError("wrk is not installed (tools/install-deps installs it)");
        return;
    }
    peers::TempDir root;
    mkdir((root.Path() + "/metar").c_str(), 0755);
    peers::write_file(root.Path() + "/page.html", std::string(2048, 'p'));
    peers::write_file(root.Path() + "/metar/KXYZ.txt",
                      "KXYZ 121651Z 19011KT 10SM FEW020 BKN250 28/17 A3002 RMK AO2\n");
    peers::Process server;
    uint16 port = peers::free_port();
    server.Start({NIMBOLO_CLI, "serve", "--port", std::to_string(port), "--root", root.Path()},
                 root.Path() + "/serve.out");
    if (!server.WaitForPort(port)) {
        state.SkipWithError("nimbolo-cli serve did not start");
        return;
    }
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    for (auto _ : state) {
        for (const char* path : {"/page.html", "/cgi-bin/mgetmetar.pl?cccc=KXYZ"}) {
            std::string output;
            run({wrk, "-t", "4", "-c", "50", "-d", "10s", base + path}, &output);
            std::smatch match;
            double rate = 0;
            if (std::regex_search(output, match, std::regex("Requests/sec:\\s+([0-9.]+)")))
                rate = std::stod(match[1]);
            long failures = 0;
            if (std::regex_search(output, match, std::regex("Non-2xx or 3xx responses: (\\d+)")))
                failures += std::stol(match[1]);
            if (std::regex_search(output, match,
                                  std::regex("Socket errors: connect (\\d+), read (\\d+), write "
                                             "(\\d+), timeout (\\d+)")))
                failures += std::stol(match[1]) + std::stol(match[2]) + std::stol(match[3]) +
                            std::stol(match[4]);
            std::string name =
                std::string(path).find("metar") != std::string::npos ? "metar" : "file";
            state.counters[name + "_requests_per_s"] = rate;
            state.counters[name + "_failures"] = double(failures);
        }
    }
    state.counters["server_alive"] = server.Running() ? 1 : 0;
#endif
}
BENCHMARK(BM_ServeUnderWrk)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
