#include "TextPixels.h"

#include "GLContext.h"
#include "scene/Game.h"
#include "text/TextManager.h"
#include "TempFolder.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace velorun;
using namespace velorun::test;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// One initialised manager and one target for the whole process, as in the
// game; the showText flag read is that of whichever game was made last.
class TextGL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        window = glContext();
        if (!window)
            return;
        manager().init();
        manager().setWindow(window);
        if (!Game::instance())
            (new Game(window, new PlainNode))->becomeInstance();
        target = new ColorTarget;
    }

    void SetUp() override
    {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(manager().isInitialised());
        Game::instance()->showText = true;
        target->bind();
    }

    static TextManager& manager() { return TextManager::instance(); }

    static TextLayout render(const std::string& text, glm::vec2 at, float scale, glm::vec4 color,
                             HorizontalAlignment h, VerticalAlignment v, int32_t relative, int32_t font = HUD_FONT_ID)
    {
        manager().renderText(text, font, at.x, at.y, scale, color, h, v, relative);
        return layoutText(text, *manager().glyphs(HUD_FONT_ID), at, scale, h, v, relative, manager().windowSize());
    }

    static inline GLFWwindow* window = nullptr;
    static inline ColorTarget* target = nullptr;
};

struct BoundState {
    GLint program, vertexArray, activeTexture, texture, arrayBuffer;
    GLfloat textColor[4];
    GLfloat projection[16];

    static BoundState read(GLuint textProgram)
    {
        BoundState state{};
        glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vertexArray);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
        glGetUniformfv(textProgram, glGetUniformLocation(textProgram, "textColor"), state.textColor);
        glGetUniformfv(textProgram, glGetUniformLocation(textProgram, "projection"), state.projection);
        return state;
    }
    bool operator==(const BoundState&) const = default;
};

} // namespace

TEST_F(TextGL, InitLoadsTheHudFontOnceAndLeavesBlendingOn)
{
    const GlyphTable* glyphs = manager().glyphs(HUD_FONT_ID);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->size(), 95u); // the printable ASCII characters, space to '~'
    const Glyph a = glyphs->at('A');
    EXPECT_NE(a.textureId, 0u);
    EXPECT_GT(a.size.x, 0);
    EXPECT_GT(a.size.y, 20); // 48 px font: capitals are well over 20 px tall
    EXPECT_GT(a.advance, 0u);
    EXPECT_GT(glyphs->at(' ').advance, 0u);

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    const GLuint program = manager().program();
    CaptureStdout();
    CaptureStderr();
    EXPECT_TRUE(manager().init());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(manager().program(), program);
    EXPECT_EQ(manager().glyphs(HUD_FONT_ID)->at('A').textureId, a.textureId) << "the second init reloaded the font";
}

