#include "TextManager.h"

#include "TextLayout.h"
#include "framework/AssetPath.h"
#include "framework/FileLimits.h"
#include "framework/RegularFile.h"
#include "render/ShaderCompile.h"
#include "scene/Game.h"

#include <GLFW/glfw3.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace velorun {

namespace {

constexpr int GLYPH_CODE_COUNT = 128; // the ASCII range is all the HUD shows
constexpr int FIRST_PRINTABLE_CODE = 0x20;
constexpr int DELETE_CODE = 0x7F;
constexpr GLsizeiptr QUAD_BUFFER_BYTES = 6 * 4 * sizeof(float);
// The dark outline that keeps text readable over any part of the picture:
// a sixteenth of the pixel size wide (3 px at the font's 48), at least one
// texel and TEXT_OUTLINE_MIN_PIXELS where drawn, drawn from the coverage of the texels around each one.
constexpr float OUTLINE_PER_PIXEL_SIZE = 1.0f / 16.0f;
constexpr glm::vec4 OUTLINE_COLOUR{0.0f, 0.0f, 0.0f, 0.85f};

// The bitmap's rows, tightly packed, with padding empty texels around them.
std::vector<unsigned char> paddedBitmap(const FT_Bitmap& bitmap, int padding)
{
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    const int paddedWidth = width + 2 * padding;
    std::vector<unsigned char> texels(static_cast<std::size_t>(paddedWidth) * static_cast<std::size_t>(rows + 2 * padding), 0);
    for (int row = 0; row < rows; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(source, source + width,
                  texels.begin() + static_cast<std::ptrdiff_t>(row + padding) * paddedWidth + padding);
    }
    return texels;
}

} // namespace

TextManager& TextManager::instance()
{
    static TextManager manager;
    return manager;
}

bool TextManager::init()
{
    if (initialised)
        return true;
    if (FT_Init_FreeType(&library) != 0)
        return false;

    // A missing font is reported by loadFont; the game still starts without text.
    loadFont(HUD_FONT_ID, HUD_FONT_PATH, HUD_FONT_PIXEL_SIZE);

    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    if (vertexShader == 0 || fragmentShader == 0) {
        std::cerr << "[ERROR] Error creating text shader" << std::endl;
        return false;
    }
    const std::string vertexSource = readTextFile(findAssetPath("assets/shaders/text.vert"));
    const std::string fragmentSource = readTextFile(findAssetPath("assets/shaders/text.frag"));
    shaderProgram = compileAndLink(vertexShader, fragmentShader, vertexSource, fragmentSource);

    glUseProgram(shaderProgram);
    // Stays on for the whole run: everything drawn later blends by its alpha.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, QUAD_BUFFER_BYTES, nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);

    const unsigned char covered = 255;
    glGenTextures(1, &fullCoverage);
    glBindTexture(GL_TEXTURE_2D, fullCoverage);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &covered);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    initialised = true;
    return true;
}

void TextManager::setWindow(GLFWwindow* newWindow)
{
    window = newWindow;
}

bool TextManager::loadFont(int32_t fontId, const std::string& path, uint32_t pixelSize)
{
    fontSources[fontId] = {path, pixelSize};
    // Sizes made from this id's previous source would otherwise still be served after the font is
    // replaced. erase returns the next iterator, which keeps the walk valid.
    for (auto it = sizedFonts.begin(); it != sizedFonts.end();)
        it = it->first.first == fontId ? sizedFonts.erase(it) : std::next(it);
    // Filled on the side, so a failed load leaves the glyphs already registered under this id in
    // place.
    GlyphTable table;
    if (!rasterise(path, pixelSize, table))
        return false;
    fonts[fontId] = std::move(table);
    return true;
}

