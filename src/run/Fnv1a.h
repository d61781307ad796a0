#pragma once
// FNV-1a, 64 bits: a small, fast, well-known hash that any tool can compute
// byte for byte. It detects accidents, not tampering.
#include <cstddef>
#include <cstdint>

namespace velorun {

constexpr uint64_t FNV1A64_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV1A64_PRIME = 0x100000001b3ULL;

// Continues a hash over more bytes; start from FNV1A64_OFFSET.
inline uint64_t fnv1a64(const void* data, std::size_t size, uint64_t hash = FNV1A64_OFFSET)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= FNV1A64_PRIME;
    }
    return hash;
}

} // namespace velorun
