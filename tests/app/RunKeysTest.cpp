// The window's key events as a run's key bits: what the run carries is
// exactly what the window delivered within the frame.
#include "run/Practice.h"
#include "run/RunFile.h"
#include "app/RunKeys.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace velorun {
namespace {

// Stands in for the window's key state. RunKeys is built on it once, and the tests change the keys
// afterwards, so held keys and delivered events can be set apart: a tap is two events with nothing
// held, and a key held from before is held with no press.
struct HeldSet final : KeyState {
    std::set<int> keys;
    bool isHeld(int key) const override { return keys.count(key) > 0; }
};

TEST(RunKeysTest, ATickCarriesTheHeldKeysAndAnyPressSinceTheTickBefore)
{
    using Events = std::vector<std::pair<int, int>>;
    // The events come first and heldAfter is what is still down when the tick looks. For the tap,
    // press and release leave nothing held, so only RUN_KEY_SPACE_PRESSED is expected; a strafe
    // tap has no such bit of its own and shows as plain RUN_KEY_D. A repeat is not a press.
    const struct {
        const char* name;
        Events events;
        std::set<int> heldAfter;
        uint8_t bits;
    } cases[] = {
        {"nothing", {}, {}, 0},
        {"strafing", {{GLFW_KEY_A, GLFW_PRESS}}, {GLFW_KEY_A}, RUN_KEY_A},
        {"both strafes held", {}, {GLFW_KEY_A, GLFW_KEY_D}, RUN_KEY_A | RUN_KEY_D},
        {"space pressed and held", {{GLFW_KEY_SPACE, GLFW_PRESS}}, {GLFW_KEY_SPACE},
         RUN_KEY_SPACE | RUN_KEY_SPACE_PRESSED},
        {"a tap between two ticks", {{GLFW_KEY_SPACE, GLFW_PRESS}, {GLFW_KEY_SPACE, GLFW_RELEASE}}, {},
         RUN_KEY_SPACE_PRESSED},
        {"a strafe tap between two ticks", {{GLFW_KEY_D, GLFW_PRESS}, {GLFW_KEY_D, GLFW_RELEASE}}, {}, RUN_KEY_D},
        {"space held from before", {{GLFW_KEY_SPACE, GLFW_REPEAT}}, {GLFW_KEY_SPACE}, RUN_KEY_SPACE},
        {"space let go", {{GLFW_KEY_SPACE, GLFW_RELEASE}}, {}, 0},
    };
    // Each case gets its own held keys and RunKeys, so a press kept from one case cannot show up
    // in the next.
    for (const auto& c : cases) {
        HeldSet held;
        RunKeys keys(held);
        keys.beginFrame();
        for (const auto& [key, action] : c.events)
            EXPECT_TRUE(keys.claim(key, action)) << c.name;
        held.keys = c.heldAfter;
        EXPECT_EQ(keys.bits(), c.bits) << c.name;
        // A second frame begins with no tick taken in between. Reading bits() must not use a press
        // up; only takeTickBits() does that.
        keys.beginFrame();
        EXPECT_EQ(keys.bits(), c.bits) << c.name << ": a frame that ran no tick keeps its presses for the next";
        EXPECT_EQ(keys.takeTickBits(), c.bits) << c.name;
        // Masked to the press bit, because a key that is still held goes on being carried by later
        // ticks: in "space pressed and held" RUN_KEY_SPACE may rightly remain.
        EXPECT_EQ(keys.takeTickBits() & RUN_KEY_SPACE_PRESSED, 0) << c.name << ": a press counts for one tick";
    }
}

// Claiming a key means the rest of the game does not get it. W and F12 are passed on while playing
// but claimed while watching, so the same key must be tried in both modes.
TEST(RunKeysTest, OtherKeysPassOnAndWatchingClaimsWhatWouldMoveThePlayer)
{
    HeldSet held;
    RunKeys playing(held);
    for (int key : {GLFW_KEY_F3, GLFW_KEY_F12, GLFW_KEY_W, GLFW_KEY_ESCAPE, GLFW_KEY_R, GLFW_KEY_F1})
        EXPECT_FALSE(playing.claim(key, GLFW_PRESS)) << key;
    EXPECT_TRUE(playing.claim(GLFW_KEY_BACKSPACE, GLFW_PRESS));
    EXPECT_TRUE(playing.restartRequested);
    EXPECT_TRUE(playing.claim(GLFW_KEY_G, GLFW_PRESS));
    // The release is claimed as well but must not switch again, or ghostToggled would be back to
    // false below.
    EXPECT_TRUE(playing.claim(GLFW_KEY_G, GLFW_RELEASE));
    EXPECT_TRUE(playing.ghostToggled);

    RunKeys watching(held, true);
    for (int key : {GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_SPACE, GLFW_KEY_W, GLFW_KEY_S, GLFW_KEY_F12, GLFW_KEY_BACKSPACE})
        EXPECT_TRUE(watching.claim(key, GLFW_PRESS)) << key;
    // Escape's release passes through even while watching, so the run can still be left.
    EXPECT_FALSE(watching.claim(GLFW_KEY_ESCAPE, GLFW_RELEASE));
    // The keys are really down here, not just pressed as events, and a watched run must still
    // carry no bits from them.
    held.keys = {GLFW_KEY_A, GLFW_KEY_SPACE};
    EXPECT_EQ(watching.bits(), 0);
    EXPECT_FALSE(watching.restartRequested) << "a watched run is not restarted";
}

// K and F6 switch the HUD's keys display and frame-rate counter, in play and
// while watching alike: a press is a switch, and a new frame forgets it.
TEST(RunKeysTest, KAndF6SwitchTheHudsAdditionsWhetherPlayingOrWatching)
{
    HeldSet held;
    for (const bool watching : {false, true}) {
        RunKeys keys(held, watching);
        keys.beginFrame();
        EXPECT_TRUE(keys.claim(GLFW_KEY_K, GLFW_PRESS)) << watching;
        EXPECT_TRUE(keys.claim(GLFW_KEY_K, GLFW_RELEASE)) << watching;
        EXPECT_TRUE(keys.claim(GLFW_KEY_F6, GLFW_PRESS)) << watching;
        EXPECT_TRUE(keys.keysToggled) << watching;
        EXPECT_TRUE(keys.frameRateToggled) << watching;
        // The repeat is claimed so that it goes nowhere else, yet it must not flip the switch: a
        // second flip would leave frameRateToggled false.
        EXPECT_TRUE(keys.claim(GLFW_KEY_F6, GLFW_REPEAT)) << watching;
        EXPECT_TRUE(keys.frameRateToggled) << watching << ": a held key is one switch";
        keys.beginFrame();
        // These switches are dropped by the new frame whether or not a tick ran, unlike a press of
        // Space, which waits for one.
        EXPECT_FALSE(keys.keysToggled || keys.frameRateToggled) << watching;
    }
}

// P switches practice mode; C and V save and go back only in it, on the
// frame's last tick, once; Shift+Backspace is a restart at the checkpoint
// when one was reached, else Backspace's restart. Watching, none of it.
TEST(RunKeysTest, PracticeKeysReachTheFramesLastTickOnceAndOnlyInPracticeMode)
{
    HeldSet held;
    RunKeys keys(held);
    keys.beginFrame();
    EXPECT_TRUE(keys.claim(GLFW_KEY_C, GLFW_PRESS));
    EXPECT_TRUE(keys.claim(GLFW_KEY_V, GLFW_PRESS));
    // These two presses must also leave nothing behind. When practice mode is switched on below,
    // the results hold no RUN_PRACTICE_RESTORE from this V.
    EXPECT_EQ(keys.takePracticeBits(true), 0) << "no practice mode: C and V do nothing";

    EXPECT_TRUE(keys.claim(GLFW_KEY_P, GLFW_PRESS));
    EXPECT_TRUE(keys.claim(GLFW_KEY_P, GLFW_RELEASE));
    EXPECT_TRUE(keys.practice);
    EXPECT_TRUE(keys.claim(GLFW_KEY_C, GLFW_PRESS));
    // Passing false reports the mode alone and leaves the save waiting; the next call, with true,
    // hands it out and uses it up.
    EXPECT_EQ(keys.takePracticeBits(false), RUN_PRACTICE_ON) << "not before the frame's last tick";
    EXPECT_EQ(keys.takePracticeBits(true), RUN_PRACTICE_ON | RUN_PRACTICE_SAVE);
    EXPECT_EQ(keys.takePracticeBits(true), RUN_PRACTICE_ON) << "taken once";
    keys.claim(GLFW_KEY_V, GLFW_PRESS);
    // No bits are taken between the press and this new frame, so the restore has to survive it.
    keys.beginFrame();
    EXPECT_EQ(keys.takePracticeBits(true), RUN_PRACTICE_ON | RUN_PRACTICE_RESTORE)
        << "a frame that ran no tick keeps it for the next";

    // Without a checkpoint the request turns into restartRequested; with one it turns into a
    // practice bit instead. Never both.
    for (const bool reached : {false, true}) {
        // The first round leaves restartRequested true and the second expects it false after its
        // own press, so a new frame has to start here.
        keys.beginFrame();
        held.keys = {GLFW_KEY_LEFT_SHIFT};
        EXPECT_TRUE(keys.claim(GLFW_KEY_BACKSPACE, GLFW_PRESS));
        // Shift is let go before the request is resolved: what counts is whether it was held when
        // Backspace was claimed.
        held.keys.clear();
        EXPECT_TRUE(keys.checkpointRestartRequested);
        EXPECT_FALSE(keys.restartRequested);
        keys.resolveCheckpointRestart(reached);
        EXPECT_EQ(keys.restartRequested, !reached);
        // Masked, since practice mode is still on and RUN_PRACTICE_ON comes with it.
        EXPECT_EQ(keys.takePracticeBits(true) & RUN_PRACTICE_TO_CHECKPOINT, reached ? RUN_PRACTICE_TO_CHECKPOINT : 0);
    }
    keys.claim(GLFW_KEY_P, GLFW_PRESS);
    EXPECT_EQ(keys.takePracticeBits(true), 0) << "P again: practice mode off";

    RunKeys watching(held, true);
    held.keys = {GLFW_KEY_RIGHT_SHIFT};
    for (int key : {GLFW_KEY_P, GLFW_KEY_C, GLFW_KEY_BACKSPACE})
        watching.claim(key, GLFW_PRESS);
    // Resolved as if a checkpoint had been reached, with a shift held during Backspace: even then
    // a watched run gets neither kind of restart.
    watching.resolveCheckpointRestart(true);
    EXPECT_FALSE(watching.practice);
    EXPECT_FALSE(watching.restartRequested);
    EXPECT_EQ(watching.takePracticeBits(true), 0);
}

TEST(RunKeysTest, TheCourseListTakesItsKeysOnlyWhileOpenAndEscapeClosesItNotTheGame)
{
    HeldSet held;
    RunKeys keys(held);
    for (int key : {GLFW_KEY_UP, GLFW_KEY_DOWN, GLFW_KEY_ENTER, GLFW_KEY_ESCAPE})
        EXPECT_FALSE(keys.claim(key, GLFW_PRESS)) << key << ": free while the list is closed";
    EXPECT_FALSE(keys.claim(GLFW_KEY_ESCAPE, GLFW_RELEASE)) << "Escape still ends the game";
    EXPECT_TRUE(keys.claim(GLFW_KEY_TAB, GLFW_PRESS));
    EXPECT_TRUE(keys.claim(GLFW_KEY_TAB, GLFW_RELEASE));
    EXPECT_TRUE(keys.claim(GLFW_KEY_F5, GLFW_PRESS));
    EXPECT_TRUE(keys.listToggled);
    EXPECT_TRUE(keys.reloadRequested);

    // Clears the reload asked for above, so that reloadRequested further down tells only of the F5
    // pressed under the open list.
    keys.beginFrame();
    // The test opens the list itself: listToggled is only a request, and listOpen is what changes
    // how keys are claimed.
    keys.listOpen = true;
    const std::pair<int, int> events[] = {
        {GLFW_KEY_DOWN, GLFW_PRESS}, {GLFW_KEY_DOWN, GLFW_REPEAT}, {GLFW_KEY_UP, GLFW_PRESS}, // one down
        {GLFW_KEY_A, GLFW_PRESS},    {GLFW_KEY_SPACE, GLFW_PRESS}, {GLFW_KEY_BACKSPACE, GLFW_PRESS},
        {GLFW_KEY_F5, GLFW_PRESS},   {GLFW_KEY_ENTER, GLFW_PRESS}, {GLFW_KEY_ESCAPE, GLFW_PRESS},
    };
    for (const auto& [key, action] : events)
        EXPECT_TRUE(keys.claim(key, action)) << key;
    // Down, its repeat and Up add up to 1 + 1 - 1 = 1, so a held arrow goes on moving through the
    // list.
    EXPECT_EQ(keys.listMoves, 1);
    EXPECT_TRUE(keys.listChosen);
    EXPECT_TRUE(keys.listClosed);
    EXPECT_FALSE(keys.restartRequested) << "nothing is played under the list";
    EXPECT_FALSE(keys.reloadRequested);
    EXPECT_EQ(keys.takeTickBits(), 0);

    // The list is closed by the press; its release must not end the game.
    keys.beginFrame();
    keys.listOpen = false;
    // This release belongs to the Escape press claimed while the list was open. It is claimed
    // once; the next press and release pass on as usual.
    EXPECT_TRUE(keys.claim(GLFW_KEY_ESCAPE, GLFW_RELEASE));
    EXPECT_FALSE(keys.claim(GLFW_KEY_ESCAPE, GLFW_PRESS));
    EXPECT_FALSE(keys.claim(GLFW_KEY_ESCAPE, GLFW_RELEASE));

    RunKeys watching(held, true);
    for (int key : {GLFW_KEY_TAB, GLFW_KEY_F5})
        EXPECT_FALSE(watching.claim(key, GLFW_PRESS)) << key << ": a watched run has no course list or reload";
}

TEST(RunKeysTest, WatchingKeysCountOncePerFrameAndOnlyWhileWatching)
{
    HeldSet held;
    RunKeys playing(held);
    for (int key : {GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_UP, GLFW_KEY_DOWN, GLFW_KEY_F})
        EXPECT_FALSE(playing.claim(key, GLFW_PRESS)) << key << ": free for the game while playing";

    RunKeys watching(held, true);
    const std::pair<int, int> events[] = {
        {GLFW_KEY_SPACE, GLFW_PRESS}, {GLFW_KEY_SPACE, GLFW_RELEASE},                         // pause
        {GLFW_KEY_RIGHT, GLFW_PRESS}, {GLFW_KEY_RIGHT, GLFW_REPEAT}, {GLFW_KEY_RIGHT, GLFW_REPEAT}, // held: 3 seeks
        {GLFW_KEY_LEFT, GLFW_PRESS}, {GLFW_KEY_LEFT, GLFW_RELEASE},                            // one back
        {GLFW_KEY_UP, GLFW_PRESS}, {GLFW_KEY_UP, GLFW_REPEAT}, {GLFW_KEY_UP, GLFW_PRESS},      // twice faster
        {GLFW_KEY_DOWN, GLFW_PRESS},                                                           // once slower
        {GLFW_KEY_F, GLFW_PRESS}, {GLFW_KEY_F, GLFW_RELEASE}, {GLFW_KEY_F, GLFW_PRESS},        // F twice: no change
    };
    for (const auto& [key, action] : events)
        EXPECT_TRUE(watching.claim(key, action)) << key;
    // Space is pressed once. Seeks count repeats, so Right gives 3 and Left takes 1, leaving 2.
    // Speed counts presses only, so Up gives 2 and Down takes 1, leaving 1. F is pressed twice,
    // which cancels out.
    EXPECT_TRUE(watching.pauseToggled);
    EXPECT_EQ(watching.seekSteps, 2);
    EXPECT_EQ(watching.speedSteps, 1);
    EXPECT_FALSE(watching.viewToggled);
    EXPECT_EQ(watching.bits(), 0) << "Space pauses; it is no jump";
    // All that was counted is for one frame; left standing, the same seek would be made again in
    // the next.
    watching.beginFrame();
    EXPECT_FALSE(watching.pauseToggled);
    EXPECT_EQ(watching.seekSteps, 0);
    EXPECT_EQ(watching.speedSteps, 0);
}

} // namespace
} // namespace velorun
