/*
 * Pins down when a run's clock starts and how the time follows from it, for a finished run file
 * and for a clock fed tick by tick. File cases go from a hand-built run through firstMoveTick to
 * runTime, while the live clock takes its note calls in tick order and is then asked through
 * startFor. Both keep one rule: the first strafe or jump starts the clock, and a finish that comes
 * before it counts from tick 0.
 */
#include "run/RunClock.h"
#include "text/TimerText.h"

#include <gtest/gtest.h>

namespace velorun {
namespace {

constexpr double TICK = static_cast<double>(TICK_LENGTH);

// A run of 1000 ticks, turning the view all along, that touched the goal a
// quarter into tick 900, with these keys at these ticks.
RunFile turningRun(std::initializer_list<std::pair<int, uint8_t>> keys)
{
    RunFile run;
    for (int i = 0; i < 1000; ++i)
        run.ticks.push_back(RunTick{0.01f * static_cast<float>(i), 3.14f - 0.001f * static_cast<float>(i), 0});
    // The index is unchecked, so a tick must lie in 0 to 999; a tick listed twice keeps the later
    // bits.
    for (const auto& [tick, bits] : keys)
        run.ticks[static_cast<std::size_t>(tick)].keys = bits;
    run.recorded.finishTick = 900;
    run.recorded.finishFraction = 0.25f;
    return run;
}

TEST(RunClockTest, AFilesClockStartsAtTheFirstStrafeOrJumpUpToItsFinish)
{
    const struct {
        const char* name;
        RunFile run;
        int64_t start;
    } cases[] = {
        {"no key: from tick 0", turningRun({}), 0},
        {"A", turningRun({{300, RUN_KEY_A}, {400, RUN_KEY_D}}), 300},
        {"D at the first tick", turningRun({{0, RUN_KEY_D}}), 0},
        {"held Space", turningRun({{17, RUN_KEY_SPACE}}), 17},
        {"a tap of Space shorter than a tick", turningRun({{42, RUN_KEY_SPACE_PRESSED}}), 42},
        {"bits no key stands for do not count", turningRun({{5, 0xF0}, {6, RUN_KEY_A}}), 6},
        {"at the finish tick", turningRun({{900, RUN_KEY_D}}), 900},
        {"only after the finish: from tick 0", turningRun({{901, RUN_KEY_D}}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstMoveTick(c.run), c.start) << c.name;
        // A start at 300 leaves 600.25 ticks to the finish at 900.25. The comparison is exact, so
        // another order of rounding in runTime can fail it.
        EXPECT_EQ(runTime(c.run), (900.0 - static_cast<double>(c.start) + 0.25) * TICK) << c.name;
    }
}

TEST(RunClockTest, ARunWhoseFirstKeyComesAtTick300IsTwoAndAHalfSecondsShorter)
{
    const RunFile late = turningRun({{300, RUN_KEY_D}});
    const RunFile early = turningRun({{0, RUN_KEY_D}});
    EXPECT_DOUBLE_EQ(*runTime(early) - *runTime(late), 300.0 * TICK); // 2.5 s of ticks of 1/120 s, as floats hold them
    EXPECT_EQ(runMilliseconds(*runTime(early)) - runMilliseconds(*runTime(late)), 2500);
}

TEST(RunClockTest, AVersion1RunCountsItsFrameTimesFromTheFirstMovesFrame)
{
    RunFile run;
    run.version = RUN_FILE_VERSION_FRAMES;
    // Powers of two add without rounding: 1 + 0.5 + 0.25 + 0.125 = 1.875. The 8 s frame comes
    // after finish frame 3 and must stay out of the sum.
    for (const float dt : {1.0f, 0.5f, 0.25f, 0.125f, 8.0f})
        run.frames.push_back(RunFrame{dt, 0.0f, 3.14f, 0});
    run.recorded.finishTick = 3;
    EXPECT_EQ(runTime(run), 1.875) << "no key: every frame";
    run.frames[1].keys = RUN_KEY_A;
    EXPECT_EQ(firstMoveTick(run), 1);
    EXPECT_EQ(runTime(run), 0.875) << "the first move's frame counts";
}

TEST(RunClockTest, ThePlayedClockStartsOnceAndAFinishBeforeItCountsFromTick0)
{
    RunClock clock;
    clock.note(0, false);
    clock.note(1, false);
    EXPECT_FALSE(clock.started());
    EXPECT_EQ(clock.startFor(1), 0);
    clock.note(2, true);
    // A second move must not shift the start, which stays at 2.
    clock.note(3, true);
    EXPECT_TRUE(clock.started());
    EXPECT_EQ(clock.startFor(5), 2);
    EXPECT_EQ(clock.startFor(2), 2);
    EXPECT_EQ(clock.startFor(1), 0) << "a touch found a tick back, before the first move";
}

TEST(RunClockTest, TicksAreCountedFromTheStartBeforeTheyBecomeSeconds)
{
    EXPECT_EQ(clockedSeconds(300, 1500, 0.0, TICK), 1200.0 * TICK);
    EXPECT_EQ(clockedSeconds(0, 0, 0.5, TICK), 0.5 * TICK);
    // Equal counts of ticks from the start give one time, however late the start.
    EXPECT_EQ(clockedSeconds(9'000'000, 9'000'120, 0.75, TICK), clockedSeconds(0, 120, 0.75, TICK));
}

} // namespace
} // namespace velorun
