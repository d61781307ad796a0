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
        quad.corner = {penX + static_cast<float>(glyph.bearing.x) * scale,
                       position.y - static_cast<float>(glyph.size.y - glyph.bearing.y) * scale};
        quad.extent = glm::vec2(glyph.size) * scale;
        layout.quads.push_back(quad);
        penX += advancePixels(glyph) * scale;
    }
    return layout;
}

std::array<float, 24> quadVertices(const GlyphQuad& quad)
{
    const float left = quad.corner.x;
    const float bottom = quad.corner.y;
    const float right = left + quad.extent.x;
    const float top = bottom + quad.extent.y;
    return {left, top, 0.0f, 0.0f,   left, bottom, 0.0f, 1.0f,  right, bottom, 1.0f, 1.0f,
            left, top, 0.0f, 0.0f,   right, bottom, 1.0f, 1.0f, right, top, 1.0f, 0.0f};
}

glm::mat4 textProjection(glm::vec2 windowSize)
{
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
