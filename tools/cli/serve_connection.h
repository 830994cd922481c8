// One connection of nimbolo-cli serve: reads requests with the HTTP
// library's message classes and answers them from the served folder, until
// the peer closes, asks to close, misbehaves or the server stops.
//
// The folder holds plain files, served for GET and HEAD with Range support,
// and the sample weather services:
//   metar/<CODE>.txt           the report of station CODE, answered at
//                              /cgi-bin/mgetmetar.pl?cccc=CODE as a reply page
//   iwin/<STATE>/zone.html     forecast pages, answered at the same paths
//   iwin/<STATE>/state.html
//   data/observations/metar/stations/<CODE>.TXT
//                              the NWS file server's layout: served as they
//                              are, but dated a few minutes before the request
//   data/forecasts/zone/<st>/<zone>.txt
#pragma once

#include <atomic>
#include <string>

#include "http/Socket_IO.h"
#include "kernel/OS.h"

struct ServeConfig {
    std::string root; // an absolute path without symbolic links or trailing '/'
    int rootFd = -1;  // root opened as a directory, for lookups beneath it
};

// A request head must have arrived this long after the connection began to
// wait for it (also between the requests of a kept-alive connection), so
// that a peer sending a byte now and then holds a connection only so long.
inline constexpr bigtime_t kHeadArrivalLimit = 10000000;

// Where a connection stands, for the server to choose which to close when
// it runs out of room: kept-alive ones waiting for nothing first, then the
// one that has waited longest for its head; never one being answered.
struct ConnectionPhase {
    enum Phase : int32 { Head, Answering, Idle };
    std::atomic<int32> phase{Head};
    std::atomic<bigtime_t> since{0}; // system_time() of the phase's start

    void Set(Phase value);
};

// Answers requests on the connection; returns when it is done with it. The
// caller owns the connection and closes it afterwards; `phase` is kept up
// to date for it.
void serve_connection(TCP_IO* connection, const ServeConfig& config,
                      const std::atomic<bool>& stopping, ConnectionPhase* phase);

// Answers a connection the server has no room for with 503 and gives up.
void refuse_connection(TCP_IO* connection);
