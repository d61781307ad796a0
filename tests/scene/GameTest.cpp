/*
 * Checks the state a Game keeps: its place as the global instance, the time of the finish, and the
 * text that F3 toggles. Key events enter through onKey and reach the registered receivers in the
 * order they were added. The instance is shared by the whole process, so the null checks rely on
 * an earlier Game having given up its place when it was destroyed.
 */
#include "scene/Game.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

using namespace velorun;

namespace {

// Packs receiver, key and action into one number, so a single log shows who heard what and in
// which order. F3 is key 292, so its press (action 1) at receiver 1 is 1000 + 2920 + 1 = 3921. The
// log is borrowed and must outlive the receiver.
struct Receiver : KeyCallbackable {
    Receiver(int id_, std::vector<int>* log_) : id(id_), log(log_) {}
    void keyCallback(int key, int, int action, int) override { log->push_back(id * 1000 + key * 10 + action); }
    int id;
    std::vector<int>* log;
};

} // namespace

TEST(Game, IsTheInstanceOnlyOnceItBecomesIt)
{
    PlainNode root;
    Game game(nullptr, &root);
    EXPECT_EQ(Game::instance(), nullptr) << "a world's Game takes no global place of itself";
    game.becomeInstance();
    EXPECT_EQ(Game::instance(), &game);
    EXPECT_TRUE(root.children.empty());
}

TEST(Game, DestroyedGameIsNoLongerTheInstance)
{
    PlainNode root;
    {
        Game game(nullptr, &root);
        game.becomeInstance();
    }
    EXPECT_EQ(Game::instance(), nullptr);
}

TEST(Game, FirstFinishWins)
{
    PlainNode root;
    Game game(nullptr, &root);
    game.finish();
    const int64_t first = game.finishTicks;
    EXPECT_TRUE(game.finished);
    // Without this, a finish that recorded no time would pass the comparison below.
    EXPECT_NE(first, 0);
    game.finish();
    EXPECT_EQ(game.finishTicks, first);
}

TEST(Game, F3FlipsOnPressOnlyAndEveryEventReachesEveryReceiver)
{
    PlainNode root;
    Game game(nullptr, &root);
    std::vector<int> log;
    Receiver first(1, &log), second(2, &log);
    game.addKeyCallback(&first);
    game.addKeyCallback(&second);

    game.onKey(GLFW_KEY_F3, 0, GLFW_PRESS, 0);
    // The text starts out shown, so the first press hides it.
    EXPECT_FALSE(game.showText);
    game.onKey(GLFW_KEY_F3, 0, GLFW_REPEAT, 0);
    game.onKey(GLFW_KEY_F3, 0, GLFW_RELEASE, 0);
    EXPECT_FALSE(game.showText);
    game.onKey(GLFW_KEY_F3, 0, GLFW_PRESS, 0);
    EXPECT_TRUE(game.showText);

    // Repeat (action 2) and release (action 0) do not flip the text but are still delivered.
    const std::vector<int> expected{1000 + 2921, 2000 + 2921, 1000 + 2922, 2000 + 2922,
                                    1000 + 2920, 2000 + 2920, 1000 + 2921, 2000 + 2921};
    EXPECT_EQ(log, expected);
}
