/*
 * Turns a line of text into positioned quads in two passes, then supplies the vertices and the
 * matrix to draw them with. layoutText first measures the line and shifts the anchor by its
 * alignment, and only then walks the bytes again to place the glyphs. Both passes look glyphs up
 * through glyphFor and step by advancePixels, so the measured width matches the distance the pen
 * travels.
 */
#include "TextLayout.h"

#include <algorithm>

namespace velorun {

namespace {

// Pen advance in whole pixels, before scaling.
float advancePixels(const Glyph& glyph)
{
    return static_cast<float>(glyph.advance / 64u);
}

} // namespace

const Glyph& glyphFor(const GlyphTable& glyphs, char c)
{
    static const Glyph missing{};
    // The key is signed: byte 0xE9 becomes -23, which a table filled from codes 0 to 127 does not
    // hold.
    const auto found = glyphs.find(static_cast<int8_t>(c));
    return found == glyphs.end() ? missing : found->second;
}

TextLayout layoutText(const std::string& text, const GlyphTable& glyphs, glm::vec2 position, float scale,
                      HorizontalAlignment horizontal, VerticalAlignment vertical, int32_t relativePosition,
                      glm::vec2 windowSize)
{
    TextLayout layout;
    if (relativePosition == TEXT_POSITION_RELATIVE)
        position *= windowSize;

    for (const char c : text) {
        const Glyph& glyph = glyphFor(glyphs, c);
        if (!glyphs.contains(static_cast<int8_t>(c)))
            ++layout.undrawn;
        layout.width += advancePixels(glyph) * scale;
        layout.tallest = std::max(layout.tallest, static_cast<float>(glyph.size.y));
    }

    // The pen runs left to right whatever the alignment, which only moves its start: a 120 pixel
    // line centred on x 400 starts at 340.
    if (horizontal == HorizontalAlignment::Center)
        position.x -= layout.width / 2.0f;
    else if (horizontal == HorizontalAlignment::Right)
        position.x -= layout.width;
    if (vertical == VerticalAlignment::Top)
        position.y -= layout.tallest;
    else if (vertical == VerticalAlignment::Center)
        position.y -= layout.tallest / 2.0f;
    layout.penStart = position;

    layout.quads.reserve(text.size());
    float penX = position.x;
    for (const char c : text) {
        const Glyph& glyph = glyphFor(glyphs, c);
        GlyphQuad quad;
        quad.textureId = glyph.textureId;
        // At scale 1, a glyph 30 rows tall with a bearing of 22 reaches 8 pixels below the
        // baseline.
        quad.corner = {penX + static_cast<float>(glyph.bearing.x) * scale,
                       position.y - static_cast<float>(glyph.size.y - glyph.bearing.y) * scale};
        quad.extent = glm::vec2(glyph.size) * scale;
        quad.padding = static_cast<float>(glyph.padding) * scale;
        // Text drawn smaller than its glyphs would thin the outline below
        // what shows: it takes more texels, as far as the padding allows.
        if (glyph.outlineTexels > 0.0f && scale > 0.0f)
            quad.outlineTexels = std::min(std::max(glyph.outlineTexels, TEXT_OUTLINE_MIN_PIXELS / scale),
                                          static_cast<float>(glyph.padding - 1));
        layout.quads.push_back(quad);
        penX += advancePixels(glyph) * scale;
    }
    return layout;
}

std::array<float, 24> quadVertices(const GlyphQuad& quad)
{
    // The extent covers the ink alone but the texture includes the padding, so both sides grow:
    // corner 100, extent 20 and padding 7 span 93 to 127.
    const float left = quad.corner.x - quad.padding;
    const float bottom = quad.corner.y - quad.padding;
    const float right = quad.corner.x + quad.extent.x + quad.padding;
    const float top = quad.corner.y + quad.extent.y + quad.padding;
    return {left, top, 0.0f, 0.0f,   left, bottom, 0.0f, 1.0f,  right, bottom, 1.0f, 1.0f,
            left, top, 0.0f, 0.0f,   right, bottom, 1.0f, 1.0f, right, top, 1.0f, 0.0f};
}

glm::mat4 textProjection(glm::vec2 windowSize)
{
    // glm indexes by column, so projection[3] holds the translation: in a window 800 wide, x 800
    // gives 2 - 1 = 1.
    glm::mat4 projection(0.0f);
    projection[0][0] = 2.0f / windowSize.x;
    projection[1][1] = 2.0f / windowSize.y;
    projection[2][2] = -1.0f;
    projection[3][0] = -1.0f;
    projection[3][1] = -1.0f;
    projection[3][3] = 1.0f;
    return projection;
}

} // namespace velorun
