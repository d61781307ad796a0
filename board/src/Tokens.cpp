/*
 * Makes hex tokens from system randomness, takes them out of a header and compares secrets; the
 * functions share no state.
 */
#include "Tokens.h"

#include <openssl/crypto.h>

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace velorun::board {

namespace {

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0x3c gives 3, then c.
        text.push_back(DIGITS[bytes[i] >> 4]);
        text.push_back(DIGITS[bytes[i] & 15]);
    }
    return text;
}

} // namespace

std::string newToken()
{
    unsigned char bytes[TOKEN_BYTES];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // A signal can interrupt getrandom, and it may return fewer bytes than asked, so each pass
        // continues at got until the buffer is full.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("no random bytes from the system for a token");
        got += static_cast<std::size_t>(n);
    }
    return hex(bytes, sizeof bytes);
}

bool sameSecret(const std::string& a, const std::string& b)
{
    // Sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both strings.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string bearerToken(const std::string& authorization)
{
    const std::string scheme = "Bearer ";
    // The scheme is matched case-sensitively, and a header of just its 7 characters holds no
    // token.
    if (authorization.size() <= scheme.size() || authorization.compare(0, scheme.size(), scheme) != 0)
        return {};
    return authorization.substr(scheme.size());
}

} // namespace velorun::board
