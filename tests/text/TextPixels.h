#pragma once
// Helpers for the text GL tests: an off-screen target the size of the test
// window to draw into and read back, and the boxes text should light.
#include "text/TextLayout.h"
#include "text/TextNode.h"

#include <GL/glew.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace velorun::test {

constexpr int TARGET_WIDTH = 1280;
constexpr int TARGET_HEIGHT = 768;
constexpr int LIT = 64; // a red value above this counts as drawn text

// Pixel-space rectangle, min inclusive, max exclusive.
struct Box {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool contains(int x, int y) const { return x >= minX && x < maxX && y >= minY && y < maxY; }
};

// An RGBA8 frame buffer of the window's size; bind() makes it current and black.
class ColorTarget {
public:
    ColorTarget();
    void bind() const;
    std::vector<glm::u8vec4> read() const; // row 0 is the bottom row
private:
    GLuint framebuffer = 0;
};

// Where a layout's quads lie, grown by a pixel for filtering at the edges.
Box inkBox(const TextLayout& layout);
// The layout the manager gives a node's text in the current window.
TextLayout nodeLayout(const TextNode& node);

// The box around every lit pixel (empty when none) and how many there are.
struct LitPixels {
    Box box;
    int count = 0;
};
LitPixels litPixels(const std::vector<glm::u8vec4>& pixels, const Box& within = {0, 0, TARGET_WIDTH, TARGET_HEIGHT});
// Lit pixels inside none of the boxes.
int litOutside(const std::vector<glm::u8vec4>& pixels, const std::vector<Box>& boxes);
int litInside(const std::vector<glm::u8vec4>& pixels, const Box& box);

} // namespace velorun::test
