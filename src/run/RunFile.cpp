#include "run/RunFile.h"

#include "run/Fnv1a.h"
#include "run/RegularFile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace velorun {

namespace {

constexpr char RUN_FILE_MAGIC[8] = {'V', 'E', 'L', 'O', 'R', 'U', 'N', '\x1a'};
constexpr std::size_t HEADER_SIZE = 8 + 4 + 4 + 8;   // magic, version, frame count, level checksum
constexpr std::size_t FRAME_SIZE = 4 + 4 + 4 + 1;    // dt, yaw, pitch, keys
constexpr std::size_t OUTCOME_SIZE = 8 + 4 + 4 + 12; // finish frame, deaths, top speed, final position
constexpr std::size_t TRAILER_SIZE = 8;              // checksum of everything before it

std::size_t fileSizeFor(uint64_t frames)
{
    return HEADER_SIZE + frames * FRAME_SIZE + OUTCOME_SIZE + TRAILER_SIZE;
}

// Little-endian whatever the machine, so a run moves between platforms.
class Writer {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes_) : bytes(bytes_) {}
    uint8_t u8() { return bytes[at++]; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(bytes[at++]) << (8 * i);
        return v;
    }
    uint64_t u64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(bytes[at++]) << (8 * i);
        return v;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    std::size_t offset() const { return at; }

private:
    const std::vector<uint8_t>& bytes;
    std::size_t at = 0;
};

} // namespace

std::vector<uint8_t> encodeRunFile(const RunFile& run)
{
    Writer out;
    for (char c : RUN_FILE_MAGIC)
        out.u8(static_cast<uint8_t>(c));
    out.u32(RUN_FILE_VERSION);
    out.u32(static_cast<uint32_t>(run.frames.size()));
    out.u64(run.levelChecksum);
    for (const RunFrame& frame : run.frames) {
        out.f32(frame.dt);
        out.f32(frame.yaw);
        out.f32(frame.pitch);
        out.u8(frame.keys);
    }
    out.u64(static_cast<uint64_t>(run.recorded.finishFrame));
    out.u32(run.recorded.deaths);
    out.f32(run.recorded.topSpeed);
    out.f32(run.recorded.finalPosition.x);
    out.f32(run.recorded.finalPosition.y);
    out.f32(run.recorded.finalPosition.z);
    out.u64(fnv1a64(out.bytes.data(), out.bytes.size()));
    return out.bytes;
}

bool decodeRunFile(const std::vector<uint8_t>& bytes, RunFile& run, std::string& error)
{
    if (bytes.size() < HEADER_SIZE) {
        error = "not a run file (" + std::to_string(bytes.size()) + " bytes, shorter than a run file's header)";
        return false;
    }
    if (!std::equal(std::begin(RUN_FILE_MAGIC), std::end(RUN_FILE_MAGIC), bytes.begin(),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; })) {
        error = "not a run file (it does not start with the run file signature)";
        return false;
    }
    Reader in(bytes);
    for (std::size_t i = 0; i < sizeof RUN_FILE_MAGIC; ++i)
        in.u8();
    const uint32_t version = in.u32();
    if (version != RUN_FILE_VERSION) {
        error = "run file format version " + std::to_string(version) + " is not supported (this build reads version " +
                std::to_string(RUN_FILE_VERSION) + ")";
        return false;
    }
    const uint32_t frameCount = in.u32();
    if (frameCount > RUN_FILE_MAX_FRAMES) {
        error = "corrupt run file: it claims " + std::to_string(frameCount) + " frames, more than the " +
                std::to_string(RUN_FILE_MAX_FRAMES) + " a run may hold";
        return false;
    }
    // The size follows from the frame count, so a cut-off file is told apart
    // from a damaged one before anything is allocated from the header.
    const std::size_t expected = fileSizeFor(frameCount);
    if (bytes.size() < expected) {
        error = "truncated run file: " + std::to_string(frameCount) + " frames need " + std::to_string(expected) +
                " bytes, the file has " + std::to_string(bytes.size());
        return false;
    }
    if (bytes.size() > expected) {
        error = "corrupt run file: " + std::to_string(bytes.size() - expected) + " bytes after the end of the run";
        return false;
    }
    const std::size_t checked = expected - TRAILER_SIZE;
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i)
        stored |= static_cast<uint64_t>(bytes[checked + static_cast<std::size_t>(i)]) << (8 * i);
    if (stored != fnv1a64(bytes.data(), checked)) {
        error = "corrupt run file: its checksum does not match its contents";
        return false;
    }

    RunFile result;
    result.levelChecksum = in.u64();
    result.frames.resize(frameCount);
    for (uint32_t i = 0; i < frameCount; ++i) {
        RunFrame& frame = result.frames[i];
        frame.dt = in.f32();
        frame.yaw = in.f32();
        frame.pitch = in.f32();
        frame.keys = in.u8();
        // Checked values can still be nonsense written by another tool: a
        // frame time that is not a finite non-negative number would make the
        // run's time meaningless.
        if (!std::isfinite(frame.dt) || frame.dt < 0.0f || !std::isfinite(frame.yaw) || !std::isfinite(frame.pitch) ||
            (frame.keys & ~RUN_KEY_ALL)) {
            error = "corrupt run file: frame " + std::to_string(i) + " holds invalid values";
            return false;
        }
        if (frame.dt > RUN_FILE_MAX_DT) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(frame.dt));
            error = "corrupt run file: frame " + std::to_string(i) + " lasts " + seconds + " s, more than the " +
                    std::to_string(static_cast<int>(RUN_FILE_MAX_DT)) + " s a frame may last";
            return false;
        }
    }
    result.recorded.finishFrame = static_cast<int64_t>(in.u64());
    result.recorded.deaths = in.u32();
    result.recorded.topSpeed = in.f32();
    result.recorded.finalPosition.x = in.f32();
    result.recorded.finalPosition.y = in.f32();
    result.recorded.finalPosition.z = in.f32();
    run = std::move(result);
    return true;
}

bool writeRunFile(const std::string& path, const RunFile& run, std::string& error)
{
    const std::vector<uint8_t> bytes = encodeRunFile(run);
    const FileWrite file = writeRegularFile(path, std::string(bytes.begin(), bytes.end()));
    if (file.status == FileWriteStatus::notAFile) {
        error = "cannot write the run file: it is " + file.kind + ", not a regular file";
        return false;
    }
    if (file.status != FileWriteStatus::written) {
        error = "cannot write the run file";
        return false;
    }
    return true;
}

bool readRunFile(const std::string& path, RunFile& run, std::string& error)
{
    const FileRead file = readRegularFile(path, fileSizeFor(RUN_FILE_MAX_FRAMES));
    switch (file.status) {
    case FileReadStatus::read:
        break;
    case FileReadStatus::cannotOpen:
        error = "cannot open the run file";
        return false;
    case FileReadStatus::notAFile:
        error = "cannot read the run file: it is " + file.kind + ", not a regular file";
        return false;
    case FileReadStatus::tooLarge:
        error = "not a run file (far larger than any run)";
        return false;
    case FileReadStatus::cannotRead:
        error = "cannot read the run file";
        return false;
    }
    return decodeRunFile(std::vector<uint8_t>(file.bytes.begin(), file.bytes.end()), run, error);
}

} // namespace velorun
