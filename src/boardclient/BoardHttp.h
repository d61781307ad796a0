#pragma once
// The game's one way to the network: HTTP requests to a leaderboard through
// libcurl. Certificates are verified against the system's store (or the CA
// file a player names for a private board); plain http goes only to this
// machine unless the player allows it; every request is bounded in time and
// in the bytes it reads back; redirects are never followed (a redirect could
// take a token to plain http). Nothing here prints or logs, so a token given
// to a request goes nowhere but its Authorization header.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

struct HttpSettings {
    std::string caFile;          // empty: the system's certificate store
    bool allowPlainHttp = false; // http to hosts other than this machine's loopback
    long connectSeconds = 5;
    // A request is given up when no byte moved for this long (a slow link
    // still sends a long run), and after totalSeconds whatever happens.
    long stallSeconds = 15;
    long totalSeconds = 120;
    // Set: a request in flight gives up at once (the game is closing).
    std::shared_ptr<const std::atomic<bool>> cancel;
};

enum class HttpFailure {
    none,        // an answer came, of any status
    refusedUrl,  // not an address the game sends to (checkBoardUrl's reason)
    unreachable, // no connection (name, refused, timed out)
    certificate, // the TLS peer's certificate was not accepted
    tooLarge,    // the answer was longer than asked for
    cancelled,   // the cancel flag was set
    other,       // anything else on the way
};

struct HttpAnswer {
    HttpFailure failure = HttpFailure::none;
    std::string problem; // one line, when failure is not none
    long status = 0;
    std::string body;
    std::string etag;            // without its quotes
    std::optional<long> retryAfter; // seconds
    bool ok() const { return failure == HttpFailure::none; }
};

// 127.0.0.0/8 in dotted decimal, ::1 (bracketed or not) and localhost.
bool isLoopbackHost(const std::string& host);

// Empty when the game may send to url: http or https, with a host; plain
// http only to a loopback host unless allowPlainHttp. Otherwise why not, in
// words for the player.
std::string checkBoardUrl(const std::string& url, bool allowPlainHttp);

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});

    // bearer: a token for the Authorization header, or empty. maxBytes
    // bounds the answer's body.
    HttpAnswer get(const std::string& url, std::size_t maxBytes, const std::string& bearer = {}) const;
    HttpAnswer post(const std::string& url, const std::string& contentType, const std::string& body,
                    std::size_t maxBytes, const std::string& bearer = {}) const;

    // One path segment or query value made safe for a URL.
    static std::string escape(const std::string& text);

    const HttpSettings& settings() const { return given; }

private:
    HttpAnswer perform(const std::string& url, const std::string* contentType, const std::string* body,
                       std::size_t maxBytes, const std::string& bearer) const;

    HttpSettings given;
};

} // namespace velorun
