#include "BoardHttp.h"

#include "AnswerCache.h"
#include "BoardChanges.h"
#include "BoardFiles.h"
#include "RunAdmission.h"
#include "Database.h"

#include <httplib.h>

#include <sys/socket.h>

#include <charconv>
#include <functional>
#include <ostream>
#include <utility>

namespace velorun::board {

namespace {

constexpr std::size_t MAX_JSON_BODY = 4096; // a registration is a name
// The listening socket's queue of connections not yet accepted. The HTTP
// library listens with a queue of 5: a burst of clients connecting at once
// then sees its connections dropped and retried a second later.
constexpr int LISTEN_QUEUE = 1024;

// What failed in the request this thread is answering, for its log line.
thread_local std::string faultOfRequest;

void writeJson(httplib::Response& res, const Answer& answer)
{
    res.status = answer.status;
    if (answer.retryAfter > 0)
        res.set_header("Retry-After", std::to_string(answer.retryAfter));
    res.set_content(answer.body.dump() + "\n", "application/json");
}

void writePage(httplib::Response& res, const Page& page)
{
    res.status = page.status;
    res.set_content(page.html, "text/html; charset=utf-8");
}

std::optional<uint64_t> contentLength(const httplib::Request& req)
{
    if (!req.has_header("Content-Length"))
        return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    uint64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The largest body a request may carry; 0 for requests without one.
std::size_t bodyLimit(const httplib::Request& req)
{
    if (req.method != "POST")
        return 0;
    return req.path == "/api/runs" ? BOARD_RUN_MAX_BYTES : MAX_JSON_BODY;
}

// A refusal of the request's body from its headers alone: 411 without a
// length (or chunked), 413 over the limit; 0 when the body may be read.
int refuseBody(const httplib::Request& req)
{
    if (req.method != "POST")
        return 0;
    // A chunked body says its length only once it is read.
    const std::optional<uint64_t> length = contentLength(req);
    if (!length || req.has_header("Transfer-Encoding"))
        return 411;
    return *length > bodyLimit(req) ? 413 : 0;
}

std::string bodyRefusal(int status, const httplib::Request& req)
{
    if (status == 411)
        return "a request body needs a Content-Length (and no Transfer-Encoding)";
    return req.path == "/api/runs" ? "a run file is at most " + std::to_string(BOARD_RUN_MAX_BYTES) + " bytes"
                                   : "the request body is too large";
}

bool isApi(const httplib::Request& req) { return req.path.rfind("/api/", 0) == 0 || req.path == "/api"; }

// The version of what the boards' answers are made of: while PostgreSQL
// tells every change, the count of its word; else read, for a level's live
// board ("" when there is none: its 404 is not kept) or for all of them.
std::string boardVersion(BoardChanges& changes, BoardStore& store, const std::string& checksum)
{
    if (const std::optional<uint64_t> seen = changes.generation())
        return "told " + std::to_string(*seen);
    const std::optional<LevelRecord> level = store.levelByChecksum(checksum);
    return level ? std::to_string(level->id) + "." + std::to_string(level->changes) : std::string();
}

// A run's page and JSON change with its verdict and its hiding.
std::string runVersion(BoardChanges& changes, BoardStore& store, const std::string& id)
{
    if (const std::optional<uint64_t> seen = changes.generation())
        return "told " + std::to_string(*seen);
    const std::optional<int64_t> number = parseRunId(id);
    const std::optional<std::string> version = number ? store.runVersion(*number) : std::nullopt;
    return version ? "run " + *version : std::string();
}

std::string boardsVersion(BoardChanges& changes, BoardStore& store)
{
    if (const std::optional<uint64_t> seen = changes.generation())
        return "told " + std::to_string(*seen);
    return store.boardsVersion();
}

// The kept answer to this URL while its version stands; else one made (by
// `make`, into a response of its own) and kept when it is a 200.
void cachedAnswer(AnswerCache& cache, const httplib::Request& req, httplib::Response& res, const std::string& version,
                  const std::function<void(httplib::Response&)>& make)
{
    if (version.empty()) {
        make(res);
        return;
    }
    const std::shared_ptr<const KeptAnswer> answer = cache.answer(req.target, version, [&] {
        httplib::Response made;
        make(made);
        return KeptAnswer{made.status, std::move(made.body), made.get_header_value("Content-Type")};
    });
    res.status = answer->status;
    res.set_content(answer->body, answer->contentType);
}

} // namespace

struct BoardHttp::Server {
    Server(const std::string& databaseUrl, int keptAnswerMs) : boards(std::chrono::milliseconds(keptAnswerMs)), changes(databaseUrl) {}
    httplib::Server http;
    AnswerCache boards; // the boards' pages and JSON
    BoardChanges changes;
    int listening = -1; // the socket bound, once it is
};

BoardHttp::BoardHttp(BoardService& service, BoardPages& pages, HttpSettings settings_, std::ostream& log_)
    : server(std::make_unique<Server>(service.storage().databaseUrl(), settings_.keptAnswerMs)), settings(std::move(settings_)), log(log_)
{
    httplib::Server& http = server->http;
    const std::size_t threads = static_cast<std::size_t>(settings.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_read_timeout(settings.readTimeoutS, 0);
    http.set_write_timeout(settings.writeTimeoutS, 0);
    http.set_keep_alive_timeout(settings.keepAliveTimeoutS);
    http.set_keep_alive_max_count(static_cast<std::size_t>(settings.keepAliveMaxRequests));
    http.set_payload_max_length(BOARD_RUN_MAX_BYTES);
    // An answer goes out as its headers and then its body: with Nagle's
    // delay the body waits for the client's delayed acknowledgement of the
    // headers, some 40 ms on every request.
    http.set_tcp_nodelay(true);
    http.set_socket_options([server = server.get()](socket_t socket) {
        httplib::default_socket_options(socket);
        server->listening = socket;
    });

    // A client that waits for "100 Continue" hears the refusal instead, and
    // sends nothing more.
    http.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
        const int refused = refuseBody(req);
        if (!refused)
            return 100;
        res.set_header("Connection", "close");
        writeJson(res, errorAnswer(refused, bodyRefusal(refused, req)));
        return refused;
    });
    // Everything else is refused here, before its body is read; the
    // connection then closes, its unread body with it.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const int refused = refuseBody(req);
        if (!refused)
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Connection", "close");
        writeJson(res, errorAnswer(refused, bodyRefusal(refused, req)));
        return httplib::Server::HandlerResponse::Handled;
    });

    http.Post("/api/players", [&service](const httplib::Request& req, httplib::Response& res) {
        writeJson(res, service.registerPlayer(req.body, req.remote_addr));
    });
    http.Post("/api/runs", [&service](const httplib::Request& req, httplib::Response& res) {
        const std::vector<uint8_t> bytes(req.body.begin(), req.body.end());
        writeJson(res, service.submitRun(req.get_header_value("Authorization"), bytes, req.remote_addr));
    });
    AnswerCache& boards = server->boards;
    BoardChanges& changes = server->changes;
    http.Get("/api/runs/([^/]+)", [&service, &boards, &changes](const httplib::Request& req, httplib::Response& res) {
        cachedAnswer(boards, req, res, runVersion(changes, service.storage(), req.matches[1]),
                     [&](httplib::Response& out) { writeJson(out, service.run(req.matches[1])); });
    });
    // GET and HEAD (the shell answers HEAD from the GET route, without the body).
    http.Get("/api/runs/([^/]+)/file", [&service](const httplib::Request& req, httplib::Response& res) {
        std::string sha;
        const std::optional<std::vector<uint8_t>> bytes = service.runFile(req.matches[1], sha);
        if (!bytes) {
            writeJson(res, errorAnswer(404, "no such run"));
            return;
        }
        const std::string etag = "\"" + sha + "\"";
        res.set_header("ETag", etag);
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        if (req.get_header_value("If-None-Match") == etag || req.get_header_value("If-None-Match") == "*") {
            res.status = 304;
            return;
        }
        res.set_header("Content-Disposition", "attachment; filename=\"run-" + std::string(req.matches[1]) + ".vrun\"");
        res.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
    });
    http.Get("/api/levels", [&service, &boards, &changes](const httplib::Request& req, httplib::Response& res) {
        cachedAnswer(boards, req, res, boardsVersion(changes, service.storage()), [&](httplib::Response& out) { writeJson(out, service.levels()); });
    });
    http.Get("/api/levels/([^/]+)/runs", [&service, &boards, &changes](const httplib::Request& req, httplib::Response& res) {
        cachedAnswer(boards, req, res, boardVersion(changes, service.storage(), req.matches[1]), [&](httplib::Response& out) {
            writeJson(out, service.levelRuns(req.matches[1], req.get_param_value("offset"), req.get_param_value("limit"),
                                             req.get_param_value("around")));
        });
    });
    http.Get("/api/players/([^/]+)", [&service](const httplib::Request& req, httplib::Response& res) {
        writeJson(res, service.player(req.matches[1]));
    });

    http.Get("/", [&service, &pages, &boards, &changes](const httplib::Request& req, httplib::Response& res) {
        cachedAnswer(boards, req, res, boardsVersion(changes, service.storage()), [&](httplib::Response& out) { writePage(out, pages.home()); });
    });
    http.Get("/levels/([^/]+)", [&service, &pages, &boards, &changes](const httplib::Request& req, httplib::Response& res) {
        cachedAnswer(boards, req, res, boardVersion(changes, service.storage(), req.matches[1]),
                     [&](httplib::Response& out) { writePage(out, pages.level(req.matches[1], req.get_param_value("offset"), req.get_param_value("physics"))); });
    });
    http.Get("/runs/([^/]+)", [&service, &pages, &boards, &changes](const httplib::Request& req, httplib::Response& res) {
        cachedAnswer(boards, req, res, runVersion(changes, service.storage(), req.matches[1]),
                     [&](httplib::Response& out) { writePage(out, pages.run(req.matches[1])); });
    });
    http.Get("/players/([^/]+)", [&pages](const httplib::Request& req, httplib::Response& res) {
        writePage(res, pages.player(req.matches[1]));
    });
    http.Get("/board.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(boardTemplate("board.css").value_or(""), "text/css");
    });

    // Unknown routes and methods, and anything else without an answer yet.
    http.set_error_handler(httplib::Server::HandlerWithResponse([&pages](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        // 413 here is the shell's own: a form-encoded body is held to a few
        // kilobytes whatever the route.
        const std::string message = res.status == 404   ? "no such page"
                                    : res.status == 405 ? "that method is not allowed here"
                                    : res.status == 413 ? "the request body is too large (send a run file as "
                                                          "application/octet-stream)"
                                                        : "the request cannot be answered";
        if (isApi(req))
            writeJson(res, errorAnswer(res.status, message));
        else
            writePage(res, pages.error(res.status, message));
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Faults stay in the log: the client hears one line, never a trace.
    http.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr fault) {
        std::string what = "unknown";
        int status = 500;
        try {
            std::rethrow_exception(fault);
        } catch (const StoreError& error) {
            what = error.what();
            status = error.storageFull() ? 507 : 503;
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        faultOfRequest = what; // in the request's one line of log
        writeJson(res, errorAnswer(status, status == 507   ? "the board's storage is full; nothing can be added until it has room"
                                           : status == 503 ? "the board's storage failed; try again later"
                                                           : "the board failed to answer"));
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        std::string line = req.remote_addr + " " + req.method + " " + req.path + " " + std::to_string(res.status);
        if (res.status >= 400 && res.get_header_value("Content-Type") == "application/json") {
            const nlohmann::json body = nlohmann::json::parse(res.body, nullptr, false);
            if (body.is_object() && body.contains("error") && body["error"].is_string())
                line += ": " + body["error"].get<std::string>();
        }
        if (!faultOfRequest.empty())
            line += " (" + std::exchange(faultOfRequest, std::string()) + ")";
        logLine(line);
    });
}

BoardHttp::~BoardHttp() = default;

void BoardHttp::logLine(const std::string& line)
{
    // A path or a name is the client's text: no control byte of it may
    // start a line of its own in the log.
    std::string safe = line;
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    std::lock_guard lock(logMutex);
    log << safe << std::endl;
}

bool BoardHttp::bind()
{
    bool bound = false;
    if (settings.port == 0) {
        port = server->http.bind_to_any_port(settings.host);
        bound = port > 0;
    } else {
        port = settings.port;
        bound = server->http.bind_to_port(settings.host, settings.port);
    }
    // Listening again on a listening socket sets its queue anew.
    if (bound && server->listening >= 0)
        ::listen(server->listening, LISTEN_QUEUE);
    return bound;
}

void BoardHttp::serve() { server->http.listen_after_bind(); }
void BoardHttp::stop() { server->http.stop(); }

} // namespace velorun::board
