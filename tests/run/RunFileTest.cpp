// Run files: what is written reads back exactly, and every kind of damage is
// refused with a line saying what is wrong.
#include "run/RunFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace velorun {
namespace {

// A version 1 run: variable frames.
RunFile sampleRun()
{
    RunFile run;
    // The version has to be set here because a new RunFile starts as version 2, which sampleTicks
    // relies on.
    run.version = RUN_FILE_VERSION_FRAMES;
    run.levelChecksum = 0x0123456789abcdefULL;
    // Values that do not survive a trip through text: the file keeps bits.
    run.frames = {
        {1.0f / 60.0f, 0.1f, 3.1415927f, RUN_KEY_D},
        {1.0f / 60.0f, -1e-7f, 1.5807964f, RUN_KEY_A | RUN_KEY_SPACE | RUN_KEY_SPACE_PRESSED},
        {0.0f, 12345.678f, 4.7023888f, 0},
    };
    run.recorded.finishTick = 2;
    run.recorded.deaths = 3;
    run.recorded.topSpeed = 41.25f;
    run.recorded.finalPosition = glm::vec3(-8.0f, -0.90000021f, 165.98018f);
    return run;
}

// A version 2 run: ticks, and the finish within one.
RunFile sampleTicks()
{
    RunFile run;
    run.levelChecksum = 0x0123456789abcdefULL;
    run.ticks = {
        {0.1f, 3.1415927f, RUN_KEY_D},
        {-1e-7f, 1.5807964f, RUN_KEY_A | RUN_KEY_SPACE | RUN_KEY_SPACE_PRESSED},
        {12345.678f, 4.7023888f, 0},
    };
    run.recorded.finishTick = 1;
    // The finish falls a third of the way through tick 1, so the run lasts 1.3333333 ticks
    // although it holds three.
    run.recorded.finishFraction = 0.3333333f;
    run.recorded.deaths = 3;
    run.recorded.topSpeed = 41.25f;
    run.recorded.finalPosition = glm::vec3(-8.0f, -0.90000021f, 165.98018f);
    return run;
}

// Each sample fills only one of frames and ticks, so comparing both lists also checks that the
// other one comes back empty. Floats are compared with ==, which leaves no room for rounding on
// the way.
TEST(RunFileTest, BothVersionsReadBackBitForBit)
{
    for (const RunFile& run : {sampleRun(), sampleTicks()}) {
        RunFile back;
        std::string error;
        ASSERT_TRUE(decodeRunFile(encodeRunFile(run), back, error)) << error;
        EXPECT_EQ(back.version, run.version);
        EXPECT_EQ(back.levelChecksum, run.levelChecksum);
        EXPECT_EQ(back.tickLength, run.tickLength);
        EXPECT_EQ(back.frames, run.frames);
        EXPECT_EQ(back.ticks, run.ticks);
        EXPECT_EQ(back.recorded, run.recorded);
    }
}

TEST(RunFileTest, LayoutIsLittleEndianWithFixedSizes)
{
    const std::vector<uint8_t> frames = encodeRunFile(sampleRun());
    // The sum is 99 bytes: a 24 byte header, 13 for each frame (three floats and a key byte), 28
    // for the recorded result and 8 at the end. It is an ASSERT because the indexing below needs
    // those bytes to exist.
    ASSERT_EQ(frames.size(), 24u + 3u * 13u + 28u + 8u);
    EXPECT_EQ(std::memcmp(frames.data(), "VELORUN\x1a", 8), 0);
    EXPECT_EQ(frames[8], 1);  // version
    EXPECT_EQ(frames[12], 3); // frames
    // The level checksum fills bytes 16 to 23, lowest byte first, so 0x0123456789abcdef begins
    // with 0xef and ends with 0x01.
    EXPECT_EQ(frames[16], 0xef);
    EXPECT_EQ(frames[23], 0x01);

    const std::vector<uint8_t> ticks = encodeRunFile(sampleTicks());
    // Version 2 puts a 4 byte tick length after the header, drops the time from each entry (9
    // bytes instead of 13) and adds 4 bytes to the result for the finish fraction: 95 bytes in
    // all.
    ASSERT_EQ(ticks.size(), 24u + 4u + 3u * 9u + 32u + 8u);
    EXPECT_EQ(ticks[8], 2);  // version
    EXPECT_EQ(ticks[12], 3); // ticks
    float tick = 0.0f;
    // memcpy reads the float wherever it lies in the buffer, with no demand on alignment; it takes
    // the host's byte order, so this check expects a little-endian machine.
    std::memcpy(&tick, &ticks[24], 4);
    EXPECT_EQ(tick, TICK_LENGTH);
    float fraction = 0.0f;
    // Offset 63: header, tick length and three ticks take 55 bytes, and the fraction sits 8 bytes
    // into the result.
    std::memcpy(&fraction, &ticks[24 + 4 + 27 + 8], 4);
    EXPECT_EQ(fraction, 0.3333333f);
}

TEST(RunFileTest, ARunsTimeIsItsTicksAndTheFractionOfTheLastOrItsFramesSum)
{
    const RunFile ticks = sampleTicks();
    EXPECT_EQ(runTime(ticks), (1.0 + static_cast<double>(0.3333333f)) * static_cast<double>(TICK_LENGTH));
    RunFile frames = sampleRun();
    // The finish frame counts in full, but frame 2 lasts 0 s, so only the two frames of 1/60 s add
    // up. D is down in frame 0, so nothing is taken off the front.
    EXPECT_EQ(runTime(frames), static_cast<double>(1.0f / 60.0f) * 2.0);
    frames.recorded.finishTick = -1;
    EXPECT_FALSE(runTime(frames));
    RunFile beyond = sampleTicks();
    // Three ticks have the indexes 0 to 2, so 3 is the first value out of range.
    beyond.recorded.finishTick = 3;
    EXPECT_FALSE(runTime(beyond)) << "a finish after the last tick is no finish";
}

// Takes the bytes by value, so the caller's good file stays intact for the next case. The checksum
// is not renewed, which lets a case show which checks come before it.
std::vector<uint8_t> withByte(std::vector<uint8_t> bytes, std::size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST(RunFileTest, AFrameMayHitchForUpToAMinute)
{
    RunFile run = sampleRun();
    // The limit itself is allowed; the 61 s frame in the next test is refused.
    run.frames[1].dt = RUN_FILE_MAX_DT;
    RunFile back;
    std::string error;
    ASSERT_TRUE(decodeRunFile(encodeRunFile(run), back, error)) << error;
    EXPECT_EQ(back.frames[1].dt, 60.0f);
}

TEST(RunFileTest, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = encodeRunFile(sampleRun());
    RunFile withNan = sampleRun();
    // The encoder writes bad values without complaint and gives them a matching checksum, so these
    // files get as far as the check of each frame.
    withNan.frames[1].dt = std::numeric_limits<float>::quiet_NaN();
    RunFile withStrayBits = sampleRun();
    withStrayBits.frames[0].keys = 0x80;
    // Finite, but a step no frame takes: the player would land at infinity.
    RunFile withHugeStep = sampleRun();
    withHugeStep.frames[2].dt = 1e19f;
    RunFile withLongStep = sampleRun();
    withLongStep.frames[0].dt = 61.0f;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);

    // The expected messages also fix the order of the checks. Version 3 and the huge count are
    // patched in under a stale checksum, yet each must be reported by its own message. Setting
    // byte 15, the top byte of the count, to 0xff turns 3 into 0xff000003, which is 4278190083,
    // and that must be refused before any size is worked out from it.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a run file (0 bytes, shorter than a run file's header)"},
        {"text", std::vector<uint8_t>(40, 'x'), "not a run file (it does not start with the run file signature)"},
        {"newer version", withByte(good, 8, 3), "run file format version 3 is not supported (this build reads versions 1 and 2)"},
        {"cut in a frame", cut(good, 24 + 13 + 5),
         "truncated run file: 3 frames need 99 bytes, the file has 42"},
        {"cut before the checksum", cut(good, good.size() - 1),
         "truncated run file: 3 frames need 99 bytes, the file has 98"},
        {"a byte more", longer, "corrupt run file: 1 bytes after the end of the run"},
        {"a frame byte changed", withByte(good, 24 + 13 + 2, good[24 + 13 + 2] ^ 0x10),
         "corrupt run file: its checksum does not match its contents"},
        {"a frame count too large", withByte(good, 15, 0xff),
         "corrupt run file: it claims 4278190083 frames, more than the 10000000 a run may hold"},
        {"a frame time that is not a number", encodeRunFile(withNan),
         "corrupt run file: frame 1 holds invalid values"},
        {"unknown key bits", encodeRunFile(withStrayBits), "corrupt run file: frame 0 holds invalid values"},
        {"a frame of 1e19 s", encodeRunFile(withHugeStep),
         "corrupt run file: frame 2 lasts 1e+19 s, more than the 60 s a frame may last"},
        {"a frame over a minute", encodeRunFile(withLongStep),
         "corrupt run file: frame 0 lasts 61 s, more than the 60 s a frame may last"},
    };
    for (const auto& c : cases) {
        RunFile run;
        std::string error;
        EXPECT_FALSE(decodeRunFile(c.bytes, run, error)) << c.what;
        // The whole text is compared, so rewording a message in the decoder means changing it here
        // too.
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(RunFileTest, DamagedTickFilesAreRefused)
{
    const std::vector<uint8_t> good = encodeRunFile(sampleTicks());
    // Each change is made to a fresh sample before encoding, so the checksum matches and only the
    // changed value can be the reason for refusal.
    const auto with = [](const std::function<void(RunFile&)>& change) {
        RunFile run = sampleTicks();
        change(run);
        return encodeRunFile(run);
    };
    // A NaN fails every ordered comparison, so a range check written as "below the minimum or
    // above the maximum" would let it through. The NaN cases for tick length and finish fraction
    // guard against that.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"cut in a tick", cut(good, 28 + 9 + 4), "truncated run file: 3 ticks need 95 bytes, the file has 41"},
        {"a view that is not a number", with([](RunFile& r) { r.ticks[2].pitch = NAN; }),
         "corrupt run file: tick 2 holds invalid values"},
        {"unknown key bits", with([](RunFile& r) { r.ticks[0].keys = 0x10; }),
         "corrupt run file: tick 0 holds invalid values"},
        {"no tick length", with([](RunFile& r) { r.tickLength = 0.0f; }),
         "corrupt run file: a tick of 0 s is outside 0.0001 to 0.1 s"},
        {"a tick of a second", with([](RunFile& r) { r.tickLength = 1.0f; }),
         "corrupt run file: a tick of 1 s is outside 0.0001 to 0.1 s"},
        {"a tick that is not a number", with([](RunFile& r) { r.tickLength = NAN; }),
         "corrupt run file: a tick of nan s is outside 0.0001 to 0.1 s"},
        {"a finish past its tick", with([](RunFile& r) { r.recorded.finishFraction = 1.5f; }),
         "corrupt run file: the finish lies outside its tick"},
        {"a finish fraction that is not a number", with([](RunFile& r) { r.recorded.finishFraction = NAN; }),
         "corrupt run file: the finish lies outside its tick"},
    };
    for (const auto& c : cases) {
        RunFile run;
        std::string error;
        EXPECT_FALSE(decodeRunFile(c.bytes, run, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

} // namespace
} // namespace velorun
