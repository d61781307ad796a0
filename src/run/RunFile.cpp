#include "run/RunFile.h"

#include "run/RunClock.h"

#include "run/Fnv1a.h"
#include "framework/AtomicFile.h"
#include "framework/FileLimits.h"
#include "framework/RegularFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

namespace velorun {

namespace {

constexpr char RUN_FILE_MAGIC[8] = {'V', 'E', 'L', 'O', 'R', 'U', 'N', '\x1a'};
constexpr std::size_t PREFIX_SIZE = 8 + 4 + 4 + 8;  // magic, version, frame or tick count, level checksum
constexpr std::size_t TRAILER_SIZE = 8;             // checksum of everything before it

// Version 1: per frame dt, yaw, pitch, keys; the finish as a frame.
constexpr std::size_t FRAME_SIZE = 4 + 4 + 4 + 1;
constexpr std::size_t OUTCOME_V1_SIZE = 8 + 4 + 4 + 12; // finish frame, deaths, top speed, final position
// Version 2: the tick length after the prefix; per tick yaw, pitch, keys;
// the finish as a tick and a fraction of it.
constexpr std::size_t TICK_HEADER_SIZE = 4;
constexpr std::size_t TICK_SIZE = 4 + 4 + 1;
constexpr std::size_t OUTCOME_V2_SIZE = 8 + 4 + 4 + 4 + 12; // finish tick, fraction, deaths, top speed, position

// An exact size, not an upper bound: decodeRunFile refuses a file one byte off. A version 1 run
// without frames takes 24 + 28 + 8 = 60 bytes, a version 2 run of one tick 24 + 4 + 9 + 32 + 8 =
// 77.
constexpr std::size_t fileSizeFor(uint32_t version, uint64_t steps)
{
    if (version == RUN_FILE_VERSION_FRAMES)
        return PREFIX_SIZE + steps * FRAME_SIZE + OUTCOME_V1_SIZE + TRAILER_SIZE;
    return PREFIX_SIZE + TICK_HEADER_SIZE + steps * TICK_SIZE + OUTCOME_V2_SIZE + TRAILER_SIZE;
}

static_assert(std::max(fileSizeFor(RUN_FILE_VERSION_FRAMES, RUN_FILE_MAX_TICKS),
                       fileSizeFor(RUN_FILE_VERSION_TICKS, RUN_FILE_MAX_TICKS))
              == RUN_FILE_MAX_BYTES);

// Little-endian whatever the machine, so a run moves between platforms.
class Writer {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v)
    {
        // Lowest byte first: 0x0102 goes out as 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The bit pattern is stored, not a rounded or printed value, so a replay gets exactly the
    // float that was recorded.
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    std::vector<uint8_t> bytes;
};

// Checks no bounds: whoever reads must have compared the size first. It keeps a reference, so the
// bytes must outlive it.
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
        // Widened before the shift, which goes up to 56 bits, past the width of the int a byte
        // would promote to.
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
    out.u32(run.version);
    out.u32(static_cast<uint32_t>(run.stepCount()));
    out.u64(run.levelChecksum);
    if (run.fixedTick()) {
        out.f32(run.tickLength);
        for (const RunTick& tick : run.ticks) {
            out.f32(tick.yaw);
            out.f32(tick.pitch);
            out.u8(tick.keys);
        }
    } else {
        for (const RunFrame& frame : run.frames) {
            out.f32(frame.dt);
            out.f32(frame.yaw);
            out.f32(frame.pitch);
            out.u8(frame.keys);
        }
    }
    out.u64(static_cast<uint64_t>(run.recorded.finishTick));
    if (run.fixedTick())
        out.f32(run.recorded.finishFraction);
    out.u32(run.recorded.deaths);
    out.f32(run.recorded.topSpeed);
    out.f32(run.recorded.finalPosition.x);
    out.f32(run.recorded.finalPosition.y);
    out.f32(run.recorded.finalPosition.z);
    out.u64(fnv1a64(out.bytes.data(), out.bytes.size()));
    return out.bytes;
}

namespace {

// %g keeps extreme values short: a damaged frame time of 1e19 reads "1e+19" rather than twenty
// digits.
std::string secondsText(float seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(seconds));
    return text;
}

// A key byte with a bit above the four known ones is refused: 0x10 fails, 0x0f passes.
bool validView(float yaw, float pitch, uint8_t keys)
{
    return std::isfinite(yaw) && std::isfinite(pitch) && !(keys & ~RUN_KEY_ALL);
}

// Checked values can still be nonsense written by another tool: a frame time
// that is not a finite non-negative number would make the run's time
// meaningless.
bool readFrames(Reader& in, uint32_t count, RunFile& run, std::string& error)
{
    run.frames.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        RunFrame& frame = run.frames[i];
        frame.dt = in.f32();
        frame.yaw = in.f32();
        frame.pitch = in.f32();
        frame.keys = in.u8();
        // The isfinite test is needed beside the comparisons, as NaN is neither below 0 nor above
        // the maximum and would pass both.
        if (!std::isfinite(frame.dt) || frame.dt < 0.0f || !validView(frame.yaw, frame.pitch, frame.keys)) {
            error = "corrupt run file: frame " + std::to_string(i) + " holds invalid values";
            return false;
        }
        // A frame of exactly 60 s is still accepted.
        if (frame.dt > RUN_FILE_MAX_DT) {
            error = "corrupt run file: frame " + std::to_string(i) + " lasts " + secondsText(frame.dt) +
                    " s, more than the " + std::to_string(static_cast<int>(RUN_FILE_MAX_DT)) + " s a frame may last";
            return false;
        }
    }
    return true;
}

