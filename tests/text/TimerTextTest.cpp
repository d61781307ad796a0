#include "text/TimerText.h"

#include "framework/Clock.h"
#include "scene/Game.h"

#include <gtest/gtest.h>

using namespace velorun;

namespace {
constexpr int64_t TICKS_PER_SECOND = 10'000'000;
constexpr int64_t TICKS_PER_MS = 10'000;
} // namespace

TEST(TimerText, FormatsMinutesSecondsAndMilliseconds)
{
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

TEST(TimerText, StaysAtTheFinishTimeOnceFinished)
{
    EXPECT_EQ(timerReading(false, 111, 555), 555);
    EXPECT_EQ(timerReading(true, 111, 555), 111);

    // A game of its own that outlives the test: Game::instance() keeps pointing at it.
    auto* game = new Game(nullptr, new PlainNode);
    game->finished = true;
    game->finishTicks = startTime + 7'042 * TICKS_PER_MS;
    EXPECT_EQ(currentTimerText(*game), "00:07.042");
    EXPECT_EQ(currentTimerText(*game), "00:07.042");
}

TEST(TimerText, ReplayProgressIsWholePercentAndTheRunsLength)
{
    const struct {
        std::size_t played;
        std::size_t steps;
        const char* text;
    } cases[] = {
        {0, 1712, "REPLAY 0% of 00:14.253"},
        {856, 1712, "REPLAY 50% of 00:14.253"},
        {1711, 1712, "REPLAY 99% of 00:14.253"}, // not done until the last step
        {1712, 1712, "REPLAY 100% of 00:14.253"},
        {9'999'999, 10'000'000, "REPLAY 99% of 00:14.253"}, // no overflow at the largest file
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatReplayProgress(c.played, c.steps, 14.2535), c.text) << c.played;
}
