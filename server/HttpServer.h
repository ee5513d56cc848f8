// The HTTP layer: the API routes over a Service, the page's files, and the limits that keep
// slow or numerous clients from tying the server up.
#pragma once

#include "Service.h"

#include <memory>
#include <string>

namespace zvserver {

struct HttpLimits {
    int headerMs = 10000;           // a request's line and headers must arrive within this
    int bodyMs = 30000;             // and its body within this after them
    std::size_t workers = 64;       // connections served at once (keep-alive holds one)
    std::size_t connections = 512;  // connections served or waiting; more get a 503 and are closed
};

class HttpServer {
public:
    // webDir: the page's folder, served at /; empty or missing serves the API alone.
    // clientHeader: a header set by a trusted reverse proxy that names the client's address
    // (empty: the connection's own address is the client's).
    HttpServer(Service& service, const std::string& webDir, const std::string& clientHeader,
               HttpLimits limits = {});
    ~HttpServer();

    // Binds the listening socket; false when the address cannot be had. Port 0 picks a free one.
    bool bind(const std::string& host, int port);
    int port() const;
    // Serves until stop(); then finishes the requests in hand and returns.
    void run();
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace zvserver