bool readTicks(Reader& in, uint32_t count, RunFile& run, std::string& error)
{
    run.tickLength = in.f32();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(run.tickLength >= RUN_FILE_MIN_TICK && run.tickLength <= RUN_FILE_MAX_TICK)) {
        error = "corrupt run file: a tick of " + secondsText(run.tickLength) + " s is outside " +
                secondsText(RUN_FILE_MIN_TICK) + " to " + secondsText(RUN_FILE_MAX_TICK) + " s";
        return false;
    }
    run.ticks.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        RunTick& tick = run.ticks[i];
        tick.yaw = in.f32();
        tick.pitch = in.f32();
        tick.keys = in.u8();
        if (!validView(tick.yaw, tick.pitch, tick.keys)) {
            error = "corrupt run file: tick " + std::to_string(i) + " holds invalid values";
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

struct RunFileHeader {
    uint32_t version = 0;
    uint32_t count = 0;     // frames or ticks
    std::size_t size = 0;   // of the whole file the count makes
};

// What the first PREFIX_SIZE bytes of a file tell, checked against its
// size (none: not known yet, checked once the file is read); false with a
// reason.
bool checkHeader(const std::vector<uint8_t>& head, std::optional<std::uintmax_t> fileSize, RunFileHeader& header,
                 std::string& error)
{
    if (head.size() < PREFIX_SIZE) {
        error = "not a run file (" + std::to_string(head.size()) + " bytes, shorter than a run file's header)";
        return false;
    }
    if (!std::equal(std::begin(RUN_FILE_MAGIC), std::end(RUN_FILE_MAGIC), head.begin(),
                    [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; })) {
        error = "not a run file (it does not start with the run file signature)";
        return false;
    }
    Reader in(head);
    for (std::size_t i = 0; i < sizeof RUN_FILE_MAGIC; ++i)
        in.u8();
    header.version = in.u32();
    if (header.version != RUN_FILE_VERSION_FRAMES && header.version != RUN_FILE_VERSION_TICKS) {
        error = "run file format version " + std::to_string(header.version) +
                " is not supported (this build reads versions 1 and 2)";
        return false;
    }
    header.count = in.u32();
    const char* steps = header.version == RUN_FILE_VERSION_TICKS ? "ticks" : "frames";
    if (header.count > RUN_FILE_MAX_TICKS) {
        error = "corrupt run file: it claims " + std::to_string(header.count) + " " + steps + ", more than the " +
                std::to_string(RUN_FILE_MAX_TICKS) + " a run may hold";
        return false;
    }
    // The size follows from the count, so a cut-off file is told apart
    // from a damaged one before anything is allocated from the header.
    header.size = fileSizeFor(header.version, header.count);
    if (!fileSize)
        return true;
    if (*fileSize < header.size) {
        error = "truncated run file: " + std::to_string(header.count) + " " + steps + " need " +
                std::to_string(header.size) + " bytes, the file has " + std::to_string(*fileSize);
        return false;
    }
    if (*fileSize > header.size) {
        error = "corrupt run file: " + std::to_string(*fileSize - header.size) + " bytes after the end of the run";
        return false;
    }
    return true;
}

} // namespace

