/*
 * Checks, as whole strings, the lines made for OpenGL debug messages and GLFW errors, and the
 * reasons given for refusing a window size. The naming tests change one GL enum at a time and hold
 * the other fields fixed, so that lineFor can build each expected line. The two callbacks are
 * called directly with standard output captured, and the GL limits are plain numbers, so no test
 * here creates a window or a GL context itself.
 */
#include "app/WindowServices.h"

#include <gtest/gtest.h>

#include <string>

using namespace velorun;

namespace {

// A GL enum value and the word expected for it; several values may share one word.
struct Named {
    GLenum value;
    const char* name;
};

// The text "msg" and ID 7 are fixed here, so a caller has to pass both to formatGlDebugMessage:
// "API", "Error" and "High" give "OpenGL Error: msg [Source = API, Type = Error, Severity = High,
// ID = 7]".
std::string lineFor(const char* source, const char* type, const char* severity)
{
    return std::string("OpenGL Error: msg [Source = ") + source + ", Type = " + type +
           ", Severity = " + severity + ", ID = 7]";
}

} // namespace

TEST(GlDebugMessage, FormatsTheWholeLine)
{
    // Spelled out rather than built by lineFor, so the layout is checked apart from that helper.
    // The ID is the largest 32-bit unsigned value, which would print as -1 if it passed through a
    // signed int.
    EXPECT_EQ(formatGlDebugMessage(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 4294967295u,
                                   GL_DEBUG_SEVERITY_HIGH, "GL_INVALID_ENUM in glEnable"),
              "OpenGL Error: GL_INVALID_ENUM in glEnable [Source = API, Type = Error, Severity = High, "
              "ID = 4294967295]");
}

TEST(GlDebugMessage, NamesEverySource)
{
    // The AMD extension's categories share the words of the core sources; 0x1234 matches no other
    // row and shows the fallback.
    const Named sources[] = {
        {GL_DEBUG_SOURCE_API, "API"},
        {GL_DEBUG_CATEGORY_API_ERROR_AMD, "API"},
        {GL_DEBUG_SOURCE_WINDOW_SYSTEM, "Window System"},
        {GL_DEBUG_CATEGORY_WINDOW_SYSTEM_AMD, "Window System"},
        {GL_DEBUG_SOURCE_SHADER_COMPILER, "Shader Compiler"},
        {GL_DEBUG_CATEGORY_SHADER_COMPILER_AMD, "Shader Compiler"},
        {GL_DEBUG_SOURCE_THIRD_PARTY, "Third Party"},
        {GL_DEBUG_SOURCE_APPLICATION, "Application"},
        {GL_DEBUG_CATEGORY_APPLICATION_AMD, "Application"},
        {GL_DEBUG_SOURCE_OTHER, "Other"},
        {GL_DEBUG_CATEGORY_OTHER_AMD, "Other"},
        {0x1234, "Unknown"},
    };
    for (const Named& source : sources)
        EXPECT_EQ(formatGlDebugMessage(source.value, GL_DEBUG_TYPE_ERROR, 7, GL_DEBUG_SEVERITY_HIGH, "msg"),
                  lineFor(source.name, "Error", "High"));
}

TEST(GlDebugMessage, NamesEveryType)
{
    // GL_DEBUG_CATEGORY_OTHER_AMD is in the sources' table too, as it has to read "Other" in
    // either place. Markers and groups are valid GL types, yet are expected as "Unknown".
    const Named types[] = {
        {GL_DEBUG_TYPE_ERROR, "Error"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "Deprecated Behavior"},
        {GL_DEBUG_CATEGORY_DEPRECATION_AMD, "Deprecated Behavior"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "Undefined Behavior"},
        {GL_DEBUG_CATEGORY_UNDEFINED_BEHAVIOR_AMD, "Undefined Behavior"},
        {GL_DEBUG_TYPE_PORTABILITY, "Portability"},
        {GL_DEBUG_TYPE_PERFORMANCE, "Performance"},
        {GL_DEBUG_CATEGORY_PERFORMANCE_AMD, "Performance"},
        {GL_DEBUG_TYPE_OTHER, "Other"},
        {GL_DEBUG_CATEGORY_OTHER_AMD, "Other"},
        {GL_DEBUG_TYPE_MARKER, "Unknown"},
        {GL_DEBUG_TYPE_PUSH_GROUP, "Unknown"},
        {GL_DEBUG_TYPE_POP_GROUP, "Unknown"},
    };
    for (const Named& type : types)
        EXPECT_EQ(formatGlDebugMessage(GL_DEBUG_SOURCE_API, type.value, 7, GL_DEBUG_SEVERITY_HIGH, "msg"),
                  lineFor("API", type.name, "High"));
}

