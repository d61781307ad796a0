#pragma once
// Draws single lines of HUD text with OpenGL. init rasterises the printable
// ASCII characters of the HUD font into one small texture per glyph and builds
// the text program and its quad buffer; renderText then draws one textured
// quad per character into whatever frame buffer is bound. One process-wide
// instance; nothing it creates is ever released. Main thread only, with the
// GL context current.
#include "Glyph.h"
#include "TextAlignment.h"
#include "TextLayout.h"

#include <GL/glew.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct GLFWwindow;
typedef struct FT_LibraryRec_* FT_Library;

namespace velorun {

// The HUD font and the size its glyphs are rasterised at.
constexpr const char* HUD_FONT_PATH = "assets/fonts/oswald/Oswald-Regular.ttf";
constexpr int32_t HUD_FONT_ID = 0;
constexpr uint32_t HUD_FONT_PIXEL_SIZE = 48; // pixels

// The window height the HUD's sizes and pixel positions are given for. In a
// window of another height text is drawn that much larger or smaller (and
// pixel positions move with it), from glyphs rasterised at the size drawn,
// so it stays sharp and takes the same share of the view.
constexpr float TEXT_DESIGN_HEIGHT = 768.0f; // pixels

class TextManager {
public:
    // The game's one manager, created on first use (not initialised, no window).
    static TextManager& instance();

    // A manager of its own, for tests that need a fresh one.
    TextManager() = default;
    TextManager(const TextManager&) = delete;
    TextManager& operator=(const TextManager&) = delete;

    // Loads the HUD font as font 0 and builds the program, vertex array and
    // buffer; enables alpha blending for the rest of the run. A font that
    // fails to load is reported but does not fail init. True at once when
    // already initialised.
    bool init();

    // The window whose size sets the projection and relative positions.
    void setWindow(GLFWwindow* newWindow);

    // (Re)loads the glyph table of fontId from an asset path ("assets/...").
    bool loadFont(int32_t fontId, const std::string& path, uint32_t pixelSize);

    // Draws one line; see TextLayout.h for where it goes. Nothing is drawn,
    // and no GL call is made, while the game's showText flag is off. While
    // text is held, the line is laid out and kept for drawHeldText instead.
    // A font id without a table draws nothing and writes "[ERROR] Font not
    // loaded" to standard error, the first time it is asked for. Characters
    // the font has no glyph for (control characters, bytes beyond ASCII) take
    // no space and draw nothing; the first text that holds one writes a line
    // saying so to standard error.
    void renderText(std::string text, int32_t fontId, float x, float y, float scale, glm::vec4 color,
                    HorizontalAlignment horizontalAlignment, VerticalAlignment verticalAlignment,
                    int32_t relativePosition);

    // A rectangle of color between two corners given as fractions of the
    // window, drawn, held and hidden as a line of text is.
    void renderPanel(glm::vec2 lowCorner, glm::vec2 highCorner, glm::vec4 color);

    // Where renderText puts a line in a window of this size (pixels): the
    // glyphs rasterised for its height, pixel positions scaled with it (as
    // without a window: at 1). None when the font has no table.
    std::optional<TextLayout> layoutLine(const std::string& text, int32_t fontId, glm::vec2 at, float scale,
                                         HorizontalAlignment horizontalAlignment, VerticalAlignment verticalAlignment,
                                         int32_t relativePosition, glm::vec2 size);

    // The frame holds the HUD back while the scene is drawn off screen, and
    // draws it over the finished picture: text that went through the blur
    // would leave copies of itself on the moving pixels beside it. Every
    // check and message of renderText still happens when it is called.
    void holdText();
    // Draws the lines kept since holdText, in order, into the bound frame
    // buffer, filled whatever the polygon mode and over everything (no depth
    // test); then draws immediately again.
    void drawHeldText();

    // Every line has a dark outline unless this is off (to measure what the
    // outline costs, or to compare against it).
    bool outlined = true;

    bool isInitialised() const { return initialised; }
    // The glyph table of fontId, or null when none is loaded.
    const GlyphTable* glyphs(int32_t fontId) const;
    GLuint program() const { return shaderProgram; }
    // The window size renderText lays text out in, pixels.
    glm::vec2 windowSize() const;
    // How much larger text is drawn than at TEXT_DESIGN_HEIGHT: 1 without a window.
    float windowScale() const;
    // The glyphs of fontId rasterised for windowScale (the font's own table
    // at 1), and the scale still to apply to them; null when none is loaded.
    const GlyphTable* glyphsAtScale(int32_t fontId, float scale, float& remaining);

private:
    FT_Library library = nullptr;
    bool initialised = false;
    std::map<int32_t, GlyphTable> fonts;
    struct FontSource {
        std::string path;
        uint32_t pixelSize;
    };
    std::map<int32_t, FontSource> fontSources;
    // Fonts rasterised again at another pixel size, by font and size.
    std::map<std::pair<int32_t, uint32_t>, GlyphTable> sizedFonts;
    GLuint shaderProgram = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0; // six vertices of (x, y, u, v)
    GLuint fullCoverage = 0; // one texel, fully covered: a panel's glyph
    GLFWwindow* window = nullptr;

    struct HeldLine {
        TextLayout layout;
        glm::vec4 color;
        glm::vec2 windowSize;
    };
    bool holding = false;
    std::vector<HeldLine> held;
    std::set<int32_t> fontsReportedMissing;
    bool undrawnReported = false;

    void reportMissingFont(int32_t fontId);
    void reportUndrawnCharacters();
    // The glyph table of the font at path, rasterised at pixelSize.
    bool rasterise(const std::string& path, uint32_t pixelSize, GlyphTable& table);
    void drawLine(const TextLayout* layout, glm::vec4 color, glm::vec2 size);
};

} // namespace velorun
