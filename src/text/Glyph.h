#pragma once
// One rasterised character of a font: its coverage texture and the metrics
// that place it on a baseline. A glyph the font lacks is all zeros: no
// texture, no size, no advance.
#include <glm/glm.hpp>

#include <cstdint>
#include <map>

namespace velorun {

struct Glyph {
    uint32_t textureId = 0;     // GL texture of the coverage bitmap (red channel)
    glm::ivec2 size{0, 0};      // bitmap width and rows, pixels
    glm::ivec2 bearing{0, 0};   // pen to the bitmap's left edge, baseline up to its top row, pixels
    uint32_t advance = 0;       // horizontal pen advance, 1/64 pixel
    // The texture is the bitmap with this many empty texels on every side,
    // room for the dark outline drawn outlineTexels out from the ink.
    int32_t padding = 0;
    float outlineTexels = 0.0f;
};

// The dark outline round every glyph is at least this wide where drawn
// (pixels), while its padding has room.
constexpr float TEXT_OUTLINE_MIN_PIXELS = 2.0f;

// The glyphs of one font, keyed by character as a signed byte: codes of 128
// and above are negative and never present.
using GlyphTable = std::map<int8_t, Glyph>;

} // namespace velorun