bool decodeRunFile(const std::vector<uint8_t>& bytes, RunFile& run, std::string& error)
{
    RunFileHeader header;
    if (!checkHeader(bytes, bytes.size(), header, error))
        return false;
    // The level checksum follows the magic, version and count.
    Reader in(bytes);
    for (std::size_t i = 0; i < PREFIX_SIZE - 8; ++i)
        in.u8();
    const std::size_t checked = header.size - TRAILER_SIZE;
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i)
        stored |= static_cast<uint64_t>(bytes[checked + static_cast<std::size_t>(i)]) << (8 * i);
    if (stored != fnv1a64(bytes.data(), checked)) {
        error = "corrupt run file: its checksum does not match its contents";
        return false;
    }

    RunFile result;
    result.version = header.version;
    result.levelChecksum = in.u64();
    const bool read = result.fixedTick() ? readTicks(in, header.count, result, error)
                                             : readFrames(in, header.count, result, error);
    if (!read)
        return false;
    result.recorded.finishTick = static_cast<int64_t>(in.u64());
    if (result.fixedTick()) {
        result.recorded.finishFraction = in.f32();
        if (!(result.recorded.finishFraction >= 0.0f && result.recorded.finishFraction <= 1.0f)) {
            error = "corrupt run file: the finish lies outside its tick";
            return false;
        }
    }
    result.recorded.deaths = in.u32();
    result.recorded.topSpeed = in.f32();
    result.recorded.finalPosition.x = in.f32();
    result.recorded.finalPosition.y = in.f32();
    result.recorded.finalPosition.z = in.f32();
    run = std::move(result);
    return true;
}

std::optional<double> runTime(const RunFile& run)
{
    const int64_t finish = run.recorded.finishTick;
    if (!run.recorded.reachedGoal() || finish >= static_cast<int64_t>(run.stepCount()))
        return std::nullopt;
    const int64_t start = firstMoveTick(run);
    if (run.fixedTick())
        return clockedSeconds(start, finish, static_cast<double>(run.recorded.finishFraction),
                              static_cast<double>(run.tickLength));
    double time = 0.0;
    for (int64_t i = start; i <= finish; ++i)
        time += static_cast<double>(run.frames[static_cast<std::size_t>(i)].dt);
    return time;
}

// The slot is ignored: each call moves on by one tick, so it must be called once per simulated
// tick.
std::optional<RunTick> RecordedTicks::next(const TickSlot&)
{
    if (at >= run.ticks.size())
        return std::nullopt;
    return run.ticks[at++];
}

// Before the first tick the caller's yaw and pitch stay as they are; after one tick, that tick's
// view is given for every alpha. With yaws 1.0 and 2.0 and alpha 0.25 the result is 1.25.
void RecordedTicks::viewBetween(float alpha, float& yaw, float& pitch) const
{
    if (at == 0)
        return;
    const RunTick& last = run.ticks[at - 1];
    const RunTick& before = at >= 2 ? run.ticks[at - 2] : last;
    yaw = before.yaw + (last.yaw - before.yaw) * alpha;
    pitch = before.pitch + (last.pitch - before.pitch) * alpha;
}

bool timedAtTheGamesTick(const RunFile& run)
{
    // Exact float equality works here because the file keeps the tick length bit for bit.
    return run.fixedTick() && run.tickLength == TICK_LENGTH;
}

bool writeRunFile(const std::string& path, const RunFile& run, std::string& error)
{
    const std::vector<uint8_t> bytes = encodeRunFile(run);
    error = replaceRegularFile(path, std::string(bytes.begin(), bytes.end()), "the run file");
    return error.empty();
}

bool readRunFile(const std::string& path, RunFile& run, std::string& error)
{
    RegularFileReader file;
    const FileRead opened = file.open(path);
    static const std::string FAR_TOO_LARGE = "not a run file (far larger than any run)";
    switch (opened.status) {
    case FileReadStatus::read:
        break;
    case FileReadStatus::tooLarge:
        error = FAR_TOO_LARGE;
        return false;
    case FileReadStatus::cannotOpen:
        error = "cannot open the run file";
        return false;
    case FileReadStatus::notAFile:
        error = "cannot read the run file: it is " + opened.kind + ", not a regular file";
        return false;
    case FileReadStatus::cannotRead:
        error = "cannot read the run file";
        return false;
    }
    if (file.statedSize() > RUN_FILE_MAX_BYTES) {
        error = FAR_TOO_LARGE;
        return false;
    }
    // The header first: it says how long the file must be, so a file that
    // is no run, or not of the length its header gives, is refused without
    // reading the rest (a sparse file of 100 MB costs nothing to make, and
    // reading it a second).
    std::string bytes;
    if (!file.read(PREFIX_SIZE, bytes)) {
        error = "cannot read the run file";
        return false;
    }
    // A size the system states as less than what was read is no size (a
    // file under /proc), and is checked once the file is read.
    const std::optional<std::uintmax_t> stated = file.statedSize() >= bytes.size()
                                                     ? std::optional<std::uintmax_t>(file.statedSize())
                                                     : std::nullopt;
    RunFileHeader header;
    if (!checkHeader(std::vector<uint8_t>(bytes.begin(), bytes.end()), stated, header, error))
        return false;
    // One byte past the end: a file that grew since it was opened is told.
    bytes.reserve(header.size + 1);
    if (!file.read(header.size + 1 - bytes.size(), bytes)) {
        error = "cannot read the run file";
        return false;
    }
    return decodeRunFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), run, error);
}

} // namespace velorun