bool TextManager::rasterise(const std::string& path, uint32_t pixelSize, GlyphTable& table)
{
    const std::string resolved = findAssetPath(path);
    // FreeType reads the face from our bytes, which must live as long as the
    // face does: until FT_Done_Face below.
    const FileRead file = resolved.empty() ? FileRead{} : readRegularFile(resolved, FONT_FILE_MAX_BYTES);
    FT_Face face = nullptr;
    if (file.status != FileReadStatus::read
        || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes.data()),
                              static_cast<FT_Long>(file.bytes.size()), 0, &face)
            != 0) {
        std::cerr << "[ERROR] Failed to load font '" << path << "'" << std::endl;
        if (resolved.empty())
            std::cerr << "[ERROR] The font file " << path
                      << " is missing: run scripts/setup, which installs the game's font" << std::endl;
        else if (file.status != FileReadStatus::read)
            std::cerr << "[ERROR] The font file " << resolved << ": " << readProblem(file, FONT_FILE_MAX_BYTES)
                      << std::endl;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, pixelSize);

    table.clear();
    const float outline = std::max(1.0f, std::round(static_cast<float>(pixelSize) * OUTLINE_PER_PIXEL_SIZE));
    // Room for twice the outline (text drawn at half its glyphs' size), and
    // a texel more for the filtering.
    const int padding = 2 * static_cast<int>(outline) + 1;
    // Glyph bitmaps are tightly packed rows of single bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    for (int code = 0; code < GLYPH_CODE_COUNT; ++code) {
        const char c = static_cast<char>(code);
        // A control character has nothing to draw, and a code the font does
        // not map would come out as its placeholder box: both are left out
        // of the table, so text drops them.
        if (code < FIRST_PRINTABLE_CODE || code == DELETE_CODE
            || FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0)
            continue;
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
            std::cout << "[ERROR] Failed to load Glyph " << c << std::endl;
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A space has no ink to outline.
        const int glyphPadding = bitmap.width > 0 && bitmap.rows > 0 ? padding : 0;
        const std::vector<unsigned char> texels = paddedBitmap(bitmap, glyphPadding);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, static_cast<GLsizei>(bitmap.width) + 2 * glyphPadding,
                     static_cast<GLsizei>(bitmap.rows) + 2 * glyphPadding, 0, GL_RED, GL_UNSIGNED_BYTE,
                     texels.empty() ? nullptr : texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

        Glyph glyph;
        glyph.textureId = texture;
        glyph.size = {static_cast<int32_t>(bitmap.width), static_cast<int32_t>(bitmap.rows)};
        glyph.bearing = {slot->bitmap_left, slot->bitmap_top};
        glyph.advance = static_cast<uint32_t>(slot->advance.x);
        glyph.padding = glyphPadding;
        glyph.outlineTexels = glyphPadding > 0 ? outline : 0.0f;
        table.emplace(static_cast<int8_t>(c), glyph);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    FT_Done_Face(face);
    return true;
}

const GlyphTable* TextManager::glyphs(int32_t fontId) const
{
    const auto found = fonts.find(fontId);
    return found == fonts.end() ? nullptr : &found->second;
}

float TextManager::windowScale() const
{
    // A window twice the design height gives 2; the width plays no part.
    return window ? windowSize().y / TEXT_DESIGN_HEIGHT : 1.0f;
}

// Prefers glyphs rasterised at the scaled size over stretched ones. A 48 px font at scale 1.5 is
// made at 72 px once, cached, and remaining becomes 1. If only the font's own size can be
// returned, remaining keeps the whole scale for the caller to apply. Null means the font id is not
// loaded.
const GlyphTable* TextManager::glyphsAtScale(int32_t fontId, float scale, float& remaining)
{
    remaining = scale;
    const GlyphTable* own = glyphs(fontId);
    const auto source = fontSources.find(fontId);
    if (!own || scale == 1.0f || source == fontSources.end())
        return own;
    // Rounding to whole pixels lets nearby scales share one cache entry, and the floor of 1 covers
    // a window height of 0.
    const auto pixels = static_cast<uint32_t>(std::max(1.0f, std::round(static_cast<float>(source->second.pixelSize) * scale)));
    const std::pair<int32_t, uint32_t> key{fontId, pixels};
    auto sized = sizedFonts.find(key);
    if (sized == sizedFonts.end()) {
        GlyphTable table;
        // A font that could be read once and not now: the own size, stretched.
        if (!rasterise(source->second.path, pixels, table))
            return own;
        sized = sizedFonts.emplace(key, std::move(table)).first;
    }
    // The bitmaps already contain the scale, so applying it again would double it. They also make
    // layoutText's vertical alignment follow the window, as that uses unscaled bitmap heights.
    remaining = 1.0f;
    return &sized->second;
}

