/*
 * Checks the text layout arithmetic on a small handmade glyph table, so no font or GL context is
 * needed. Each Layout test passes a string through the fixture's lay(), which supplies the table
 * and the window size, and compares the resulting pen start, width and glyph quads with numbers
 * worked out by hand from the metrics. The last test covers the projection that takes the same
 * window pixels to clip space.
 */
#include "text/TextLayout.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace velorun;

namespace {

constexpr glm::vec2 WINDOW{1280.0f, 768.0f};

// Three glyphs with distinct metrics. 'A' advances 22 px and a fraction,
// which must be dropped; 'g' is the tallest and hangs below the baseline.
class Layout : public ::testing::Test {
protected:
    Layout()
    {
        // Fields are texture, size, bearing and advance, the advance in 64ths of a pixel: 'A' has
        // 22 * 64 + 40, which is 22.625 px and counts as 22.
        glyphs[' '] = Glyph{0, {0, 0}, {0, 0}, 10 * 64};
        glyphs['A'] = Glyph{11, {20, 30}, {1, 30}, 22 * 64 + 40};
        glyphs['g'] = Glyph{12, {18, 36}, {2, 24}, 20 * 64};
    }

    TextLayout lay(const std::string& text, glm::vec2 at, float scale = 1.0f,
                   HorizontalAlignment h = HorizontalAlignment::Left,
                   VerticalAlignment v = VerticalAlignment::Baseline, int32_t relative = TEXT_POSITION_PIXELS)
    {
        return layoutText(text, glyphs, at, scale, h, v, relative, WINDOW);
    }

    GlyphTable glyphs;
};

} // namespace

TEST_F(Layout, CentredRelativeTextSitsOnTheWindowCentre)
{
    const TextLayout layout = lay("Ag", {0.5f, 0.5f}, 1.0f, HorizontalAlignment::Center, VerticalAlignment::Center,
                                  TEXT_POSITION_RELATIVE);
    // The advances give 22 + 20 = 42, and the tallest glyph is 'g' at 36, so centring moves the
    // pen left by 21 and down by 18.
    EXPECT_FLOAT_EQ(layout.width, 42.0f);
    EXPECT_FLOAT_EQ(layout.tallest, 36.0f);
    EXPECT_FLOAT_EQ(layout.penStart.x + layout.width / 2.0f, 640.0f);
    EXPECT_FLOAT_EQ(layout.penStart.y, 384.0f - 18.0f);
}

TEST_F(Layout, AlignmentMovesThePenStart)
{
    // Plain integers, so that the table can also hold values outside the enums. For "Ag" the
    // horizontal shift is 0, 21 or 42 and the vertical one 36, 18 or 0.
    const struct {
        int32_t horizontal, vertical;
        glm::vec2 penStart;
    } cases[] = {
        {0, 0, {100.0f, 200.0f - 36.0f}},
        {1, 1, {100.0f - 21.0f, 200.0f - 18.0f}},
        {2, 2, {100.0f - 42.0f, 200.0f}},
        {7, 9, {100.0f, 200.0f}},  // unknown values: Left, Baseline
        {-1, 3, {100.0f, 200.0f}},
    };
    for (const auto& c : cases) {
        const TextLayout layout = lay("Ag", {100.0f, 200.0f}, 1.0f, static_cast<HorizontalAlignment>(c.horizontal),
                                      static_cast<VerticalAlignment>(c.vertical));
        EXPECT_EQ(layout.penStart, c.penStart) << "alignment " << c.horizontal << ", " << c.vertical;
    }
}

TEST_F(Layout, ScaleWidensTextButNotTheHeightUsedToAlign)
{
    const TextLayout layout = lay("Ag", {0.5f, 0.5f}, 2.0f, HorizontalAlignment::Center, VerticalAlignment::Center,
                                  TEXT_POSITION_RELATIVE);
    EXPECT_FLOAT_EQ(layout.width, 84.0f);
    EXPECT_FLOAT_EQ(layout.penStart.x, 640.0f - 42.0f);
    EXPECT_FLOAT_EQ(layout.penStart.y, 384.0f - 18.0f);

    // The quads themselves do scale: 'g' starts one scaled advance on, and
    // its descender hangs twice as far below the baseline.
    ASSERT_EQ(layout.quads.size(), 2u);
    const GlyphQuad& g = layout.quads[1];
    EXPECT_EQ(g.textureId, 12u);
    // The pen starts at 598; 'A' advances 22 * 2 = 44 and the bearing of 'g' adds 2 * 2 = 4. Its
    // descender is 36 - 24 = 12, or 24 when scaled.
    EXPECT_EQ(g.corner, glm::vec2(598.0f + 44.0f + 4.0f, 366.0f - 24.0f));
    EXPECT_EQ(g.extent, glm::vec2(36.0f, 72.0f));
}

TEST_F(Layout, BytesOutsideAsciiTakeNoSpace)
{
    const TextLayout plain = lay("Ag", {10.0f, 20.0f});
    // Five bytes, of which only 'A' and 'g' are in the table. Each byte still gets a quad, so quad
    // indices match byte indices and 1, 2 and 4 are the empty ones.
    const TextLayout mixed = lay("A\xC3\xA9g\xFF", {10.0f, 20.0f});
    EXPECT_FLOAT_EQ(mixed.width, plain.width);
    ASSERT_EQ(mixed.quads.size(), 5u);
    for (const size_t empty : {1u, 2u, 4u}) {
        EXPECT_EQ(mixed.quads[empty].textureId, 0u);
        EXPECT_EQ(mixed.quads[empty].extent, glm::vec2(0.0f));
    }
    EXPECT_EQ(mixed.quads[3].corner, plain.quads[1].corner);
    EXPECT_FALSE(glyphs.contains(static_cast<int8_t>('\xC3'))) << "looking a glyph up must not add it";
    EXPECT_EQ(mixed.undrawn, 3u);
    EXPECT_EQ(plain.undrawn, 0u);
}

TEST_F(Layout, SpaceAdvancesWithoutArea)
{
    const TextLayout layout = lay("A g", {10.0f, 20.0f});
    ASSERT_EQ(layout.quads.size(), 3u);
    EXPECT_EQ(layout.quads[1].extent, glm::vec2(0.0f));
    // Start, advance of 'A', advance of the space, then the left bearing of 'g'.
    EXPECT_FLOAT_EQ(layout.quads[2].corner.x, 10.0f + 22.0f + 10.0f + 2.0f);
    EXPECT_FLOAT_EQ(layout.width, 52.0f);
}

TEST(TextProjection, MapsWindowPixelsOntoClipSpace)
{
    const glm::mat4 projection = textProjection(WINDOW);
    EXPECT_EQ(projection, glm::ortho(0.0f, 1280.0f, 0.0f, 768.0f, -1.0f, 1.0f));
    EXPECT_EQ(projection * glm::vec4(1280.0f, 768.0f, 0.0f, 1.0f), glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    // The x scale is 2 / width, so 0.0025 pins the default width at 800.
    EXPECT_EQ(textProjection(TEXT_DEFAULT_WINDOW_SIZE)[0][0], 0.0025f);
}