TEST_F(TextGL, DrawsTextInItsColourWhereTheLayoutPutsIt)
{
    const struct {
        const char* text;
        glm::vec2 at;
        float scale;
        glm::vec4 color;
        HorizontalAlignment h;
        VerticalAlignment v;
        int32_t relative;
    } cases[] = {
        {"VELORUN", {0.5f, 0.5f}, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Center, VerticalAlignment::Center,
         TEXT_POSITION_RELATIVE},
        {"00:07.042", {50.0f, 100.0f}, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Left, VerticalAlignment::Top,
         TEXT_POSITION_PIXELS},
        {"You win!", {1200.0f, 600.0f}, 2.0f, {1.0f, 0.0f, 0.0f, 1.0f}, HorizontalAlignment::Right,
         VerticalAlignment::Baseline, TEXT_POSITION_PIXELS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        target->bind();
        const TextLayout layout = render(c.text, c.at, c.scale, c.color, c.h, c.v, c.relative);
        const std::vector<glm::u8vec4> pixels = target->read();

        const Box expected = inkBox(layout);
        const LitPixels lit = litPixels(pixels);
        EXPECT_GT(lit.count, 200);
        EXPECT_EQ(litOutside(pixels, {expected}), 0);
        // The ink reaches close to every side of the glyph boxes.
        const int slack = static_cast<int>(4 * c.scale);
        EXPECT_LE(lit.box.minX - expected.minX, slack);
        EXPECT_LE(lit.box.minY - expected.minY, slack);
        EXPECT_LE(expected.maxX - lit.box.maxX, slack);
        EXPECT_LE(expected.maxY - lit.box.maxY, slack);

        // Solid strokes reach the full colour; edges only fade it.
        uint8_t brightest = 0;
        for (const glm::u8vec4& pixel : pixels) {
            brightest = std::max(brightest, pixel.r);
            ASSERT_EQ(pixel.g, c.color.g > 0.0f ? pixel.r : 0);
            ASSERT_EQ(pixel.b, c.color.b > 0.0f ? pixel.r : 0);
        }
        EXPECT_GE(brightest, 250);
    }
}

TEST_F(TextGL, GlyphsAreUprightAndNotMirrored)
{
    render("L", {600.0f, 300.0f}, 4.0f, glm::vec4(1.0f), HorizontalAlignment::Left, VerticalAlignment::Baseline,
           TEXT_POSITION_PIXELS);
    const std::vector<glm::u8vec4> pixels = target->read();
    const Box box = litPixels(pixels).box;
    // The widest row is the foot, at the bottom; the tallest column is the stem, on the left.
    std::vector<int> rowCounts(TARGET_HEIGHT), columnCounts(TARGET_WIDTH);
    for (int y = box.minY; y < box.maxY; ++y)
        for (int x = box.minX; x < box.maxX; ++x)
            if (pixels[static_cast<size_t>(y) * TARGET_WIDTH + x].r > LIT)
                ++rowCounts[y], ++columnCounts[x];
    const auto widestRow = std::max_element(rowCounts.begin(), rowCounts.end()) - rowCounts.begin();
    const auto tallestColumn = std::max_element(columnCounts.begin(), columnCounts.end()) - columnCounts.begin();
    EXPECT_LT(widestRow - box.minY, (box.maxY - box.minY) / 4);
    EXPECT_LT(tallestColumn - box.minX, (box.maxX - box.minX) / 4);
}

TEST_F(TextGL, HiddenTextTouchesNoGlState)
{
    // Everything the draw would bind or set, bound to something else first.
    GLuint vertexArray = 0, texture = 0, buffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glGenTextures(1, &texture);
    glGenBuffers(1, &buffer);
    glUseProgram(manager().program());
    glUniform4f(glGetUniformLocation(manager().program(), "textColor"), 0.1f, 0.2f, 0.3f, 0.4f);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const BoundState before = BoundState::read(manager().program());

    Game::instance()->showText = false;
    render("VELORUN", {0.5f, 0.5f}, 2.0f, glm::vec4(1.0f), HorizontalAlignment::Center, VerticalAlignment::Center,
           TEXT_POSITION_RELATIVE);
    EXPECT_TRUE(BoundState::read(manager().program()) == before);
    EXPECT_EQ(litPixels(target->read()).count, 0);

    Game::instance()->showText = true;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Every text node draws every frame: the complaint comes once per font, not
// hundreds of times a second.
TEST_F(TextGL, UnknownFontComplainsOnceAndDrawsNothing)
{
    CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
        render("VELORUN", {0.5f, 0.5f}, 2.0f, glm::vec4(1.0f), HorizontalAlignment::Center, VerticalAlignment::Center,
               TEXT_POSITION_RELATIVE, 7);
    EXPECT_EQ(GetCapturedStderr(), "[ERROR] Font not loaded\n");
    EXPECT_EQ(litPixels(target->read()).count, 0);
}

// Text from files (a level's name in a notice) may hold what the font has no
// glyph for: control characters, bytes beyond ASCII. They take no space and
// draw nothing, and one line says so, the first time only.
TEST_F(TextGL, CharactersTheFontLacksAreLeftOutAndSaidOnce)
{
    TextManager fresh;
    ASSERT_TRUE(fresh.init());
    fresh.setWindow(window);
    const auto draw = [&](const std::string& text) {
        target->bind();
        fresh.renderText(text, HUD_FONT_ID, 0.5f, 0.5f, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Center,
                         VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
        return target->read();
    };
    CaptureStderr();
    const std::vector<glm::u8vec4> plain = draw("VELORUN");
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_GT(litPixels(plain).count, 200);
    CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(draw("VEL\x1b\a\x7f\x01OR\xc3\xa9\xc2\x9b\xffUN") == plain) << "frame " << frame;
    EXPECT_EQ(GetCapturedStderr(), "Some characters of the HUD's text are not in its font: they are left out\n");
}

// FreeType gets the font's bytes from our reader: a font that is a named pipe
// is refused at once instead of blocking start-up.
TEST_F(TextGL, AFontThatIsANamedPipeIsRefusedAtOnce)
{
    const test::TempFolder temp;
    const std::string pipe = temp.file("font");
    // A reader that waited on the named pipe would hang for ever: the test
    // process ends in 30 s instead (SIGALRM), a failure.
    ::alarm(30);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CaptureStderr();
    EXPECT_FALSE(manager().loadFont(9, pipe, HUD_FONT_PIXEL_SIZE));
    EXPECT_EQ(GetCapturedStderr(), "[ERROR] Failed to load font '" + pipe + "'\n[ERROR] The font file " + pipe
                                       + ": it is a named pipe, not a regular file\n");
    EXPECT_EQ(manager().glyphs(9), nullptr);
    ::alarm(0);
}

// The frame holds the HUD back while the scene is drawn and the blur runs,
// then draws it over the finished picture: the same pixels as drawn at once,
// filled even in wireframe, and every message when renderText is called.
TEST_F(TextGL, HeldTextIsDrawnLaterExactlyAsAtOnce)
{
    render("00:07.042", {50.0f, 100.0f}, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Left, VerticalAlignment::Top,
           TEXT_POSITION_PIXELS);
    const std::vector<glm::u8vec4> atOnce = target->read();
    ASSERT_GT(litPixels(atOnce).count, 200);

    target->bind();
    manager().holdText();
    CaptureStderr();
    render("00:07.042", {50.0f, 100.0f}, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Left, VerticalAlignment::Top,
           TEXT_POSITION_PIXELS);
    render("VELORUN", {0.5f, 0.5f}, 2.0f, glm::vec4(1.0f), HorizontalAlignment::Center, VerticalAlignment::Center,
           TEXT_POSITION_RELATIVE, 8);
    EXPECT_EQ(GetCapturedStderr(), "[ERROR] Font not loaded\n");
    EXPECT_EQ(litPixels(target->read()).count, 0) << "held text drew at once";

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_DEPTH_TEST);
    manager().drawHeldText();
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_LINE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(target->read() == atOnce);

    // Drawn once: the next lines are drawn at once again.
    target->bind();
    manager().drawHeldText();
    EXPECT_EQ(litPixels(target->read()).count, 0);
    render("00:07.042", {50.0f, 100.0f}, 1.0f, glm::vec4(1.0f), HorizontalAlignment::Left, VerticalAlignment::Top,
           TEXT_POSITION_PIXELS);
    EXPECT_TRUE(target->read() == atOnce);
}

// Yellow text over the yellow start arrow, or white over a bright sky, reads
// only through its dark outline: the pixels just around the ink (touching
// it) are much darker than the background, at the HUD's small and
// large text alike.
TEST_F(TextGL, PixelsAroundTheInkAreDarkerThanABrightBackground)
{
    const glm::vec4 yellow{1.0f, 0.85f, 0.35f, 1.0f};
    const glm::vec3 background{1.0f, 0.9f, 0.3f};
    for (const float scale : {0.5f, 1.5f}) {
        SCOPED_TRACE(scale);
        target->bind();
        render("PB 00:29.017", {100.0f, 300.0f}, scale, glm::vec4(1.0f), HorizontalAlignment::Left,
               VerticalAlignment::Top, TEXT_POSITION_PIXELS);
        const std::vector<glm::u8vec4> ink = target->read(); // the outline is black on black
        target->bind();
        glClearColor(background.r, background.g, background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        render("PB 00:29.017", {100.0f, 300.0f}, scale, yellow, HorizontalAlignment::Left, VerticalAlignment::Top,
               TEXT_POSITION_PIXELS);
        const std::vector<glm::u8vec4> drawn = target->read();

        auto isInk = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < TARGET_WIDTH && y < TARGET_HEIGHT
                   && ink[static_cast<size_t>(y) * TARGET_WIDTH + static_cast<size_t>(x)].r > 8;
        };
        int around = 0;
        int dark = 0;
        for (int y = 0; y < TARGET_HEIGHT; ++y)
            for (int x = 0; x < TARGET_WIDTH; ++x) {
                if (isInk(x, y))
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = isInk(x + dx, y + dy);
                if (!near)
                    continue;
                ++around;
                const glm::u8vec4 pixel = drawn[static_cast<size_t>(y) * TARGET_WIDTH + static_cast<size_t>(x)];
                dark += pixel.r + pixel.g + pixel.b < 255 ? 1 : 0; // under a third of white; the background is 2.2
            }
        ASSERT_GT(around, 100);
        EXPECT_GT(dark, around * 9 / 10) << dark << " of " << around << " pixels around the ink are dark";
    }
}
