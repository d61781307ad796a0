#pragma once
// SHA-256, for files whose bytes a peer names by their digest (the board's
// ETag, its stored runs): written out here because the Windows game links
// no cryptographic library of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velorun {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(const void* data, std::size_t size);
inline std::string sha256Hex(const std::vector<uint8_t>& bytes) { return sha256Hex(bytes.data(), bytes.size()); }
inline std::string sha256Hex(const std::string& text) { return sha256Hex(text.data(), text.size()); }

} // namespace velorun
