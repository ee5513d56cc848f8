#include "HttpServer.h"

#include "Rules.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace zvserver {
namespace {

using Clock = std::chrono::steady_clock;

// Drops client connections whose request does not arrive in time, and those past the cap.
// httplib's own read timeout restarts with every byte, so a client sending one byte every
// few seconds would otherwise hold a worker for as long as it liked; and httplib hands no
// accepted socket to its user, so the watchdog finds the server's connections itself: the
// process's sockets whose local port is the listening one. A connection is known by its
// peer's address and port, which the handlers see too.
class Watchdog {
public:
    Watchdog(int headerMs, std::size_t cap) : headerMs_(headerMs), cap_(cap) {}
    ~Watchdog() { stop(); }

    void start(int port) {
        port_ = port;
        thread_ = std::thread([this] { watch(); });
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    // A new deadline for the peer's connection, ms from now; a negative ms means none.
    void setDeadline(const std::string& peer, int ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_[peer] = ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
    }

private:
    struct Found {
        int descriptor;
        std::string peer;
    };

    // The process's connected TCP sockets on the listening port.
    std::vector<Found> findConnections() const {
        std::vector<Found> found;
        DIR* folder = opendir("/proc/self/fd");
        if (!folder)
            return found;
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            int descriptor = std::atoi(entry->d_name);
            if (descriptor == dirfd(folder))
                continue;
            sockaddr_storage local{}, remote{};
            socklen_t localSize = sizeof local, remoteSize = sizeof remote;
            if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localSize) != 0)
                continue;
            if (local.ss_family != AF_INET && local.ss_family != AF_INET6)
                continue;
            int localPort = ntohs(local.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(local).sin_port
                                                             : reinterpret_cast<sockaddr_in6&>(local).sin6_port);
            if (localPort != port_ ||
                getpeername(descriptor, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
                continue;
            char host[NI_MAXHOST], service[NI_MAXSERV];
            if (getnameinfo(reinterpret_cast<sockaddr*>(&remote), remoteSize, host, sizeof host, service,
                            sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
                continue;
            found.push_back({descriptor, std::string(host) + " " + service});
        }
        closedir(folder);
        return found;
    }

    // Ends one connection: a duplicate descriptor keeps the socket itself from being
    // closed and its number reused by another connection meanwhile.
    static void drop(int descriptor, bool tellBusy) {
        int own = dup(descriptor);
        if (own < 0)
            return;
        if (tellBusy) {
            static const char busy[] =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 60\r\n"
                "Connection: close\r\n\r\n{\"error\": \"The server has too many connections; try again.\"}";
            (void)!send(own, busy, sizeof busy - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        shutdown(own, SHUT_RDWR);
        close(own);
    }

    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            lock.unlock();
            std::vector<Found> found = findConnections();
            lock.lock();
            auto now = Clock::now();
            // Connections already known first, so that the cap turns away the newest.
            std::map<std::string, Clock::time_point> alive;
            std::vector<const Found*> fresh;
            for (const Found& f : found) {
                auto known = connections_.find(f.peer);
                if (known == connections_.end())
                    fresh.push_back(&f);
                else if (known->second <= now)
                    drop(f.descriptor, false);
                else
                    alive[f.peer] = known->second;
            }
            for (const Found* f : fresh) {
                if (alive.size() >= cap_)
                    drop(f->descriptor, true);
                else
                    alive[f->peer] = now + std::chrono::milliseconds(headerMs_);
            }
            connections_ = std::move(alive);
        }
    }

    int headerMs_;
    std::size_t cap_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Clock::time_point> connections_;
    bool stopping_ = false;
    std::thread thread_;
};

// Sentences for the statuses httplib answers by itself, before any handler.
std::string sentenceFor(int status) {
    switch (status) {
    case 400: return "The request is not one this server understands.";
    case 404: return "There is nothing at this address.";
    case 405: return "This address does not take that method.";
    case 413: return kReplayTooLarge;
    default: return "The server could not answer this request.";
    }
}

// Tells the page, as the server serves it, that a table exists here: a static host's copy
// lacks the tag and so the page makes no request to a table that is not there.
const char* const kTableTag = "<meta name=\"zolga-virade-table\" content=\"/api/\">";

}  // namespace

class HttpServer::Impl {
public:
    Impl(Service& service, const std::string& webDir, const std::string& clientHeader, HttpLimits limits)
        : service_(service), clientHeader_(clientHeader), limits_(limits), watchdog_(limits.headerMs, limits.connections) {
        server_.new_task_queue = [limits] { return new httplib::ThreadPool(limits.workers); };
        server_.set_read_timeout(std::chrono::milliseconds(limits.headerMs));
        server_.set_write_timeout(std::chrono::seconds(10));
        // httplib writes a response in pieces; Nagle's algorithm would hold the last one back
        // for the client's delayed acknowledgement, some 40 ms a request on keep-alive.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_timeout(5);
        server_.set_keep_alive_max_count(1000);
        server_.set_payload_max_length(kMaxBody);
        // The listening socket passes through here on its way to bind(); widenBacklog() needs it.
        server_.set_socket_options([this](socket_t sock) {
            httplib::default_socket_options(sock);
            listening_ = sock;
        });
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            watchdog_.setDeadline(peer(req), limits_.bodyMs);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            watchdog_.setDeadline(peer(req), limits_.headerMs);
        });
        server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // An address past httplib's length limit carries a name far too long: a bad request.
            if (res.status == 414)
                res.status = 400;
            if (res.status == 400 && res.body.empty())
                send(res, errorAnswer(400, "The request is not one this server understands, or its address is too long."));
            else if (res.body.empty())
                send(res, errorAnswer(res.status, sentenceFor(res.status)));
        });
        server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            send(res, errorAnswer(500, "The server failed on this request."));
        });
        routes();
        if (!webDir.empty() && std::filesystem::is_directory(webDir)) {
            server_.set_mount_point("/", webDir);
            server_.set_file_request_handler([](const httplib::Request& req, httplib::Response& res) {
                if (req.path == "/" || req.path == "/index.html")
                    addTableTag(res.body);
            });
        }
    }

    httplib::Server& server() { return server_; }

    // httplib listens with a backlog of 5: a burst of new connections (clients reconnecting
    // together after their keep-alive ends) overflows it, and the kernel then drops the
    // handshake, which the client retries a second later. Listening again on a bound socket
    // sets a new backlog; the connection cap bounds it, as the watchdog bounds the accepted.
    bool widenBacklog() { return listening_ >= 0 && ::listen(listening_, static_cast<int>(limits_.connections)) == 0; }
    Watchdog& watchdog() { return watchdog_; }

