/*
 * Decides which addresses a request may go to and prepares its parts. checkBoardUrl takes a
 * lower-cased URL apart by hand and asks isLoopbackHost whether plain http may go to its host; get
 * and post both hand over to perform. The helpers keep no state, so they can be called in any
 * order.
 */
#include "boardclient/BoardHttp.h"

#include <algorithm>
#include <cctype>

namespace velorun {
namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isDottedLoopback(const std::string& host)
{
    int parts = 0;
    int first = -1;
    std::size_t at = 0;
    // The <= lets a trailing dot yield one more part, an empty one, which is refused. After a last
    // part without a dot, at is size + 1 and the loop ends.
    while (at <= host.size()) {
        const std::size_t end = std::min(host.find('.', at), host.size());
        const std::string part = host.substr(at, end - at);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit))
            return false;
        // One to three digits are certain by now, so stoi cannot throw.
        const int value = std::stoi(part);
        if (value > 255)
            return false;
        if (parts == 0)
            first = value;
        ++parts;
        at = end + 1;
    }
    return parts == 4 && first == 127;
}

constexpr const char* NOT_AN_ADDRESS = "not a board address (http://HOST:PORT or https://HOST)";

} // namespace

bool isLoopbackHost(const std::string& given)
{
    const std::string host = lowerCase(given);
    return host == "localhost" || host == "::1" || host == "[::1]" || isDottedLoopback(host);
}

std::string checkBoardUrl(const std::string& url, bool allowPlainHttp)
{
    const std::string lower = lowerCase(url);
    const bool plain = lower.starts_with("http://");
    if (!plain && !lower.starts_with("https://"))
        return NOT_AN_ADDRESS;
    const std::size_t begin = plain ? 7 : 8;
    // Without a path find_first_of gives npos; npos - begin still reaches far past the end, and
    // substr stops there.
    const std::string authority = lower.substr(begin, lower.find_first_of("/?#", begin) - begin);
    // A user name and password in the address would travel with every
    // request; the board takes none. Spaces and controls are no address.
    if (authority.find('@') != std::string::npos
        || std::any_of(lower.begin(), lower.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return NOT_AN_ADDRESS;
    std::string host = authority;
    // Brackets are handled first because an IPv6 host has colons of its own: [::1]:8080 must split
    // after the bracket, not at the first colon. The host keeps its brackets, a form
    // isLoopbackHost knows.
    if (host.starts_with("[")) {
        const std::size_t close = host.find(']');
        if (close == std::string::npos)
            return NOT_AN_ADDRESS;
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(":"))
            return NOT_AN_ADDRESS;
        host = host.substr(0, close + 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), isDigit))
            return NOT_AN_ADDRESS;
        host = host.substr(0, colon);
    }
    if (host.empty() || host == "[]")
        return NOT_AN_ADDRESS;
    if (plain && !allowPlainHttp && !isLoopbackHost(host))
        return "plain http goes only to this machine (127.0.0.1, ::1, localhost); use https";
    return {};
}

std::string HttpClient::escape(const std::string& text)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            escaped += static_cast<char>(c);
        } else {
            // One byte becomes % and two hex digits, high half first: a space (0x20) gives %20, a
            // slash (0x2F) gives %2F.
            escaped += '%';
            escaped += DIGITS[c >> 4];
            escaped += DIGITS[c & 15];
        }
    }
    return escaped;
}

HttpAnswer HttpClient::get(const std::string& url, std::size_t maxBytes, const std::string& bearer) const
{
    // Null pointers set a get apart from a post, which passes both addresses even when its body is
    // empty.
    return perform(url, nullptr, nullptr, maxBytes, bearer);
}

HttpAnswer HttpClient::post(const std::string& url, const std::string& contentType, const std::string& body,
                            std::size_t maxBytes, const std::string& bearer) const
{
    return perform(url, &contentType, &body, maxBytes, bearer);
}

} // namespace velorun
