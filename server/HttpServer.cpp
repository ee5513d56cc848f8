#include "HttpServer.h"

#include "LiveGames.h"
#include "Metrics.h"
#include "PagePolicy.h"
#include "Rules.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <curl/curl.h>

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zvserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// One place for the body's limit: a submission is a replay and nothing else.
constexpr std::size_t kMaxBody = kMaxReplayBytes;
// The request line and headers: a name in the address is 16 characters, so 8 KB is ample.
constexpr std::size_t kMaxHeader = 8 * 1024;

// The address as written, with an IPv4 address inside IPv6 (::ffff:a.b.c.d) as IPv4.
std::optional<asio::ip::address> addressOf(const std::string& text) {
    boost::system::error_code error;
    asio::ip::address address = asio::ip::make_address(text, error);
    if (error)
        return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::address(asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()));
    return address;
}

std::string trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Percent-decoding; in a query '+' is a space as forms write it, in a path it stays.
std::string percentDecode(std::string text, bool query) {
    if (query)
        for (char& c : text)
            if (c == '+')
                c = ' ';
    int length = 0;
    char* decoded = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (!decoded)
        return "";
    std::string out(decoded, static_cast<std::size_t>(length));
    curl_free(decoded);
    return out;
}

// The first value of each name in a query (after the '?').
std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> values;
    std::istringstream parts(query);
    std::string part;
    while (std::getline(parts, part, '&')) {
        if (part.empty())
            continue;
        std::size_t equals = part.find('=');
        std::string name = percentDecode(part.substr(0, equals), true);
        values.emplace(name, equals == std::string::npos ? "" : percentDecode(part.substr(equals + 1), true));
    }
    return values;
}

const char* contentTypeOf(const std::filesystem::path& file) {
    static const std::map<std::string, const char*> types = {
        {".html", "text/html"},       {".htm", "text/html"},         {".css", "text/css"},
        {".js", "text/javascript"},   {".mjs", "text/javascript"},   {".json", "application/json"},
        {".wasm", "application/wasm"}, {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},        {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},
        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".webp", "image/webp"},      {".txt", "text/plain"},        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},        {".mp3", "audio/mpeg"},        {".woff2", "font/woff2"},
    };
    auto found = types.find(file.extension().string());
    return found == types.end() ? "application/octet-stream" : found->second;
}

// Tells the page, as the server serves it, that a table exists here: a static host's copy
// lacks the tag and so the page makes no request to a table that is not there.
const char* const kTableTag = "<meta name=\"zolga-virade-table\" content=\"/api/\">";

void addTableTag(std::string& page) {
    std::size_t head = page.find("<head>");
    if (head != std::string::npos)
        page.insert(head + 6, kTableTag);
}

// Every answer's protection: no guessing of types, no framing, no address passed on.
template <class Response>
void protect(Response& res, const std::string& policy) {
    res.set("X-Content-Type-Options", "nosniff");
    res.set("X-Frame-Options", "DENY");
    res.set("Referrer-Policy", "no-referrer");
    res.set("Content-Security-Policy", policy);
}

