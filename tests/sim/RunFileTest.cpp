// Run files: what is written reads back exactly, and every kind of damage is
// refused with a line saying what is wrong.
#include "run/RunFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace velorun {
namespace {

// Builds the run the tests here start from: encoded and decoded again it must come back equal, and
// the refusal cases change either its fields before encoding or its bytes after. Each call returns
// a fresh copy, so a test may alter its own freely.
RunFile sampleRun()
{
    RunFile run;
    // Eight different bytes, so a swapped byte order shows up in the layout test.
    run.levelChecksum = 0x0123456789abcdefULL;
    // Values that do not survive a trip through text: the file keeps bits.
    run.frames = {
        {1.0f / 60.0f, 0.1f, 3.1415927f, RUN_KEY_D},
        {1.0f / 60.0f, -1e-7f, 1.5807964f, RUN_KEY_A | RUN_KEY_SPACE | RUN_KEY_SPACE_PRESSED},
        {0.0f, 12345.678f, 4.7023888f, 0},
    };
    // Counted from zero: 2 is the last of the three frames.
    run.recorded.finishFrame = 2;
    run.recorded.deaths = 3;
    run.recorded.topSpeed = 41.25f;
    run.recorded.finalPosition = glm::vec3(-8.0f, -0.90000021f, 165.98018f);
    return run;
}

TEST(RunFileTest, ReadsBackBitForBit)
{
    RunFile back;
    std::string error;
    ASSERT_TRUE(decodeRunFile(encodeRunFile(sampleRun()), back, error)) << error;
    const RunFile run = sampleRun();
    EXPECT_EQ(back.levelChecksum, run.levelChecksum);
    EXPECT_EQ(back.frames, run.frames);
    EXPECT_EQ(back.recorded, run.recorded);
}

TEST(RunFileTest, LayoutIsLittleEndianWithFixedSizes)
{
    const std::vector<uint8_t> bytes = encodeRunFile(sampleRun());
    // Header, three frames of 13 bytes (three floats and one byte of keys), the recorded result,
    // then the file's own checksum: 24 + 39 + 28 + 8 = 99, the size the truncation messages below
    // quote.
    ASSERT_EQ(bytes.size(), 24u + 3u * 13u + 28u + 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "VELORUN\x1a", 8), 0);
    EXPECT_EQ(bytes[8], 1);  // version
    EXPECT_EQ(bytes[12], 3); // frames
    // The level checksum fills bytes 16 to 23, lowest byte first: 0xef leads and 0x01 ends it.
    EXPECT_EQ(bytes[16], 0xef);
    EXPECT_EQ(bytes[23], 0x01);
}

// Takes the bytes by value, so the caller's good file stays whole for the next case. The index is
// not checked and must lie inside the file.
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
    // The limit itself is still accepted; the 61 s frame in the next test is refused.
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
    // Changed before encoding, so the file carries a matching checksum and the decoder has to find
    // the bad value itself.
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

    // Each case expects one exact message, so the order of the decoder's checks matters. Setting
    // byte 15, the top byte of the frame count, to 0xff gives 0xff000003 = 4278190083 frames and
    // also spoils the checksum, yet the count must be what is reported. Cutting at 24 + 13 + 5
    // leaves 42 bytes: the header, one frame and part of the second.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a run file (0 bytes, shorter than a run file's header)"},
        {"text", std::vector<uint8_t>(40, 'x'), "not a run file (it does not start with the run file signature)"},
        {"newer version", withByte(good, 8, 2), "run file format version 2 is not supported (this build reads version 1)"},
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
        EXPECT_EQ(error, c.error) << c.what;
    }
}

} // namespace
} // namespace velorun
