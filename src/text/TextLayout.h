#pragma once
// Where the glyph quads of one line of text go, worked out without GL so it
// can be checked on its own. Coordinates are window pixels with the origin at
// the bottom-left corner and y growing upward.
#include "Glyph.h"
#include "TextAlignment.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velorun {

// The window size assumed while no window is known.
constexpr glm::vec2 TEXT_DEFAULT_WINDOW_SIZE{800.0f, 600.0f};

struct GlyphQuad {
    uint32_t textureId = 0;
    glm::vec2 corner{0.0f};  // bottom-left corner, pixels
    glm::vec2 extent{0.0f};  // width and height, pixels
    // The glyph's padded texture reaches this far beyond the quad on every
    // side (pixels), with its outline this many texels out from the ink.
    float padding = 0.0f;
    float outlineTexels = 0.0f;
};

struct TextLayout {
    float width = 0.0f;           // advance width, scaled
    float tallest = 0.0f;         // greatest bitmap height, not scaled
    glm::vec2 penStart{0.0f};     // pen position on the baseline after alignment
    std::vector<GlyphQuad> quads; // one per byte of the text, in order (empty ones included)
    std::size_t undrawn = 0;      // bytes of the text the table has no glyph for
};

// The glyph of c, or the all-zero glyph when the table lacks it (never adds one).
const Glyph& glyphFor(const GlyphTable& glyphs, char c);

// Lays out text with its anchor at position: fractions of windowSize when
// relativePosition is TEXT_POSITION_RELATIVE, pixels otherwise. Advances
// count in whole pixels (advance / 64, rounded down) times scale; vertical
// alignment uses the tallest glyph unscaled.
TextLayout layoutText(const std::string& text, const GlyphTable& glyphs, glm::vec2 position, float scale,
                      HorizontalAlignment horizontal, VerticalAlignment vertical, int32_t relativePosition,
                      glm::vec2 windowSize);

// Two triangles of (x, y, u, v); the bitmap's top row (v = 0) at the top
// edge, the quad grown by its padding so the outline around the ink shows.
std::array<float, 24> quadVertices(const GlyphQuad& quad);

// Window pixels to clip space: left 0, right w, bottom 0, top h, near -1, far 1.
glm::mat4 textProjection(glm::vec2 windowSize);

} // namespace velorun