// A 503 written straight to a connection turned away at once, before it costs anything more.
void turnAway(tcp::socket& socket, const std::string& sentence) {
    std::string body = "{\"error\": \"" + sentence + "\"}";
    std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    (void)!::send(socket.native_handle(), answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// The route's name in the metrics.
enum class Route { Games, Submit, Table, Replay, Health, About, Live, Records, Key, Page, Metrics, None };

const char* routeName(Route route) {
    switch (route) {
    case Route::Games: return "games";
    case Route::Submit: return "submit";
    case Route::Table: return "table";
    case Route::Replay: return "replay";
    case Route::Health: return "health";
    case Route::About: return "about";
    case Route::Live: return "live";
    case Route::Records: return "records";
    case Route::Key: return "key";
    case Route::Page: return "page";
    case Route::Metrics: return "metrics";
    case Route::None: return "none";
    }
    return "none";
}

}  // namespace

bool parseAddressList(const std::string& text, std::vector<std::string>& out, std::string& bad) {
    std::istringstream parts(text);
    std::string part;
    std::vector<std::string> found;
    while (std::getline(parts, part, ',')) {
        std::optional<asio::ip::address> address = addressOf(trim(part));
        if (!address) {
            bad = trim(part);
            return false;
        }
        found.push_back(address->to_string());
    }
    if (found.empty()) {
        bad = text;
        return false;
    }
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

std::size_t raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

class Connection;

class HttpServer::Impl {
public:
    Impl(Service& service, const std::string& webDir, const ClientAddress& client, HttpLimits limits)
        : service_(service), clientHeader_(client.header), limits_(limits), acceptor_(asio::make_strand(loop_)),
          metricsAcceptor_(asio::make_strand(loop_)), checks_(limits.checkThreads), reads_(limits.readThreads),
          working_(asio::make_work_guard(loop_)) {
        if (!webDir.empty() && std::filesystem::is_directory(webDir))
            webDir_ = webDir;
        for (const std::string& text : client.trustedProxies) {
            std::optional<asio::ip::address> address = addressOf(text);
            if (!address)
                throw std::invalid_argument("a trusted proxy is an address, not " + text);
            trusted_.push_back(*address);
        }
    }

    bool listen(tcp::acceptor& acceptor, const std::string& host, int port, int& bound) {
        boost::system::error_code error;
        std::optional<asio::ip::address> address = addressOf(host == "localhost" ? "127.0.0.1" : host);
        if (!address) {
            tcp::resolver resolver(loop_);
            auto found = resolver.resolve(host, std::to_string(port), error);
            if (error || found.empty()) {
                error_ = "cannot listen on " + host + ":" + std::to_string(port) + ": no such address";
                return false;
            }
            address = found.begin()->endpoint().address();
        }
        tcp::endpoint endpoint(*address, static_cast<unsigned short>(port));
        // SO_REUSEADDR only lets a restarted server bind past its old connections' TIME_WAIT;
        // no SO_REUSEPORT, so a port another server listens on is refused.
        acceptor.open(endpoint.protocol(), error);
        if (!error)
            acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error)
            acceptor.bind(endpoint, error);
        // The kernel's longest queue of handshakes done but not yet accepted: a burst of
        // clients reconnecting together waits there instead of being dropped to retry.
        if (!error)
            acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (error) {
            error_ = "cannot listen on " + host + ":" + std::to_string(port) + ": " + error.message();
            boost::system::error_code ignored;
            acceptor.close(ignored);
            return false;
        }
        bound = acceptor.local_endpoint().port();
        return true;
    }

    void run();
    void stop();
    void accept(tcp::acceptor& acceptor, bool metrics);

    // Connections' bookkeeping, from any thread.
    bool admit(const asio::ip::address& peer, std::string& refusal);
    void release(const asio::ip::address& peer);

    // The client's address for a request, or nullopt when a trusted proxy's header holds no address.
    std::optional<std::string> clientOf(const asio::ip::address& peer,
                                        const http::request<http::string_body>& req) const {
        bool trusted = std::find(trusted_.begin(), trusted_.end(), peer) != trusted_.end();
        auto field = req.find(clientHeader_);
        if (!trusted || clientHeader_.empty() || field == req.end())
            return peer.to_string();
        // A list (X-Forwarded-For): the last entry is the one the trusted proxy itself wrote.
        std::string value = std::string(field->value());
        std::size_t comma = value.rfind(',');
        std::optional<asio::ip::address> address =
            addressOf(trim(comma == std::string::npos ? value : value.substr(comma + 1)));
        if (!address)
            return std::nullopt;
        return address->to_string();
    }

    // The table's answers as the Service last gave them, answered on the loop for a moment:
    // handing each read to a pool and back costs two thread wake-ups, more than the read of
    // the top the Service keeps. A score stored here drops them at once, as the Service
    // drops its own; a score stored by another server sharing the database shows up at most
    // kTableKeptMs later than through the Service's own keeping.
    static constexpr int kTableFreshMs = 250;
    static constexpr int kTableKeptMs = 1000;
    struct KeptTable {
        Answer answer;
        Clock::time_point madeAt;
        bool refreshing = false;
    };
    // The answer for a table's address, or nullopt when this request is to read it: past
    // kTableFreshMs the first request to come reads it again while the others are answered
    // from what is kept, up to kTableKeptMs.
    std::optional<Answer> keptTable(const std::string& target) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        auto kept = tables_.find(target);
        if (kept == tables_.end())
            return std::nullopt;
        auto age = Clock::now() - kept->second.madeAt;
        if (age <= std::chrono::milliseconds(kTableFreshMs) ||
            (age <= std::chrono::milliseconds(kTableKeptMs) && kept->second.refreshing))
            return kept->second.answer;
        kept->second.refreshing = true;
        return std::nullopt;
    }
    std::uint64_t tableGeneration() {
        std::lock_guard<std::mutex> lock(tableMutex_);
        return tableGeneration_;
    }
    // Keeps a 200 read begun at `generation`, unless a score was stored meanwhile.
    void keepTable(const std::string& target, const Answer& answer, std::uint64_t generation) {
        std::lock_guard<std::mutex> lock(tableMutex_);
        if (answer.status != 200 || generation != tableGeneration_) {
            auto kept = tables_.find(target);
            if (kept != tables_.end())
                kept->second.refreshing = false;
            return;
        }
        if (tables_.size() >= 64)  // any limit and offset may be asked: only a few are kept
            tables_.clear();
        tables_[target] = KeptTable{answer, Clock::now()};
    }
    void tableChanged() {
        std::lock_guard<std::mutex> lock(tableMutex_);
        ++tableGeneration_;
        tables_.clear();
    }

    Service& service_;
    std::string webDir_;
    std::string clientHeader_;
    std::vector<asio::ip::address> trusted_;
    HttpLimits limits_;
    Metrics metrics_;
    int port_ = 0;
    int metricsPort_ = 0;
    std::string error_;

    std::mutex tableMutex_;
    std::map<std::string, KeptTable> tables_;
    std::uint64_t tableGeneration_ = 0;

    std::mutex mutex_;  // guards what follows up to the loop
    std::map<asio::ip::address, std::size_t> perAddress_;
    std::size_t open_ = 0;
    bool stopping_ = false;
    std::list<std::weak_ptr<Connection>> connections_;

    // The loop after what its connections use, so that connections it still holds when it
    // goes find that alive; and the pools and the guard after it, so that they go first.
    asio::io_context loop_;
    tcp::acceptor acceptor_;
    tcp::acceptor metricsAcceptor_;
    asio::thread_pool checks_;
    asio::thread_pool reads_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> working_;
};

