// The text manager in this process is never initialised, so every draw that
// reaches it says so on standard error: that line is how these tests see
// whether a node drew.
#include "text/AnimatedText.h"
#include "text/ConditionalText.h"
#include "text/Hud.h"
#include "text/TextManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace velorun;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr const char* NOT_INITIALISED = "[ERROR] TextManager not initialized\n";

AnimatedText titleLike()
{
    return AnimatedText("VELORUN", 5.0f, 0.5f, 0, {0.5f, 0.6f}, 2.0f, {1.0f, 0.5f, 0.25f});
}

std::string drawOutput(GameNode& node)
{
    CaptureStderr();
    node.draw();
    return GetCapturedStderr();
}

struct DrawCounter : GameNode {
    void onDraw() override { ++draws; }
    int draws = 0;
};

} // namespace

TEST(AnimatedText, SixtyHertzFadeStartsAtUpdate300AndEndsAt329)
{
    AnimatedText text = titleLike();
    const float dt = 1.0f / 60.0f;
    int fadeStart = 0, fadeEnd = 0;
    for (int update = 1; update <= 400 && fadeEnd == 0; ++update) {
        text.update(dt);
        if (fadeStart == 0 && text.alpha < 1.0f)
            fadeStart = update;
        if (text.fadedOut)
            fadeEnd = update;
    }
    EXPECT_EQ(fadeStart, 300);
    EXPECT_EQ(fadeEnd, 329);
    EXPECT_EQ(text.alpha, 0.0f);
    EXPECT_EQ(text.color, glm::vec4(1.0f, 0.5f, 0.25f, 0.0f)) << "only the opacity fades";
}

TEST(AnimatedText, OneLongUpdateFadesOutAtOnce)
{
    AnimatedText text = titleLike();
    text.update(10.0f);
    EXPECT_TRUE(text.fadedOut);
    EXPECT_EQ(text.alpha, 0.0f);
}

TEST(AnimatedText, DrawsUntilFadedOutButItsChildrenKeepDrawing)
{
    AnimatedText text = titleLike();
    DrawCounter child;
    text.addChild(&child);

    EXPECT_EQ(drawOutput(text), NOT_INITIALISED);
    text.update(4.9f);
    text.update(0.2f); // into the fade, not through it
    EXPECT_GT(text.alpha, 0.0f);
    EXPECT_LT(text.alpha, 1.0f);
    EXPECT_EQ(drawOutput(text), NOT_INITIALISED);
    text.update(0.5f);
    EXPECT_TRUE(text.fadedOut);
    EXPECT_EQ(drawOutput(text), "");
    EXPECT_EQ(child.draws, 3);
}

TEST(ConditionalText, FollowsItsFlagAtEveryDraw)
{
    bool flag = false;
    ConditionalText text("You win!", 0, {0.5f, 0.5f}, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f}, &flag);
    EXPECT_EQ(drawOutput(text), "");
    flag = true;
    EXPECT_EQ(drawOutput(text), NOT_INITIALISED);
    flag = false;
    EXPECT_EQ(drawOutput(text), "");
}

