// The HTTP layer: the API routes over a Service, the page's files, and the limits that keep
// slow or numerous clients from tying the server up. One event loop on a thread or two holds
// every connection; an idle or slow client costs a socket and a few hundred bytes, no thread.
// The Service's calls, which wait on the database or on the replay check, run on two small
// thread pools beside the loop, and their answers are written by the loop when they come.
#pragma once

#include "Service.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zvserver {

struct HttpLimits {
    int headerMs = 10000;                  // a request's line and headers must arrive within this
    int idleMs = 30000;                    // a kept-alive connection with no new request is closed after this
    int bodyGraceMs = 10000;               // a body may take this long, and then must have come at
    std::size_t bodyBytesPerSecond = 4096; // no less than this rate since its header ended
    std::size_t connections = 20000;       // open connections in total; more get a 503 and are closed
    std::size_t perAddress = 256;          // open connections from one client address, likewise
    std::size_t checkThreads = 32;         // threads handing submissions to the replay check
    std::size_t readThreads = 4;           // threads answering the other requests (the database)
    std::size_t loopThreads = 1;           // threads running the event loop
};

// Who the client is: the connection's address, or the address in `header` when the connection
// comes from one of `trustedProxies` (addresses, e.g. "127.0.0.1", "::1"). A header from any
// other peer is ignored; from a trusted one, a value that is not an address is refused with 400.
struct ClientAddress {
    std::string header = "X-Real-IP";
    std::vector<std::string> trustedProxies;
};

// The addresses of a comma-separated list into `out`; false, with the bad entry in `bad`, when
// one is not an IPv4 or IPv6 address.
bool parseAddressList(const std::string& text, std::vector<std::string>& out, std::string& bad);

class HttpServer {
public:
    // webDir: the page's folder, served at /; empty or missing serves the API alone.
    // Throws std::invalid_argument for a trusted proxy that is not an address.
    HttpServer(Service& service, const std::string& webDir, const ClientAddress& client = {},
               HttpLimits limits = {});
    ~HttpServer();

    // Binds and listens; false, with a sentence in error(), when the address cannot be had.
    // Port 0 picks a free one. A port another process listens on is never shared.
    bool bind(const std::string& host, int port);
    int port() const;
    // The metrics in Prometheus's text format at /metrics on an address of their own.
    bool bindMetrics(const std::string& host, int port);
    int metricsPort() const;
    const std::string& error() const;
    // Serves until stop(); then finishes the requests in hand and returns.
    void run();
    // From any thread, any number of times, before or during run().
    void stop();

    class Impl;  // the loop and its connections, in HttpServer.cpp

private:
    std::unique_ptr<Impl> impl_;
};

// Raises this process's limit of open files to its hard limit (a connection is one); returns
// the limit now in force.
std::size_t raiseOpenFileLimit();

}  // namespace zvserver