// One client connection, its handlers run one at a time on a strand of the loop. Between
// requests it holds its socket, a small buffer and nothing else; a request's answer may come
// later from a pool, and nothing here forbids an answer that goes on for long.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(HttpServer::Impl& server, tcp::socket socket, asio::ip::address peer, bool metrics)
        : server_(server), stream_(std::move(socket)), peer_(std::move(peer)), metrics_(metrics) {}
    ~Connection() { server_.release(peer_); }

    void start() {
        asio::dispatch(stream_.get_executor(), [me = shared_from_this()] {
            me->stream_.expires_after(std::chrono::milliseconds(me->server_.limits_.headerMs));
            me->waitForRequest();
        });
    }

    // Ends the connection if it waits for a request; one being answered finishes first.
    void stopIfIdle() {
        asio::dispatch(stream_.get_executor(), [me = shared_from_this()] {
            me->closing_ = true;
            if (me->waiting_)
                me->stream_.cancel();
        });
    }

private:
    using Request = http::request<http::string_body>;

    // The first bytes of a request, read into a small buffer; the header's deadline runs from
    // here on a kept-alive connection (and from the connection's start on a new one).
    void waitForRequest() {
        waiting_ = true;
        if (closing_)
            return close();
        if (buffer_.size() > 0)
            return readHeader();
        auto space = buffer_.prepare(512);
        stream_.async_read_some(space, [me = shared_from_this()](beast::error_code error, std::size_t n) {
            me->buffer_.commit(n);
            if (error || me->closing_)
                return me->close();
            if (me->requests_ > 0)
                me->stream_.expires_after(std::chrono::milliseconds(me->server_.limits_.headerMs));
            me->readHeader();
        });
    }

    void readHeader() {
        parser_.emplace();
        parser_->header_limit(kMaxHeader);
        parser_->body_limit(kMaxBody);
        http::async_read_header(stream_, buffer_, *parser_, [me = shared_from_this()](beast::error_code error, std::size_t) {
            me->waiting_ = false;
            me->onHeader(error);
        });
    }

    void onHeader(beast::error_code error) {
        if (error == http::error::body_limit)
            return refuse(413, kReplayTooLarge);
        if (error == http::error::header_limit)
            return refuse(400, "The request is not one this server understands, or its address is too long.");
        if ((error && (error == beast::error::timeout || error == http::error::end_of_stream ||
                       error.category() == asio::error::get_system_category() ||
                       error.category() == asio::error::get_misc_category())) ||
            closing_)
            return close();
        if (error)
            return refuse(400, "The request is not one this server understands, or its address is too long.");
        auto& header = parser_->get();
        if (header.method() == http::verb::post && !parser_->content_length() && !parser_->chunked())
            return refuse(411, "A POST says its body's length (Content-Length) before the body.");
        // A body's deadline grows with what has come: the grace, then the minimum rate.
        bodyStart_ = Clock::now();
        if (parser_->is_done())
            return handle();
        if (beast::iequals(header[http::field::expect], "100-continue")) {
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, header.version());
            http::async_write(stream_, *proceed, [me = shared_from_this(), proceed](beast::error_code error, std::size_t) {
                if (error)
                    return me->close();
                me->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        const HttpLimits& limits = server_.limits_;
        auto allowed = std::chrono::milliseconds(limits.bodyGraceMs) +
                       std::chrono::milliseconds(received_ * 1000 / std::max<std::size_t>(limits.bodyBytesPerSecond, 1));
        stream_.expires_at(bodyStart_ + allowed);
        http::async_read_some(stream_, buffer_, *parser_, [me = shared_from_this()](beast::error_code error, std::size_t n) {
            me->received_ += n;
            if (error == http::error::body_limit)
                return me->refuse(413, kReplayTooLarge);
            if (error == beast::error::timeout)
                return me->close();
            if (error && error.category() != asio::error::get_system_category() &&
                error.category() != asio::error::get_misc_category() && error != http::error::end_of_stream)
                return me->refuse(400, "The request is not one this server understands, or its address is too long.");
            if (error)
                return me->close();
            if (me->parser_->is_done())
                return me->handle();
            me->readBody();
        });
    }

    // A request refused before it is read whole: its answer, and the connection is closed.
    void refuse(int status, const std::string& sentence) {
        keepAlive_ = false;
        lingering_ = true;
        answer(metrics_ ? Route::Metrics : Route::None, errorAnswer(status, sentence), false);
    }

    void handle();
    void serveFile(const std::string& path, bool head);
    template <class Work>
    void later(asio::thread_pool& pool, Route route, Work work);
    void answer(Route route, const Answer& result, bool head);

    template <class Body>
    void write(std::shared_ptr<http::response<Body>> res) {
        res->keep_alive(keepAlive_ && !closing_);
        stream_.expires_after(std::chrono::seconds(30));  // a client that reads nothing
        http::async_write(stream_, *res, [me = shared_from_this(), res](beast::error_code error, std::size_t) {
            ++me->requests_;
            if (!error && me->lingering_)
                return me->linger();
            if (error || !res->keep_alive())
                return me->close();
            me->received_ = 0;
            // Between requests a connection keeps its socket and its timer only.
            me->parser_.reset();
            if (me->buffer_.size() == 0)
                me->buffer_.shrink_to_fit();
            const HttpLimits& limits = me->server_.limits_;
            me->stream_.expires_after(std::chrono::milliseconds(me->buffer_.size() > 0 ? limits.headerMs : limits.idleMs));
            me->waitForRequest();
        });
    }

    // After a refusal the client may still be sending what was refused: closing with it unread
    // would reset the connection and could lose the answer before the client reads it. So the
    // rest is read and dropped, for a few seconds and up to twice the body's limit.
    void linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(3));
        buffer_.consume(buffer_.size());
        stream_.async_read_some(buffer_.prepare(16384), [me = shared_from_this()](beast::error_code error, std::size_t n) {
            me->received_ += n;
            if (error || me->received_ > 2 * kMaxBody)
                return me->close();
            me->linger();
        });
    }

    void close() {
        waiting_ = false;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    HttpServer::Impl& server_;
    beast::tcp_stream stream_;
    asio::ip::address peer_;
    bool metrics_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Clock::time_point bodyStart_;
    std::size_t received_ = 0;
    std::size_t requests_ = 0;
    bool keepAlive_ = true;
    bool waiting_ = false;
    bool closing_ = false;
    bool lingering_ = false;
};

