// The API served over real HTTP on 127.0.0.1 by a server in this process, on a free port,
// and a client of it; the client's address comes in the X-Test-Client header, which the
// server believes from 127.0.0.1, so that each test speaks from addresses of its own.
#pragma once

#include "HttpServer.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace zvtest {

// Unix time in milliseconds as the test sets it.
class SetClock : public zvserver::WallClock {
public:
    std::int64_t nowMs() const override { return now; }
    std::atomic<std::int64_t> now{1800000000000LL};
};

// The test's scratch folder, clock, store, verifier and service, served.
class ServedApi {
protected:
    // Serves the service made from the store and verifier set.
    void serve(const std::string& webDir = "", zvserver::HttpLimits limits = {}) {
        service = std::make_unique<zvserver::Service>(*store, *verifier, clock, options);
        server = std::make_unique<zvserver::HttpServer>(*service, webDir,
                                                        zvserver::ClientAddress{"X-Test-Client", {"127.0.0.1"}}, limits);
        ASSERT_TRUE(server->bind("127.0.0.1", 0));
        running = std::thread([this] { server->run(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        for (int i = 0; i < 100 && !client->Get("/api/health"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Before the service goes: the requests in hand are answered, then the server stops.
    void stopServing() {
        if (server)
            server->stop();
        if (running.joinable())
            running.join();
    }
    httplib::Headers from(const std::string& address = "192.0.2.1") { return {{"X-Test-Client", address}}; }
    static std::string error(const httplib::Result& res) { return nlohmann::json::parse(res->body).at("error"); }

    // The service's: it ranks games played with no live game too, as the tests of the check
    // itself send them; a test of the table as served by default sets rankOfflineGames false.
    zvserver::ServiceOptions options = [] {
        zvserver::ServiceOptions trusted;
        trusted.rankOfflineGames = true;
        return trusted;
    }();
    ScratchFolder folder;
    SetClock clock;
    std::unique_ptr<zvserver::Store> store;
    std::unique_ptr<zvserver::Verifier> verifier;
    std::unique_ptr<zvserver::Service> service;
    std::unique_ptr<zvserver::HttpServer> server;
    std::thread running;
    std::unique_ptr<httplib::Client> client;
};

}  // namespace zvtest
