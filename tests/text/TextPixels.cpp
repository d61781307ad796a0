/*
 * Gives text tests something to measure: text is drawn into an off-screen texture, read back as
 * pixels, and compared with the boxes its glyph quads should cover. A test binds a ColorTarget,
 * draws, then calls read() and hands the pixels to the counting functions. Those share one scan,
 * so they agree on which pixels are lit. Expected boxes come from the layout code itself, through
 * nodeLayout and inkBox.
 */
#include "TextPixels.h"

#include "text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace velorun::test {

// Needs a current GL context, and leaves the new frame buffer bound.
ColorTarget::ColorTarget()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TARGET_WIDTH, TARGET_HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

void ColorTarget::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, TARGET_WIDTH, TARGET_HEIGHT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<glm::u8vec4> ColorTarget::read() const
{
    // Sized for exactly one tightly packed RGBA frame, which glReadPixels fills without padding
    // between rows.
    std::vector<glm::u8vec4> pixels(static_cast<size_t>(TARGET_WIDTH) * TARGET_HEIGHT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, TARGET_WIDTH, TARGET_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Box inkBox(const TextLayout& layout)
{
    // Starts inside out so the first visible quad sets all four sides. With no visible quad it
    // stays that way and contains no pixel.
    Box box{TARGET_WIDTH, TARGET_HEIGHT, 0, 0};
    for (const GlyphQuad& quad : layout.quads) {
        // A quad without area, such as a space, lights nothing and must not widen the box.
        if (quad.extent.x <= 0.0f || quad.extent.y <= 0.0f)
            continue;
        // Rounded outwards, then grown: a quad from x 10.3 to 15.5 gives minX 9 and maxX 17.
        box.minX = std::min(box.minX, static_cast<int>(std::floor(quad.corner.x)) - 1);
        box.minY = std::min(box.minY, static_cast<int>(std::floor(quad.corner.y)) - 1);
        box.maxX = std::max(box.maxX, static_cast<int>(std::ceil(quad.corner.x + quad.extent.x)) + 1);
        box.maxY = std::max(box.maxY, static_cast<int>(std::ceil(quad.corner.y + quad.extent.y)) + 1);
    }
    return box;
}

TextLayout nodeLayout(const TextNode& node)
{
    const TextManager& manager = TextManager::instance();
    // The node's font must already be loaded, since glyphs() gives null for a font that is not.
    return layoutText(node.text, *manager.glyphs(node.fontId), node.anchor, node.textScale, node.horizontalAlignment,
                      node.verticalAlignment, node.relativePosition, manager.windowSize());
}

namespace {

// Only red is tested, and strictly: 64 is unlit, 65 is lit. The pixels must be a whole target's,
// row by row.
template <class Visit>
void forLit(const std::vector<glm::u8vec4>& pixels, Visit visit)
{
    for (int y = 0; y < TARGET_HEIGHT; ++y)
        for (int x = 0; x < TARGET_WIDTH; ++x)
            if (pixels[static_cast<size_t>(y) * TARGET_WIDTH + x].r > LIT)
                visit(x, y);
}

} // namespace

LitPixels litPixels(const std::vector<glm::u8vec4>& pixels, const Box& within)
{
    LitPixels lit;
    lit.box = {TARGET_WIDTH, TARGET_HEIGHT, 0, 0};
    forLit(pixels, [&](int x, int y) {
        if (!within.contains(x, y))
            return;
        ++lit.count;
        lit.box.minX = std::min(lit.box.minX, x);
        lit.box.minY = std::min(lit.box.minY, y);
        // One past the pixel, as the maximum is exclusive: a lone pixel at (5, 7) gives the box 5,
        // 7, 6, 8.
        lit.box.maxX = std::max(lit.box.maxX, x + 1);
        lit.box.maxY = std::max(lit.box.maxY, y + 1);
    });
    if (lit.count == 0)
        lit.box = {};
    return lit;
}

int litOutside(const std::vector<glm::u8vec4>& pixels, const std::vector<Box>& boxes)
{
    int count = 0;
    forLit(pixels, [&](int x, int y) {
        // With no boxes every lit pixel counts, and one inside overlapping boxes is still left
        // out.
        if (std::none_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.contains(x, y); }))
            ++count;
    });
    return count;
}

int litInside(const std::vector<glm::u8vec4>& pixels, const Box& box)
{
    return litPixels(pixels, box).count;
}

} // namespace velorun::test