void Connection::handle() {
    stream_.expires_never();
    Request& req = parser_->get();
    keepAlive_ = req.keep_alive();
    std::string target(req.target());
    std::size_t question = target.find('?');
    std::string path = percentDecode(target.substr(0, question), false);
    auto query = parseQuery(question == std::string::npos ? "" : target.substr(question + 1));
    auto parameter = [query](const char* name) -> std::optional<std::string> {
        auto found = query.find(name);
        if (found == query.end())
            return std::nullopt;
        return found->second;
    };
    http::verb method = req.method();
    bool get = method == http::verb::get || method == http::verb::head, head = method == http::verb::head;

    if (metrics_) {
        if (get && path == "/metrics") {
            Answer text{200, server_.metrics_.text(), "text/plain; version=0.0.4"};
            return answer(Route::Metrics, text, head);
        }
        return answer(Route::Metrics, errorAnswer(404, "There is nothing at this address."), head);
    }
    if (path.rfind("/api/", 0) != 0) {
        if (get && !server_.webDir_.empty())
            return serveFile(path, head);
        return answer(Route::None, errorAnswer(404, "There is nothing at this address."), head);
    }
    std::optional<std::string> client = server_.clientOf(peer_, req);
    if (!client)
        return answer(Route::None,
                      errorAnswer(400, "The proxy's " + server_.clientHeader_ + " header holds no client address."),
                      head);
    Service& service = server_.service_;
    if (method == http::verb::post && path == "/api/games")
        return later(server_.reads_, Route::Games, [&service, client = *client] { return service.newGame(client); });
    if (method == http::verb::post && path == "/api/scores") {
        auto name = parameter("name");
        auto body = std::make_shared<std::string>(std::move(req.body()));
        Metrics& metrics = server_.metrics_;
        metrics.checkWaiting(+1);
        HttpServer::Impl& layer = server_;
        return later(server_.checks_, Route::Submit, [&service, &metrics, &layer, client = *client, name, body] {
            Clock::time_point start = Clock::now();
            Answer result = service.submit(client, name, *body);
            metrics.checkDone(std::chrono::duration<double>(Clock::now() - start).count());
            if (result.status == 201)
                layer.tableChanged();
            return result;
        });
    }
    if (get && path == "/api/scores") {
        if (std::optional<Answer> kept = server_.keptTable(target))
            return answer(Route::Table, *kept, head);
        std::uint64_t generation = server_.tableGeneration();
        HttpServer::Impl& layer = server_;
        return later(server_.reads_, Route::Table,
                     [&service, &layer, target, generation, limit = parameter("limit"), offset = parameter("offset")] {
                         Answer result = service.table(limit, offset);
                         layer.keepTable(target, result, generation);
                         return result;
                     });
    }
    const std::string replays = "/api/replays/";
    if (get && path.size() > replays.size() && path.rfind(replays, 0) == 0 &&
        path.find('/', replays.size()) == std::string::npos)
        return later(server_.reads_, Route::Replay, [&service, id = path.substr(replays.size())] { return service.replay(id); });
    if (get && path == "/api/health")
        return later(server_.reads_, Route::Health, [&service] { return service.health(); });
    LiveGames& live = service.live();
    if (path == "/api/live" && method == http::verb::post)
        return later(server_.reads_, Route::Live,
                     [&live, client = *client, token = parameter("token"), width = parameter("width"),
                      height = parameter("height"), name = parameter("name")] {
                         return live.start(client, token, width, height, name);
                     });
    if (path == "/api/live" && get)
        return later(server_.reads_, Route::Live, [&live] { return live.list(); });
    // /api/live/ID/records and /api/live/ID/key.
    const std::string games = "/api/live/";
    const std::size_t slash = path.find('/', games.size());
    if (path.rfind(games, 0) == 0 && slash != std::string::npos && slash > games.size()) {
        const std::string id = path.substr(games.size(), slash - games.size());
        const std::string what = path.substr(slash + 1);
        // The records are played by the game's own check: on the checks' pool, never the loop.
        if (what == "records" && method == http::verb::post) {
            auto body = std::make_shared<std::string>(std::move(req.body()));
            return later(server_.checks_, Route::Records,
                         [&live, id, body, token = parameter("token"), from = parameter("from")] {
                             return live.records(id, token, from, *body);
                         });
        }
        if (what == "key" && get)
            return later(server_.reads_, Route::Key, [&live, id, epoch = parameter("epoch")] { return live.key(id, epoch); });
    }
    if (get && path == "/api/")
        return later(server_.reads_, Route::About, [&service] { return service.about(); });
    answer(Route::None, errorAnswer(404, "There is nothing at this address."), head);
}

