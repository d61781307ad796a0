// The game's frame: scene off screen, post pass, and the HUD text over the
// finished picture. While the view turns, the blur must not pick up the text.
#include "GLContext.h"
#include "RenderTestSupport.h"
#include "app/GameFrame.h"
#include "text/TextLayout.h"
#include "text/TextManager.h"
#include "text/TextNode.h"

#include <gtest/gtest.h>

using namespace velorun;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 768;

std::vector<std::uint8_t> window()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return test::readPixelsRgba(WIDTH, HEIGHT);
}

TEST(GameFrame, HudTextStaysSharpWhileTheViewTurns)
{
    GLFWwindow* context = test::glContext();
    ASSERT_NE(context, nullptr);
    TextManager& text = TextManager::instance();
    ASSERT_TRUE(text.init());
    text.setWindow(context);
    test::TempFolder folder;
    PostProcessingShaderPipeline pipeline(WIDTH, HEIGHT);
    test::CubeScene scene(folder);
    // Big white text right over the cubes, whose edges smear as the view turns.
    TextNode title("VELORUN", HUD_FONT_ID, {0.5f, 0.5f}, 3.0f, glm::vec3(1.0f));
    title.horizontalAlignment = HorizontalAlignment::Center;
    title.verticalAlignment = VerticalAlignment::Center;
    title.relativePosition = TEXT_POSITION_RELATIVE;

    auto turningFrame = [&] {
        scene.turn(-0.04f);
        drawGameFrame(scene.root, scene.camera, scene.dirL, scene.pointL, pipeline);
        scene.turn(0.04f);
        drawGameFrame(scene.root, scene.camera, scene.dirL, scene.pointL, pipeline);
        return window();
    };
    const std::vector<std::uint8_t> withoutText = turningFrame();
    scene.root.addChild(&title);
    const std::vector<std::uint8_t> withText = turningFrame();
    scene.root.children.pop_back();

    const TextLayout layout = layoutText(title.text, *text.glyphs(HUD_FONT_ID), title.anchor, title.textScale,
                                         title.horizontalAlignment, title.verticalAlignment, title.relativePosition,
                                         text.windowSize());
    // A glyph's quad and its outline, a pixel more for the filtering.
    auto inGlyph = [&](int x, int y) {
        for (const GlyphQuad& quad : layout.quads) {
            const float grown = quad.padding + 1.0f;
            if (x >= quad.corner.x - grown && x <= quad.corner.x + quad.extent.x + grown && y >= quad.corner.y - grown
                && y <= quad.corner.y + quad.extent.y + grown)
                return true;
        }
        return false;
    };
    std::size_t changedOutside = 0;
    std::size_t white = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const std::size_t p = (std::size_t(y) * WIDTH + std::size_t(x)) * 4;
            const bool changed = withText[p] != withoutText[p] || withText[p + 1] != withoutText[p + 1]
                                 || withText[p + 2] != withoutText[p + 2];
            if (!inGlyph(x, y))
                changedOutside += changed ? 1 : 0;
            else
                white += withText[p] == 255 && withText[p + 1] == 255 && withText[p + 2] == 255 ? 1 : 0;
        }
    EXPECT_EQ(changedOutside, 0u) << "copies of the text beside its glyphs";
    EXPECT_GT(white, 3000u) << "the strokes are solid white";
    // The frame moved, so the blur did run under the text.
    EXPECT_TRUE(pipeline.sceneMoves);
}

} // namespace
