/*
 * Drives onWindowKey with made-up key events on a real GLFW window and checks the debug flags, the
 * OpenGL state and the window's close request. The Game is reached through the window's user
 * pointer, so SetUp must set it before any key is sent. A receiver registered with the Game
 * records what it saw, which shows the order of dispatch.
 */
#include "app/DebugFlags.h"
#include "app/WindowServices.h"
#include "scene/Game.h"
#include "scene/GameNode.h"
#include "scene/KeyCallbackable.h"

#include "GLContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

using namespace velorun;

namespace {

// Remembers what each event saw of drawNormals, to show the order of dispatch.
class RecordingReceiver final : public KeyCallbackable {
public:
    struct Event {
        int key;
        int action;
        bool drawNormalsThen;
    };
    std::vector<Event> events;

    void keyCallback(int key, int, int action, int) override { events.push_back({key, action, drawNormals}); }
};

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = test::glContext();
        ASSERT_NE(window, nullptr);
        // These flags are globals and OpenGL state outlives a test, so both are reset to a known
        // start that matches.
        drawNormals = drawTexcoords = wireframe = backfaceCulling = false;
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_CULL_FACE);
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        game.addKeyCallback(&receiver);
        glfwSetWindowUserPointer(window, &game);
    }
    void TearDown() override
    {
        // TearDown runs even when the ASSERT in SetUp failed, so window can be null. Clearing the
        // pointer matters because game is destroyed with the fixture.
        if (window)
            glfwSetWindowUserPointer(window, nullptr);
    }

    void press(int key) { onWindowKey(window, key, 0, GLFW_PRESS, 0); }
    void repeat(int key) { onWindowKey(window, key, 0, GLFW_REPEAT, 0); }
    void release(int key) { onWindowKey(window, key, 0, GLFW_RELEASE, 0); }

    static GLint polygonMode()
    {
        // Two entries, because OpenGL may return separate modes for front and back faces.
        GLint mode[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, mode);
        return mode[0];
    }

    GLFWwindow* window = nullptr;
    PlainNode contentRoot;
    Game game{nullptr, &contentRoot};
    RecordingReceiver receiver;
};

} // namespace

TEST_F(WindowKeys, NAndTToggleOnReleaseOnly)
{
    const struct {
        int key;
        bool* flag;
    } toggles[] = {{GLFW_KEY_N, &drawNormals}, {GLFW_KEY_T, &drawTexcoords}};
    for (const auto& toggle : toggles) {
        press(toggle.key);
        repeat(toggle.key);
        EXPECT_FALSE(*toggle.flag) << toggle.key;
        release(toggle.key);
        EXPECT_TRUE(*toggle.flag) << toggle.key;
        // A second press and release must turn the flag off again, so release flips it and does
        // not merely set it.
        press(toggle.key);
        release(toggle.key);
        EXPECT_FALSE(*toggle.flag) << toggle.key;
    }
    EXPECT_FALSE(wireframe);
    EXPECT_FALSE(backfaceCulling);
}

TEST_F(WindowKeys, F1SwitchesPolygonModeAndF2FaceCulling)
{
    release(GLFW_KEY_F1);
    EXPECT_TRUE(wireframe);
    EXPECT_EQ(polygonMode(), GL_LINE);
    release(GLFW_KEY_F1);
    EXPECT_FALSE(wireframe);
    EXPECT_EQ(polygonMode(), GL_FILL);

    press(GLFW_KEY_F2);
    // Still off, as SetUp left it: the press alone does nothing.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    release(GLFW_KEY_F2);
    EXPECT_TRUE(backfaceCulling);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint cullFace = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    EXPECT_EQ(cullFace, GL_BACK);
    release(GLFW_KEY_F2);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(WindowKeys, EscapeClosesTheWindowOnRelease)
{
    press(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(glfwWindowShouldClose(window));
    release(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(glfwWindowShouldClose(window));
}

TEST_F(WindowKeys, EveryEventReachesTheGameBeforeTheToggles)
{
    press(GLFW_KEY_N);
    repeat(GLFW_KEY_N);
    release(GLFW_KEY_N);
    press(GLFW_KEY_F3);
    // Three events for N and one for F3; ASSERT stops the test before a missing entry is indexed.
    ASSERT_EQ(receiver.events.size(), 4u);
    EXPECT_EQ(receiver.events[2].action, GLFW_RELEASE);
    EXPECT_FALSE(receiver.events[2].drawNormalsThen); // the receiver ran before the flip
    EXPECT_TRUE(drawNormals);
    EXPECT_FALSE(game.showText); // F3 went through the Game's own dispatch
}