// The Service's call on a pool, its answer written back here on the loop.
template <class Work>
void Connection::later(asio::thread_pool& pool, Route route, Work work) {
    bool head = parser_->get().method() == http::verb::head;
    asio::post(pool, [me = shared_from_this(), route, work, head]() mutable {
        Answer result;
        try {
            result = work();
        } catch (const std::exception&) {
            result = errorAnswer(500, "The server failed on this request.");
        }
        asio::post(me->stream_.get_executor(), [me, route, result = std::move(result), head] {
            me->answer(route, result, head);
        });
    });
}

void Connection::answer(Route route, const Answer& result, bool head) {
    server_.metrics_.answered(routeName(route), result.status,
                              result.status >= 500 && result.body.find("database") != std::string::npos);
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(result.status), 11);
    res->set(http::field::content_type, result.contentType);
    res->set(http::field::cache_control, "no-store");
    if (!result.fileName.empty())
        res->set(http::field::content_disposition, "attachment; filename=\"" + result.fileName + "\"");
    protect(*res, kNoPagePolicy);
    res->body() = result.body;
    res->prepare_payload();
    if (head)
        res->body().clear();
    write(res);
}

void Connection::serveFile(const std::string& path, bool head) {
    namespace fs = std::filesystem;
    std::string relative = path.substr(1);
    if (relative.empty() || relative.back() == '/')
        relative += "index.html";
    fs::path file = fs::path(relative).lexically_normal();
    bool inside = !file.empty() && file.is_relative() && *file.begin() != ".." &&
                  relative.find('\0') == std::string::npos && relative.find('\\') == std::string::npos;
    std::error_code error;
    fs::path full = fs::path(server_.webDir_) / file;
    if (!inside || !fs::is_regular_file(full, error))
        return answer(Route::Page, errorAnswer(404, "There is nothing at this address."), head);
    bool page = file == "index.html";
    std::string policy;
    if (page) {
        std::ifstream in(full, std::ios::binary);
        std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        policy = pagePolicy(html);
        addTableTag(html);
        auto res = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
        res->set(http::field::content_type, "text/html");
        protect(*res, policy);
        res->body() = std::move(html);
        res->prepare_payload();
        if (head)
            res->body().clear();
        server_.metrics_.answered(routeName(Route::Page), 200, false);
        return write(res);
    }
    // A worker's script and the service worker run under the policy their own answer carries.
    policy = pagePolicy("");
    beast::error_code opened;
    http::file_body::value_type body;
    body.open(full.c_str(), beast::file_mode::scan, opened);
    if (opened)
        return answer(Route::Page, errorAnswer(404, "There is nothing at this address."), head);
    server_.metrics_.answered(routeName(Route::Page), 200, false);
    auto size = body.size();
    auto fill = [&](auto& res) {
        res.set(http::field::content_type, contentTypeOf(file));
        protect(res, policy);
        res.content_length(size);
    };
    if (head) {
        auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
        fill(*res);
        return write(res);
    }
    auto res = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
    res->body() = std::move(body);
    fill(*res);
    write(res);
}

