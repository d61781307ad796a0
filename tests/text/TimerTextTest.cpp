/*
 * Pins the exact text of the run timer and of the replay status line, using tables of inputs and
 * expected strings. Both tables sit mostly on boundaries, where rounding up instead of cutting off
 * would show.
 */
#include "text/TimerText.h"

#include <gtest/gtest.h>

using namespace velorun;

namespace {
// A tick is 100 nanoseconds, so a millisecond is 10,000 of them.
constexpr int64_t TICKS_PER_SECOND = 10'000'000;
constexpr int64_t TICKS_PER_MS = 10'000;
} // namespace

TEST(TimerText, FormatsMinutesSecondsAndMilliseconds)
{
    // The third row is 70,429,999 ticks, one short of 7.043 seconds, and must still read 07.042.
    const struct {
        int64_t ticks;
        const char* text;
    } cases[] = {
        {0, "00:00.000"},
        {7'042 * TICKS_PER_MS, "00:07.042"},
        {7'042 * TICKS_PER_MS + TICKS_PER_MS - 1, "00:07.042"}, // partial milliseconds are dropped
        {61'500 * TICKS_PER_MS, "01:01.500"},
        {(3 * 60 + 15) * TICKS_PER_SECOND + 500 * TICKS_PER_MS, "03:15.500"},
        {59'999 * TICKS_PER_MS, "00:59.999"},
        {99 * 60 * TICKS_PER_SECOND + 59'999 * TICKS_PER_MS, "99:59.999"},
        {100 * 60 * TICKS_PER_SECOND + 1'001 * TICKS_PER_MS, "100:01.001"}, // minutes never wrap
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTimerText(c.ticks), c.text) << c.ticks << " ticks";
}

TEST(TimerText, ReplayStatusNamesTheRunAndShowsWholePercentSpeedAndPause)
{
    // Step 1711 of 1712 is 99.94 percent and must read 99. The length is cut too, 14.2535 to
    // 14.253, and 83333.33 seconds is 1388 minutes and 53.33 seconds. Rows that leave out speed
    // and pause expect neither in the text.
    const struct {
        ReplayStatus status;
        const char* text;
    } cases[] = {
        {{"level.vrun", 0, 1712, 14.2535}, "REPLAY level.vrun 0% of 00:14.253"},
        {{"level.vrun", 856, 1712, 14.2535}, "REPLAY level.vrun 50% of 00:14.253"},
        {{"level.vrun", 1711, 1712, 14.2535}, "REPLAY level.vrun 99% of 00:14.253"}, // not done until the last step
        {{"level.vrun", 1712, 1712, 14.2535}, "REPLAY level.vrun 100% of 00:14.253"},
        {{"long.vrun", 9'999'999, 10'000'000, 83333.33}, "REPLAY long.vrun 99% of 1388:53.330"}, // no overflow
        {{"a.vrun", 0, 10, 1.0, 0.25, true}, "REPLAY a.vrun 0% of 00:01.000 0.25x PAUSED"},
        {{"a.vrun", 0, 10, 1.0, 4.0, false}, "REPLAY a.vrun 0% of 00:01.000 4x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatReplayStatus(c.status), c.text) << c.text;
}
