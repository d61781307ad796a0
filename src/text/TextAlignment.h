#pragma once
// Where a line of text sits relative to the point it is drawn at. The values
// are stored by the text nodes and passed to TextManager::renderText; any
// value outside the named ones behaves like Left or Baseline.
#include <cstdint>

namespace velorun {

enum class HorizontalAlignment : int32_t {
    Left = 0,   // x is where the pen starts
    Center = 1, // x is the middle of the advance width
    Right = 2,  // x is where the pen ends
};

enum class VerticalAlignment : int32_t {
    Top = 0,      // the baseline goes the tallest glyph's height below y
    Center = 1,   // the baseline goes half the tallest glyph's height below y
    Baseline = 2, // y is the baseline
};

// Values of a text's relativePosition: 1 makes (x, y) fractions of the window
// size, anything else leaves them in window pixels.
constexpr int32_t TEXT_POSITION_PIXELS = 0;
constexpr int32_t TEXT_POSITION_RELATIVE = 1;

} // namespace velorun