bool HttpServer::Impl::admit(const asio::ip::address& peer, std::string& refusal) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
        refusal = "The server is stopping; try again.";
        return false;
    }
    if (open_ >= limits_.connections) {
        refusal = "The server has too many connections; try again.";
        return false;
    }
    std::size_t& mine = perAddress_[peer];
    if (mine >= limits_.perAddress) {
        refusal = "Too many connections from this address; close some and try again.";
        return false;
    }
    ++mine;
    ++open_;
    metrics_.connections(open_);
    return true;
}

void HttpServer::Impl::release(const asio::ip::address& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto mine = perAddress_.find(peer);
    if (mine != perAddress_.end() && --mine->second == 0)
        perAddress_.erase(mine);
    --open_;
    metrics_.connections(open_);
    if (stopping_ && open_ == 0)
        working_.reset();
}

void HttpServer::Impl::accept(tcp::acceptor& acceptor, bool metrics) {
    acceptor.async_accept(asio::make_strand(loop_), [this, &acceptor, metrics](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (error) {
            // Out of descriptors: the queued handshakes wait a moment for some to close.
            auto pause = std::make_shared<asio::steady_timer>(loop_, std::chrono::milliseconds(50));
            pause->async_wait([this, &acceptor, metrics, pause](beast::error_code) { accept(acceptor, metrics); });
            return;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        tcp::endpoint remote = socket.remote_endpoint(ignored);
        std::optional<asio::ip::address> peer = addressOf(remote.address().to_string());
        std::string refusal;
        if (!peer || ignored) {
            socket.close(ignored);
        } else if (!admit(*peer, refusal)) {
            turnAway(socket, refusal);
        } else {
            auto connection = std::make_shared<Connection>(*this, std::move(socket), *peer, metrics);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Forget the ended connections now and then, so that the list stays the open ones.
                if (connections_.size() > 2 * open_ + 64)
                    connections_.remove_if([](const std::weak_ptr<Connection>& c) { return c.expired(); });
                connections_.push_back(connection);
            }
            connection->start();
        }
        accept(acceptor, metrics);
    });
}