TEST(TextNode, ThreeComponentColourIsOpaque)
{
    const TextNode timer("00:00", 0, {50.0f, 100.0f}, 1.0f, glm::vec3(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(timer.color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(timer.horizontalAlignment, HorizontalAlignment::Left);
    EXPECT_EQ(timer.verticalAlignment, VerticalAlignment::Top);
    EXPECT_EQ(timer.relativePosition, TEXT_POSITION_PIXELS);
}

// A split reads "CP n  time" with its difference coloured as the finish's;
// the death count appears from the first death on.
TEST(RunHud, SplitsAndDeathsReadAsTheyShouldAndNothingShowsBeforehand)
{
    // Holds the nodes for the process, as the game's content root holds its HUD.
    static PlainNode* const parent = new PlainNode;
    const bool finished = false;
    RunHud hud = createRunHud(*parent, &finished);
    const glm::vec4 green = [&] {
        updateRunHud(hud, 0.0f, std::nullopt, -1);
        return hud.difference->color;
    }();
    const glm::vec4 red = [&] {
        updateRunHud(hud, 0.0f, std::nullopt, 1);
        return hud.difference->color;
    }();
    const struct {
        const char* name;
        std::optional<SplitMark> split;
        uint32_t deaths;
        const char* splitText;
        const char* differenceText;
        glm::vec4 differenceColour;
        const char* deathsText;
    } cases[] = {
        {"before anything", std::nullopt, 0, "", "", green, ""},
        {"no best", SplitMark{1, 3.5124, std::nullopt}, 0, "CP 1  00:03.512", "", green, ""},
        {"faster", SplitMark{2, 7.5339, -212}, 3, "CP 2  00:07.533", "-0.212", green, "Deaths 3"},
        {"slower", SplitMark{2, 7.5339, 107}, 1, "CP 2  00:07.533", "+0.107", red, "Deaths 1"},
    };
    for (const auto& c : cases) {
        updateRunMarks(hud, c.split, c.deaths);
        EXPECT_EQ(hud.split->text, c.splitText) << c.name;
        EXPECT_EQ(hud.splitDifference->text, c.differenceText) << c.name;
        if (*c.differenceText) {
            EXPECT_EQ(hud.splitDifference->color, c.differenceColour) << c.name;
        }
        EXPECT_EQ(hud.deaths->text, c.deathsText) << c.name;
    }
}

TEST(RunHud, TheDeathFlashFadesOutOverItsSeconds)
{
    EXPECT_EQ(deathFlash(std::nullopt), 0.0f);
    EXPECT_EQ(deathFlash(0.0), DEATH_FLASH_STRENGTH);
    EXPECT_FLOAT_EQ(deathFlash(DEATH_FLASH_SECONDS / 2.0), DEATH_FLASH_STRENGTH / 2.0f);
    EXPECT_EQ(deathFlash(DEATH_FLASH_SECONDS), 0.0f);
    EXPECT_EQ(deathFlash(-1.0), 0.0f);
}

TEST(TextManager, RenderTextBeforeInitOnlyComplains)
{
    CaptureStderr();
    TextManager::instance().renderText("x", 0, 1.0f, 1.0f, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Left,
                                       VerticalAlignment::Top, TEXT_POSITION_PIXELS);
    EXPECT_EQ(GetCapturedStderr(), NOT_INITIALISED);
}

TEST(TextManager, MissingFontNamesTheFileAndTheSetupStep)
{
    TextManager manager;
    CaptureStderr();
    EXPECT_FALSE(manager.loadFont(3, "assets/fonts/none/None.ttf", 48));
    EXPECT_EQ(GetCapturedStderr(), "[ERROR] Failed to load font 'assets/fonts/none/None.ttf'\n"
                                   "[ERROR] The font file assets/fonts/none/None.ttf is missing: run scripts/setup, "
                                   "which installs the game's font\n");
    EXPECT_EQ(manager.glyphs(3), nullptr);
}

// F5's notice names the file alone, and a name from a level maker's disk
// cannot drive the terminal or break the line when it is logged too.
TEST(RunHud, TheReloadNoticeNamesTheFileMadePrintable)
{
    EXPECT_EQ(reloadedNotice("/home/maker/assets/models/course.obj"), "Reloaded course.obj");
    EXPECT_EQ(reloadedNotice("levels/bad\x1b]0;x\n.obj"), "Reloaded bad\\u001b]0;x\\n.obj");
}

// The keys display and the frame-rate counter draw nothing until switched
// on; then the keys held are lit and the rest dimmed, and the rate is that
// of the last half second's frames.
TEST(ExtrasHud, KeysAndFrameRateShowOnlyWhenSwitchedOn)
{
    static auto* parent = new PlainNode; // scene nodes live on, as in the game
    ExtrasHud hud = createExtrasHud(*parent);
    updateExtrasHud(hud, {true, false, true}, 1.0 / 60);
    for (const TextNode* node : {hud.keyA, hud.keyD, hud.keySpace, hud.frameRate})
        EXPECT_EQ(node->text, "");

    hud.keysShown = true;
    hud.frameRateShown = true;
    updateExtrasHud(hud, {true, false, true}, 1.0 / 50);
    EXPECT_EQ(hud.keyA->text, "A");
    EXPECT_EQ(hud.keyD->text, "D");
    EXPECT_EQ(hud.keySpace->text, "Space");
    EXPECT_GT(hud.keyA->color.a, hud.keyD->color.a) << "A held, D not";
    EXPECT_EQ(hud.keySpace->color, hud.keyA->color);
    EXPECT_EQ(hud.frameRate->text, "50 fps") << "the first frame's rate at once";
    for (int i = 0; i < 60; ++i)
        updateExtrasHud(hud, {}, 1.0 / 120);
    EXPECT_EQ(hud.frameRate->text, "120 fps");
    EXPECT_EQ(hud.keyA->color, hud.keyD->color);

    hud.keysShown = false;
    hud.frameRateShown = false;
    updateExtrasHud(hud, {}, 1.0 / 120);
    EXPECT_EQ(hud.keyA->text, "");
    EXPECT_EQ(hud.frameRate->text, "");
}