glm::vec2 TextManager::windowSize() const
{
    if (!window)
        return TEXT_DEFAULT_WINDOW_SIZE;
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void TextManager::renderText(std::string text, int32_t fontId, float x, float y, float scale, glm::vec4 color,
                             HorizontalAlignment horizontalAlignment, VerticalAlignment verticalAlignment,
                             int32_t relativePosition)
{
    if (!initialised) {
        std::cerr << "[ERROR] TextManager not initialized" << std::endl;
        return;
    }
    // F3 hides all text; without a game (tests, start-up) text is drawn.
    const Game* game = Game::instance();
    if (game && !game->showText)
        return;

    const glm::vec2 size = windowSize();
    const std::optional<TextLayout> laid = layoutLine(text, fontId, {x, y}, scale, horizontalAlignment,
                                                      verticalAlignment, relativePosition, size);
    if (!laid) {
        reportMissingFont(fontId);
        if (!holding)
            drawLine(nullptr, color, size);
        return;
    }
    const TextLayout& layout = *laid;
    if (layout.undrawn > 0)
        reportUndrawnCharacters();
    if (holding) {
        held.push_back({layout, color, size});
        return;
    }
    drawLine(&layout, color, size);
}

std::optional<TextLayout> TextManager::layoutLine(const std::string& text, int32_t fontId, glm::vec2 at, float scale,
                                                 HorizontalAlignment horizontalAlignment,
                                                 VerticalAlignment verticalAlignment, int32_t relativePosition,
                                                 glm::vec2 size)
{
    const float windowScaleNow = size.y / TEXT_DESIGN_HEIGHT;
    float glyphScale = 1.0f;
    const GlyphTable* table = glyphsAtScale(fontId, window ? windowScaleNow : 1.0f, glyphScale);
    if (!table)
        return std::nullopt;
    if (relativePosition != TEXT_POSITION_RELATIVE && window)
        at *= windowScaleNow;
    return layoutText(text, *table, at, scale * glyphScale, horizontalAlignment, verticalAlignment, relativePosition,
                      size);
}

void TextManager::renderPanel(glm::vec2 lowCorner, glm::vec2 highCorner, glm::vec4 color)
{
    if (!initialised) {
        std::cerr << "[ERROR] TextManager not initialized" << std::endl;
        return;
    }
    const Game* game = Game::instance();
    if (game && !game->showText)
        return;
    const glm::vec2 size = windowSize();
    TextLayout layout;
    GlyphQuad quad; // no outline: the panel is the dark behind the text
    quad.textureId = fullCoverage;
    quad.corner = lowCorner * size;
    quad.extent = (highCorner - lowCorner) * size;
    layout.quads.push_back(quad);
    if (holding) {
        held.push_back({layout, color, size});
        return;
    }
    drawLine(&layout, color, size);
}

// Every text node asks every frame: one line per font is enough to say it.
void TextManager::reportMissingFont(int32_t fontId)
{
    if (fontsReportedMissing.insert(fontId).second)
        std::cerr << "[ERROR] Font not loaded" << std::endl;
}

// Text from files (a level's name in a notice, a course's) may hold what the
// font cannot draw; it is left out, and a line says so once, not every frame.
void TextManager::reportUndrawnCharacters()
{
    if (std::exchange(undrawnReported, true))
        return;
    std::cerr << "Some characters of the HUD's text are not in its font: they are left out" << std::endl;
}

void TextManager::holdText()
{
    holding = true;
}

void TextManager::drawHeldText()
{
    // Reset even when nothing is queued, or text drawn after this frame would go on being held.
    holding = false;
    if (held.empty())
        return;
    // The query can write two values, front and back, so there is room for both. Fill mode and no
    // depth test are forced because a wireframe mode would reduce the quads to outlines and scene
    // depth could hide them; both settings are restored afterwards.
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    for (const HeldLine& line : held)
        drawLine(&line.layout, line.color, line.windowSize);
    held.clear();
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

// With no layout (an unknown font) only the program and its uniforms are set.
void TextManager::drawLine(const TextLayout* layout, glm::vec4 color, glm::vec2 size)
{
    glUseProgram(shaderProgram);
    glUniform4f(glGetUniformLocation(shaderProgram, "textColor"), color.r, color.g, color.b, color.a);
    glUniform4f(glGetUniformLocation(shaderProgram, "outlineColor"), OUTLINE_COLOUR.r, OUTLINE_COLOUR.g,
                OUTLINE_COLOUR.b, OUTLINE_COLOUR.a * (outlined ? 1.0f : 0.0f));
    const GLint outlineLocation = glGetUniformLocation(shaderProgram, "outlineTexels");
    glUniformMatrix4fv(glGetUniformLocation(shaderProgram, "projection"), 1, GL_FALSE,
                       glm::value_ptr(textProjection(size)));
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vertexArray);
    if (!layout) {
        // Leave the GL bindings as the other passes expect to find them.
        glBindVertexArray(0);
        glUseProgram(0);
        return;
    }
    for (const GlyphQuad& quad : layout->quads) {
        const std::array<float, 24> vertices = quadVertices(quad);
        glBindTexture(GL_TEXTURE_2D, quad.textureId);
        glUniform1f(outlineLocation, quad.outlineTexels);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

} // namespace velorun
