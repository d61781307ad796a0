// Run files are shared between players. The input is decoded twice: as it
// is, and with its trailing checksum made to match, so the fuzzer reaches the
// frame checks behind the checksum. A file that decodes must encode back to
// the same bytes, or a replayed run would not be the recorded one.
#include "run/Fnv1a.h"
#include "run/RunFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velorun;

namespace {

constexpr std::size_t CHECKSUM_BYTES = 8;

void decode(const std::vector<std::uint8_t>& bytes)
{
    RunFile run;
    std::string error;
    if (!decodeRunFile(bytes, run, error)) {
        if (error.empty())
            std::abort();
        return;
    }
    if (encodeRunFile(run) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    decode(bytes);
    if (bytes.size() >= CHECKSUM_BYTES) {
        const std::size_t checked = bytes.size() - CHECKSUM_BYTES;
        const std::uint64_t sum = fnv1a64(bytes.data(), checked);
        for (std::size_t i = 0; i < CHECKSUM_BYTES; ++i)
            bytes[checked + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        decode(bytes);
    }
    return 0;
}
