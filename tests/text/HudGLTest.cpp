// The HUD of a run, drawn through the scene graph as the frame loop does:
// each test builds a game of its own with the four HUD nodes.
#include "TextPixels.h"

#include "GLContext.h"
#include "scene/Game.h"
#include "text/Hud.h"
#include "text/TextManager.h"
#include "text/TimerText.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace velorun;
using namespace velorun::test;

namespace {

class HudGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLFWwindow* window = glContext();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(TextManager::instance().init());
        TextManager::instance().setWindow(window);
        static ColorTarget* shared = new ColorTarget;
        target = shared;
        // Scene objects live for the rest of the process, as in the game:
        // held here, so that the leak checker sees them kept, not lost.
        // (Never destroyed: the leak check runs after static destructors.)
        static auto* games = new std::vector<Game*>;
        game = new Game(window, new PlainNode);
        game->becomeInstance(); // the one the HUD reads, as the game's start-up makes it
        games->push_back(game);
        hud = createHud(*game->contentRoot, &game->finished);
    }

    // One frame's HUD work: the timer text, the update, then the draw.
    std::vector<glm::u8vec4> frame(float dt)
    {
        hud.timer->setText("00:07.042");
        game->update(dt);
        target->bind();
        game->draw();
        return target->read();
    }

    Box box(const TextNode* node) const { return inkBox(nodeLayout(*node)); }

    ColorTarget* target = nullptr;
    Game* game = nullptr;
    Hud hud{};
};

// Where the HUD's own numbers put a centred text (anchor a fraction of the
// window): a node built here from them, not read from the HUD's nodes.
Box centredTextBox(const char* text, glm::vec2 anchor, float scale)
{
    TextNode node(text, 0, anchor, scale, glm::vec3(1.0f));
    node.setHorizontalAlignment(HorizontalAlignment::Center);
    node.setVerticalAlignment(VerticalAlignment::Center);
    node.setRelativePosition(TEXT_POSITION_RELATIVE);
    return inkBox(nodeLayout(node));
}

} // namespace

TEST_F(HudGL, TitleAndCreditsShowAtStartAndAreGoneAfterSixSeconds)
{
    EXPECT_EQ(game->contentRoot->children,
              (std::vector<GameNode*>{hud.title, hud.credits, hud.timer, hud.winMessage}));
    EXPECT_EQ(hud.title->text, "VELORUN");
    // Title: centred at (0.5, 0.6) of the window, scale 2; credits line:
    // centred at (0.5, 0.55), scale 0.5.
    const Box title = centredTextBox("VELORUN", {0.5f, 0.6f}, 2.0f);
    const Box credits = centredTextBox(hud.credits->text.c_str(), {0.5f, 0.55f}, 0.5f);

    const float dt = 1.0f / 60.0f;
    std::vector<glm::u8vec4> pixels = frame(dt);
    EXPECT_GT(litInside(pixels, title), 500);
    EXPECT_GT(litInside(pixels, credits), 50);
    EXPECT_GT(litInside(pixels, box(hud.timer)), 100);
    EXPECT_EQ(litOutside(pixels, {title, credits, box(hud.timer)}), 0);
    // The credits line sits under the title.
    EXPECT_LE(credits.maxY, title.minY + 2);

    // Fully shown for 5 s, then faded out over 0.5 s.
    for (int update = 1; update < 299; ++update)
        pixels = frame(dt);
    EXPECT_EQ(hud.title->color.a, 1.0f) << "still held at 4.98 s";
    EXPECT_EQ(hud.credits->color.a, 1.0f);
    for (int update = 299; update < 315; ++update)
        pixels = frame(dt);
    EXPECT_GT(hud.title->color.a, 0.4f) << "half faded at 5.25 s";
    EXPECT_LT(hud.title->color.a, 0.6f);
    EXPECT_EQ(hud.credits->color.a, hud.title->color.a);
    for (int update = 315; update < 6 * 60; ++update)
        pixels = frame(dt);
    EXPECT_TRUE(hud.title->fadedOut);
    EXPECT_GT(litInside(pixels, box(hud.timer)), 100);
    EXPECT_EQ(litOutside(pixels, {box(hud.timer)}), 0);
}

TEST_F(HudGL, TimerSitsNearTheBottomLeftCorner)
{
    const LitPixels timer = litPixels(frame(10.0f));
    EXPECT_GE(timer.box.minX, 50);
    EXPECT_LE(timer.box.minX, 60);
    EXPECT_LE(timer.box.maxY, 100 + 2) << "top alignment keeps the text below its anchor";
    EXPECT_GE(timer.box.minY, 30);
}