private:
    static constexpr std::size_t kMaxBody = kMaxReplayBytes;

    static void send(httplib::Response& res, const Answer& answer) {
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType.c_str());
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (!answer.fileName.empty())
            res.set_header("Content-Disposition", "attachment; filename=\"" + answer.fileName + "\"");
    }

    static void addTableTag(std::string& page) {
        std::size_t head = page.find("<head>");
        if (head != std::string::npos)
            page.insert(head + 6, kTableTag);
    }

    static std::optional<std::string> parameter(const httplib::Request& req, const char* name) {
        if (!req.has_param(name))
            return std::nullopt;
        return req.get_param_value(name);
    }

    static std::string peer(const httplib::Request& req) {
        return req.remote_addr + " " + std::to_string(req.remote_port);
    }

    std::string client(const httplib::Request& req) const {
        if (!clientHeader_.empty() && req.has_header(clientHeader_.c_str()))
            return req.get_header_value(clientHeader_.c_str());
        return req.remote_addr;
    }

    // Handlers run with no deadline of their own: a verification is bounded by its limits.
    template <class Work>
    httplib::Server::Handler handler(Work work) {
        return [this, work](const httplib::Request& req, httplib::Response& res) {
            watchdog_.setDeadline(peer(req), -1);
            send(res, work(req));
        };
    }

    void routes() {
        server_.Post("/api/games", handler([this](const httplib::Request& req) { return service_.newGame(client(req)); }));
        server_.Post("/api/scores", handler([this](const httplib::Request& req) {
                         return service_.submit(client(req), parameter(req, "name"), req.body);
                     }));
        server_.Get("/api/scores", handler([this](const httplib::Request& req) {
                        return service_.table(parameter(req, "limit"), parameter(req, "offset"));
                    }));
        server_.Get(R"(/api/replays/([^/]+))",
                    handler([this](const httplib::Request& req) { return service_.replay(req.matches[1]); }));
        server_.Get("/api/health", handler([this](const httplib::Request&) { return service_.health(); }));
        server_.Get("/api/", handler([this](const httplib::Request&) { return service_.about(); }));
    }

    Service& service_;
    std::string clientHeader_;
    HttpLimits limits_;
    Watchdog watchdog_;
    socket_t listening_ = -1;
    httplib::Server server_;
};

HttpServer::HttpServer(Service& service, const std::string& webDir, const std::string& clientHeader,
                       HttpLimits limits)
    : impl_(std::make_unique<Impl>(service, webDir, clientHeader, limits)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const std::string& host, int port) {
    if (port == 0) {
        port_ = impl_->server().bind_to_any_port(host);
        return port_ > 0 && impl_->widenBacklog();
    }
    port_ = port;
    return impl_->server().bind_to_port(host, port) && impl_->widenBacklog();
}

int HttpServer::port() const { return port_; }

void HttpServer::run() {
    impl_->watchdog().start(port_);
    impl_->server().listen_after_bind();
    impl_->watchdog().stop();
}

void HttpServer::stop() { impl_->server().stop(); }

}  // namespace zvserver
