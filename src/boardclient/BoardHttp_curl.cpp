/*
 * Sends one HTTP request through libcurl and turns the outcome into an HttpAnswer. perform checks
 * the URL, sets up a fresh handle and runs it on the calling thread; meanwhile libcurl calls
 * takeBody and takeHeader, which fill one Reading on perform's stack, and checkCancel, which can
 * end the transfer. Afterwards the result is judged in a fixed order: too long, cancelled, any
 * other failure, success. Status, headers and body are handed over on success alone.
 */
#include "boardclient/BoardHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace velorun {
namespace {

// curl_global_init is not thread-safe before libcurl 7.84; the first client
// made does it, once.
void initialiseCurl()
{
    // call_once also holds back a second thread until the first has finished the initialisation.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Reading {
    std::string body;
    std::size_t maxBytes = 0;
    bool overflowed = false;
    std::string etag;
    std::optional<long> retryAfter;
};

// libcurl calls this for each piece of the body, so the limit is checked against the running sum.
// With maxBytes 100 and 60 bytes held, a piece of 50 makes 110 and is refused whole, leaving 60; a
// piece of 40 still fits.
std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& reading = *static_cast<Reading*>(user);
    const std::size_t bytes = size * count;
    if (reading.body.size() + bytes > reading.maxBytes) {
        reading.overflowed = true;
        return 0; // ends the transfer
    }
    reading.body.append(data, bytes);
    return bytes;
}

std::string trimmed(std::string text)
{
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
    // base() turns the reverse iterator into the position just past the last character that is not
    // space, so the line's closing CR LF goes too.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
    return text;
}

// Gets one header line at a time, without a terminating zero, hence the explicit length. It must
// return the full size even for lines it ignores, such as the status line, since a smaller number
// makes libcurl fail the transfer.
std::size_t takeHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& reading = *static_cast<Reading*>(user);
    const std::string line(data, size * count);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return size * count;
    std::string name = line.substr(0, colon);
    // Header names are case-insensitive, so "ETag" and "etag" must compare equal.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string value = trimmed(line.substr(colon + 1));
    if (name == "etag") {
        if (value.starts_with("W/"))
            value.erase(0, 2);
        // W/"abc" has become "abc" by now and ends as abc. The length check keeps a lone quote,
        // which is both front and back, from counting as a pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        reading.etag = value;
    } else if (name == "retry-after" && !value.empty() && value.size() < 9
               && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most eight digits get here, so the largest value is 99999999, which fits a 32-bit
        // long, and stol cannot throw. The date form of this header leaves retryAfter empty.
        reading.retryAfter = std::stol(value);
    }
    return size * count;
}

// libcurl calls this again and again during a transfer, also while no data moves. A non-zero
// result ends it with CURLE_ABORTED_BY_CALLBACK, which perform reports as cancelled.
int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0;
}

HttpFailure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpFailure::unreachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        return HttpFailure::certificate;
    default:
        return HttpFailure::other;
    }
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpClient::HttpClient(HttpSettings settings) : given(std::move(settings))
{
    initialiseCurl();
}

// A null body makes a GET, otherwise a POST, and then contentType must not be null either. An
// error status such as 404 is not a failure here: the transfer worked, so it comes back in status
// with its body.
HttpAnswer HttpClient::perform(const std::string& url, const std::string* contentType, const std::string* body,
                               std::size_t maxBytes, const std::string& bearer) const
{
    HttpAnswer answer;
    if (std::string refused = checkBoardUrl(url, given.allowPlainHttp); !refused.empty()) {
        answer.failure = HttpFailure::refusedUrl;
        answer.problem = refused;
        return answer;
    }
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        answer.failure = HttpFailure::other;
        answer.problem = "cannot start a request";
        return answer;
    }
    CURL* handle = curl.get();
    Reading reading;
    reading.maxBytes = maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed; its 3xx status is the answer, and the bearer token goes to no
    // other address.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // a worker thread's request: no SIGALRM
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, given.connectSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, given.totalSeconds);
    // Less than one byte a second for stallSeconds ends the transfer as a timeout, which failureOf
    // maps to unreachable.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, given.stallSeconds);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host asked for.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!given.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, given.caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reading);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, takeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reading);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "velorun");

    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        // Appending to a list that has entries returns the same head. Without the release, reset
        // would free the very list it is about to hold. On null the old list is untouched and
        // still owned.
        if (grown != nullptr) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    if (!bearer.empty())
        addHeader("Authorization: Bearer " + bearer);
    if (body != nullptr) {
        addHeader("Content-Type: " + *contentType);
        // The board answers a refused size at once; no round trip asking first.
        addHeader("Expect:");
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        // The size is given because a body may hold zero bytes, where libcurl would otherwise
        // stop. The body is not copied, so it must live until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    if (headers)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (given.cancel) {
        // libcurl skips the progress callback unless this is switched off.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, given.cancel.get());
    }

    const CURLcode code = curl_easy_perform(handle);
    // Asked before the code: a refused piece ends as a write error, which failureOf would call
    // other.
    if (reading.overflowed) {
        answer.failure = HttpFailure::tooLarge;
        answer.problem = "the board's answer is too long";
        return answer;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        answer.failure = HttpFailure::cancelled;
        answer.problem = "cancelled";
        return answer;
    }
    if (code != CURLE_OK) {
        answer.failure = failureOf(code);
        // errorText started zeroed, so an empty one means libcurl left no detail and its general
        // text for the code serves.
        answer.problem = errorText[0] != 0 ? errorText : curl_easy_strerror(code);
        return answer;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(reading.body);
    answer.etag = std::move(reading.etag);
    answer.retryAfter = reading.retryAfter;
    return answer;
}

} // namespace velorun
