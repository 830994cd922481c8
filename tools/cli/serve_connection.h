// SPDX-License-Identifier: GPL-3.0-or-later
// One connection of nimbolo-cli serve, driven by the server's event loop
// (serve_loop.h): it reads request heads into a buffer of its own, parses
// them with the HTTP library's message classes and answers them from the
// served folder, until the peer closes, asks to close, misbehaves, takes
// too long, or the server stops. Its socket is non-blocking: every call
// does what can be done now and says what the connection waits for next.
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
//   alerts/active/<ZONE>.json  answered at /alerts/active?zone=ZONE with its
//                              times moved to the present
//
// A plain file is answered without allocating: the head is written into
// the connection's buffer, the file goes out by sendfile. A connection
// object is reused for one socket after another (Open after Close).
// Everything runs on the loop's thread.
#pragma once

#include <ctime>

#include "http/HTTPMessage.h"
#include "kernel/OS.h"
#include "serve_reply.h"

// A request head must have arrived this long after the connection began to
// wait for it (also between the requests of a kept-alive connection), so
// that a peer sending a byte now and then holds a connection only so long.
inline constexpr bigtime_t kHeadArrivalLimit = 10000000;
// An answer that makes no progress for this long ends its connection.
inline constexpr bigtime_t kSendTimeout = 15000000;
// A closing connection reads what the peer still sends for this long after
// its last bytes.
inline constexpr bigtime_t kLingerTimeout = 1000000;

// The time limits of a connection (tests shorten them).
struct ServeLimits {
    bigtime_t headArrival = kHeadArrivalLimit;
    bigtime_t send = kSendTimeout;
    bigtime_t linger = kLingerTimeout;
};

// What the connections of one server share.
struct ServeContext {
    const ServeConfig* config = nullptr;
    ServeLimits limits;
    bool stopping = false;
    bigtime_t now = 0;  // system_time() of the events being handled
    char date[64] = {}; // the Date header's value for now
    time_t dateSecond = -1;

    // Renews now and, once a second, the date.
    void Tick();
};

class ServeConnection
{
public:
    // Where a connection stands, for the server to choose which to close
    // when it runs out of room: kept-alive ones waiting for nothing and
    // closing (lingering) ones first, then the one that has waited longest
    // for its head; never one being answered.
    enum class Phase { Head, Idle, Answering, Lingering, Closed };
    enum class Wait { Input, Output };

    ServeConnection() = default;
    ServeConnection(const ServeConnection&) = delete;
    ServeConnection& operator=(const ServeConnection&) = delete;
    ~ServeConnection() { Close(); }

    // Takes over an accepted, non-blocking socket.
    void Open(int socket, const ServeContext& context);
    // Closes the socket; the phase becomes Closed.
    void Close();

    // The socket is readable, or writable; or the deadline has passed.
    void OnInput(ServeContext& context);
    void OnOutput(ServeContext& context);
    void OnDeadline(ServeContext& context);

    int Socket() const { return fSocket; }
    Phase GetPhase() const { return fPhase; }
    // When the phase began (system_time()).
    bigtime_t Since() const { return fSince; }
    // When the connection gives up what it waits for.
    bigtime_t Deadline() const { return fDeadline; }
    Wait Waiting() const { return fWait; }

    // Answers a socket the server has no room for with 503 (and
    // Retry-After) and closes it.
    static void Refuse(int socket, const ServeContext& context);
    // Closes a connection to make room for another: one waiting for its
    // head is refused as a new one would be; an idle or lingering one,
    // whose answers have gone out, just closes.
    void Shed(const ServeContext& context);
    // Whether the peer has sent bytes not yet read (a next request on an
    // idle connection).
    bool HasUnreadInput() const;

    // The loop's bookkeeping: the deadline list this connection is on (its
    // links and the list) and its place among the open connections.
    ServeConnection* previous = nullptr;
    ServeConnection* next = nullptr;
    int list = -1;
    int slot = -1;

private:
    // Parses and answers the buffered heads while the connection waits for
    // one.
    void HandleHeads(ServeContext& context);
    // Whether the buffered bytes are worth another parse of the head.
    bool WorthParsing() const;
    void Answer(ServeContext& context);
    void Refusal(ServeContext& context, HeadError error, bool tooLarge);
    // Writes the head and body of the reply, as far as the socket takes them.
    void Send(ServeContext& context);
    void EndAnswer(ServeContext& context);
    void StartLinger(ServeContext& context);
    void Drain(ServeContext& context);
    void WaitForHead(const ServeContext& context);

    int fSocket = -1;
    Phase fPhase = Phase::Closed;
    Wait fWait = Wait::Input;
    bigtime_t fSince = 0;
    bigtime_t fDeadline = 0;

    // The head being received (and what follows it): at most this much.
    char fInput[16 * 1024];
    size_t fInputEnd = 0;
    size_t fConsumed = 0; // bytes of the head being answered
    size_t fTried = 0;    // bytes buffered when a parse last found the head unfinished
    bool fEnded = false;  // the peer has closed its side (or failed)
    HTTPRequest fRequest;

    Reply fReply;
    char fHead[1024];
    size_t fHeadLength = 0;
    size_t fHeadSent = 0;
    size_t fPageSent = 0;
    int64 fBodyLeft = 0;
    bool fSimple = false; // a request of the oldest form: the body alone
    size_t fDrained = 0;
};