TEST(GlDebugMessage, NamesEverySeverity)
{
    // A notification is a valid severity but has no word of its own; the printed line for ID
    // 131186 below relies on this too.
    const Named severities[] = {
        {GL_DEBUG_SEVERITY_HIGH, "High"},
        {GL_DEBUG_SEVERITY_MEDIUM, "Medium"},
        {GL_DEBUG_SEVERITY_LOW, "Low"},
        {GL_DEBUG_SEVERITY_NOTIFICATION, "Unknown"},
    };
    for (const Named& severity : severities)
        EXPECT_EQ(formatGlDebugMessage(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 7, severity.value, "msg"),
                  lineFor("API", "Error", severity.name));
}

TEST(GlDebugMessage, TwoIdsAreDroppedAndOthersPrintOneLine)
{
    // Text, source, type and severity are the same in all three calls, so the ID alone decides
    // what is dropped.
    const char* text = "Buffer object 3 will use VIDEO memory";
    for (GLuint dropped : {131185u, 131218u}) {
        ::testing::internal::CaptureStdout();
        onGlDebugMessage(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, dropped, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                         text, nullptr);
        // Ends the capture before the next one begins: GoogleTest allows one stdout capture at a
        // time.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << dropped;
    }
    ::testing::internal::CaptureStdout();
    // 131186 lies between the two dropped IDs, so a filter on the whole range would fail here.
    onGlDebugMessage(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131186, GL_DEBUG_SEVERITY_NOTIFICATION, -1, text,
                     nullptr);
    // The callback ends its line with a newline, which formatGlDebugMessage leaves out.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("OpenGL Error: ") + text +
                  " [Source = API, Type = Other, Severity = Unknown, ID = 131186]\n");
}

TEST(GlfwError, PrintsCodeAndDescription)
{
    ::testing::internal::CaptureStdout();
    onGlfwError(65537, "The GLFW library is not initialized");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GLFW error 65537: The GLFW library is not initialized\n");
}

// Each of the three limits refuses a side beyond it and names the option
// that set that side; a frame that fits everywhere passes.
TEST(WindowSize, RefusesASideBeyondAnyGlLimit)
{
    // In order: renderbuffer size, texture size, viewport width, viewport height. A side equal to
    // its limit passes, as 8192 x 4096 does, while 8193 breaks the texture limit alone. A width of
    // 40000 breaks all three, and the viewport is the one reported.
    const GlSizeLimits limits{16384, 8192, 16384, 4096};
    const struct {
        int width;
        int height;
        GlSizeLimits limits;
        std::string problem;
    } cases[] = {
        {1280, 768, limits, ""},
        {8192, 4096, limits, ""},
        {40000, 768, limits,
         "Window width 40000 is more than this GL can render (GL_MAX_VIEWPORT_DIMS is 16384); choose a smaller --width"},
        {1280, 5000, limits,
         "Window height 5000 is more than this GL can render (GL_MAX_VIEWPORT_DIMS is 4096); choose a smaller --height"},
        {8193, 768, limits,
         "Window width 8193 is more than this GL can render (GL_MAX_TEXTURE_SIZE is 8192); choose a smaller --width"},
        {2048, 768, GlSizeLimits{2000, 16384, 16384, 16384},
         "Window width 2048 is more than this GL can render (GL_MAX_RENDERBUFFER_SIZE is 2000); choose a smaller --width"},
        {1280, 2048, GlSizeLimits{2000, 16384, 16384, 16384},
         "Window height 2048 is more than this GL can render (GL_MAX_RENDERBUFFER_SIZE is 2000); choose a smaller --height"},
    };
    // With no sources given, the advice names --width and --height.
    for (const auto& c : cases)
        EXPECT_EQ(windowSizeProblem(c.width, c.height, c.limits), c.problem) << c.width << " x " << c.height;

    // A side the settings file set is to be changed there, the other side
    // still with its option.
    const WindowSizeSources fromSettings{"\"width\" in settings.json", "--height"};
    // The source's text goes into the advice word for word, quotes included.
    EXPECT_EQ(windowSizeProblem(40000, 768, limits, fromSettings),
              "Window width 40000 is more than this GL can render (GL_MAX_VIEWPORT_DIMS is 16384); choose a smaller "
              "\"width\" in settings.json");
    EXPECT_EQ(windowSizeProblem(1280, 5000, limits, fromSettings),
              "Window height 5000 is more than this GL can render (GL_MAX_VIEWPORT_DIMS is 4096); choose a smaller --height");
}