TEST_F(HudGL, WinMessageIsDrawnCentredOnceFinished)
{
    std::vector<glm::u8vec4> pixels = frame(10.0f); // the intro texts fade out at once
    EXPECT_EQ(litInside(pixels, box(hud.winMessage)), 0);

    game->finish();
    pixels = frame(1.0f / 60.0f);
    const Box win = box(hud.winMessage);
    const LitPixels message = litPixels(pixels, win);
    EXPECT_GT(message.count, 500);
    EXPECT_EQ(litOutside(pixels, {win, box(hud.timer)}), 0);
    EXPECT_NEAR((message.box.minX + message.box.maxX) / 2.0, 640.0, 8.0);
    EXPECT_NEAR((message.box.minY + message.box.maxY) / 2.0, 384.0, 24.0);
}

TEST_F(HudGL, AnEarlyFinishTakesTheTitlesPlace)
{
    EXPECT_GT(litInside(frame(0.5f), box(hud.title)), 500) << "the title is held";
    game->finish();
    const std::vector<glm::u8vec4> pixels = frame(1.0f / 60.0f);
    EXPECT_GT(litInside(pixels, box(hud.winMessage)), 500);
    EXPECT_EQ(litOutside(pixels, {box(hud.winMessage), box(hud.timer)}), 0) << "no title or credits under it";
}

TEST_F(HudGL, F3HidesEveryText)
{
    game->onKey(GLFW_KEY_F3, 0, GLFW_PRESS, 0);
    EXPECT_EQ(litPixels(frame(1.0f / 60.0f)).count, 0);
    game->onKey(GLFW_KEY_F3, 0, GLFW_PRESS, 0);
    EXPECT_GT(litPixels(frame(1.0f / 60.0f)).count, 500);
}

namespace {

// A line's extent as drawn in a window of this size, pixels: its ink, and
// the ink with its outline.
struct LineExtent {
    float bottom = 0.0f, top = 0.0f;       // the ink
    float outlineBottom = 0.0f, outlineTop = 0.0f;
};

LineExtent lineExtent(const TextNode& node, glm::vec2 size)
{
    const std::optional<TextLayout> layout = TextManager::instance().layoutLine(
        node.text, node.fontId, node.anchor, node.textScale, node.horizontalAlignment, node.verticalAlignment,
        node.relativePosition, size);
    LineExtent extent{1e9f, -1e9f, 1e9f, -1e9f};
    for (const GlyphQuad& quad : layout.value().quads) {
        if (quad.extent.y <= 0.0f)
            continue;
        extent.bottom = std::min(extent.bottom, quad.corner.y);
        extent.top = std::max(extent.top, quad.corner.y + quad.extent.y);
        // Glyphs rasterised for the window's height are drawn at the node's own scale.
        const float outline = quad.outlineTexels * node.textScale;
        extent.outlineBottom = std::min(extent.outlineBottom, quad.corner.y - outline);
        extent.outlineTop = std::max(extent.outlineTop, quad.corner.y + quad.extent.y + outline);
    }
    return extent;
}

} // namespace

// The bottom-left column, with its longest texts, in the window sizes the
// game is played at: no line's outline touches the next one's, and the
// lowest line's ink stands at least its own height above the window's edge.
TEST_F(HudGL, BottomLeftLinesStayApartAndClearOfTheEdgeAtEverySize)
{
    const RunHud run = createRunHud(*game->contentRoot, &game->finished);
    hud.timer->setText("00:58.017");
    run.speed->setText("0 u/s"); // "/" reaches below the baseline
    run.best->setText("PB 00:29.017");
    run.deaths->setText("Deaths 3");
    for (const glm::vec2 size : {glm::vec2(640.0f, 384.0f), glm::vec2(1280.0f, 768.0f), glm::vec2(1920.0f, 1080.0f)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        const LineExtent best = lineExtent(*run.best, size);
        const LineExtent timer = lineExtent(*hud.timer, size);
        const LineExtent speed = lineExtent(*run.speed, size);
        const LineExtent deaths = lineExtent(*run.deaths, size);
        EXPECT_GE(timer.bottom, timer.top - timer.bottom) << "the lowest line's margin";
        EXPECT_LT(timer.outlineTop, speed.outlineBottom) << "the speed clear of the timer's digits";
        EXPECT_LT(speed.outlineTop, best.outlineBottom);
        EXPECT_LT(best.outlineTop, deaths.outlineBottom);
    }
}