void HttpServer::Impl::run() {
    if (acceptor_.is_open())
        accept(acceptor_, false);
    if (metricsAcceptor_.is_open())
        accept(metricsAcceptor_, true);
    std::vector<std::thread> more;
    for (std::size_t i = 1; i < limits_.loopThreads; ++i)
        more.emplace_back([this] { loop_.run(); });
    loop_.run();
    for (std::thread& thread : more)
        thread.join();
    checks_.join();
    reads_.join();
}

void HttpServer::Impl::stop() {
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
    });
    asio::post(metricsAcceptor_.get_executor(), [this] {
        beast::error_code ignored;
        metricsAcceptor_.close(ignored);
    });
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (const auto& weak : connections_)
            if (auto connection = weak.lock())
                open.push_back(connection);
        if (open_ == 0)
            working_.reset();
    }
    for (const auto& connection : open)
        connection->stopIfIdle();
}

HttpServer::HttpServer(Service& service, const std::string& webDir, const ClientAddress& client, HttpLimits limits)
    : impl_(std::make_unique<Impl>(service, webDir, client, limits)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const std::string& host, int port) {
    return impl_->listen(impl_->acceptor_, host, port, impl_->port_);
}

int HttpServer::port() const { return impl_->port_; }

bool HttpServer::bindMetrics(const std::string& host, int port) {
    return impl_->listen(impl_->metricsAcceptor_, host, port, impl_->metricsPort_);
}

int HttpServer::metricsPort() const { return impl_->metricsPort_; }

const std::string& HttpServer::error() const { return impl_->error_; }

void HttpServer::run() { impl_->run(); }

void HttpServer::stop() { impl_->stop(); }

}  // namespace zvserver
