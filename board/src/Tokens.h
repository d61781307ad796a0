#pragma once
// Player tokens: 32 random bytes from the operating system, handed to the
// player once as hex and kept only as their SHA-256, compared in constant
// time so that a wrong token costs what a right one does.
#include "framework/Sha256.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velorun::board {

constexpr std::size_t TOKEN_BYTES = 32;

// A new token, 64 lower-case hex digits; throws when the system has no
// randomness to give.
std::string newToken();
// SHA-256 as 64 lower-case hex digits: the game's own, which names the
// files it fetches by the digests the board gives.
using velorun::sha256Hex;
// Whether two strings are equal, in a time that depends on their lengths only.
bool sameSecret(const std::string& a, const std::string& b);
// The token of an "Authorization: Bearer TOKEN" header; "" when it is none.
std::string bearerToken(const std::string& authorization);

} // namespace velorun::board
