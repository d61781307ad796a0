/*
 * Drives the framework's start-up, teapot drawing and shutdown on a real GL context, and checks
 * the outcome through GL's own queries, pixels read back and captured output. Start-up builds the
 * red colour program only when no program is current, so the current program is state that the
 * tests share through the context, along with colorShader and teapotMesh. The fixture therefore
 * clears it before and after each test. Drawing goes to an off-screen target, and the failures
 * that end the process run in a child process.
 */
#include "gl/Framework.h"

#include "GLContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

using namespace velorun;

namespace {

class FrameworkGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but googletest still calls TearDown.
        ASSERT_NE(test::glContext(), nullptr);
        // With another program current, initFramework succeeds but leaves colorShader null, and
        // the tests that need the red program would fail.
        glUseProgram(0);
    }
    void TearDown() override
    {
        if (glfwGetCurrentContext() == nullptr)
            return; // SetUp failed: there is no GL to tidy
        // Also runs after tests that shut down themselves or never started, so shutdownFramework
        // has to bear a repeated call and one without a start.
        shutdownFramework();
        // shutdownFramework leaves a program that is not its own current, so that one is dropped
        // here.
        glUseProgram(0);
    }

    static GLint integer(GLenum name)
    {
        // A query that fails writes nothing, so the result is then 0, the same as nothing bound.
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
};

// An off-screen target, so the picture does not depend on the hidden window.
class Target {
public:
    // Leaves the framebuffer bound for both drawing and reading, so draws and read() use it until
    // the destructor runs. There is no depth attachment; with a single flat colour the order of
    // triangles cannot show.
    Target(int width, int height) : width(width), height(height)
    {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glViewport(0, 0, width, height);
    }
    ~Target()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &framebuffer);
    }
    std::vector<unsigned char> read() const
    {
        // Four bytes a pixel keep each row a multiple of GL's default pack alignment of 4, so rows
        // follow each other without padding. The first row is the bottom one.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    const int width;
    const int height;

private:
    GLuint framebuffer = 0;
    GLuint colour = 0;
};

// Runs statement with no standard input (the fatal wait ends at once) and
// standard output on standard error, where the death test looks.
#define EXPECT_FATAL_ON_STDOUT(statement, pattern)                                                                  \
    EXPECT_EXIT(                                                                                                    \
        {                                                                                                           \
            std::freopen("/dev/null", "r", stdin);                                                                  \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                                                     \
            statement;                                                                                              \
        },                                                                                                          \
        ::testing::ExitedWithCode(1), pattern)

} // namespace

TEST_F(FrameworkGL, StartsWithTheRedColourProgramAndTheTeapotBuffers)
{
    ASSERT_TRUE(initFramework());
    ASSERT_NE(colorShader, nullptr);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(colorShader->programId));

    // Starts at zero, so the red 1.0 can only come from the program's uniform.
    GLfloat colour[3] = {0.0f, 0.0f, 0.0f};
    glGetUniformfv(colorShader->programId, glGetUniformLocation(colorShader->programId, "fragColor"), colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 0.0f);

    // Only the linked program is left of the build.
    GLint attached = -1;
    // Starting at -1 keeps a query that wrote nothing from passing as zero shaders.
    glGetProgramiv(colorShader->programId, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);

    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    // The index buffer binding belongs to the vertex array and goes with it, while the
    // GL_ARRAY_BUFFER binding is context state and stays.
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(teapotMesh.vertexBuffer));
    // 32 patches of 9 grid cells, each with 2 triangles: 32 * 9 * 6 = 1728.
    EXPECT_EQ(teapotMesh.indexCount, 1728u);

    // The vertex array remembers its index buffer.
    glBindVertexArray(teapotMesh.vertexArray);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(teapotMesh.indexBuffer));
    GLint size = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 1728 indices of 4 bytes; the vertex buffer below holds 512 points of 3 floats, 512 * 12 =
    // 6144.
    EXPECT_EQ(size, 6912);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 6144);
    glBindVertexArray(0);

    shutdownFramework();
    EXPECT_EQ(colorShader, nullptr);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    // Holds whether shutdown zeroes the handle or only deletes the buffer.
    EXPECT_FALSE(glIsBuffer(teapotMesh.vertexBuffer) && teapotMesh.vertexBuffer != 0);
}

TEST_F(FrameworkGL, LeavesAnotherCurrentProgramAlone)
{
    FrameworkShader other;
    other.use();
    ASSERT_TRUE(initFramework());
    EXPECT_EQ(colorShader, nullptr);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(other.programId));
    shutdownFramework();
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(other.programId));
}

// Red, lid up, spout toward the left: the spout reaches further from the body
// than the handle, so the picture's extent shows which way the teapot faces.
TEST_F(FrameworkGL, DrawsARedTeapotWithItsSpoutToTheLeft)
{
    ASSERT_TRUE(initFramework());
    Target target(400, 400);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(teapotMesh.vertexArray);
    // Draws with the program initFramework left current; the null pointer is offset 0 into the
    // vertex array's index buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(teapotMesh.indexCount), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    const auto pixels = target.read();

    // The extents start inside out, so a blank picture fails the bounds below.
    int left = target.width, right = -1, bottom = target.height, top = -1, other = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const unsigned char* p = &pixels[static_cast<std::size_t>((y * target.width + x) * 4)];
            if (p[0] == 255 && p[1] == 0 && p[2] == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            } else if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
                ++other;
            }
        }
    }
    // The target has one sample a pixel, so edges are not blended and any third colour is an
    // error.
    EXPECT_EQ(other, 0);
    // Normalised device x and y to pixels: (v + 1) / 2 * 400.
    EXPECT_NEAR(left, 10, 3); // x -0.949, the spout
    // (0.851 + 1) / 2 * 400 = 370.2; the margin of 3 absorbs rasterisation at the edge.
    EXPECT_NEAR(right, 370, 3); // x 0.851, the handle
    EXPECT_NEAR(bottom, 103, 3); // y -0.483, the base
    EXPECT_NEAR(top, 280, 3); // y 0.399, the lid's knob
}

TEST_F(FrameworkGL, RefusesToStartWithoutAContext)
{
    GLFWwindow* window = glfwGetCurrentContext();
    glfwMakeContextCurrent(nullptr);
    ::testing::internal::CaptureStdout();
    const bool started = initFramework();
    const std::string output = ::testing::internal::GetCapturedStdout();
    // Restored before the checks, since TearDown tidies nothing without a current context.
    glfwMakeContextCurrent(window);
    EXPECT_FALSE(started);
    EXPECT_EQ(output, "No context available. Exiting.\n");
    EXPECT_EQ(colorShader, nullptr);
}

TEST_F(FrameworkGL, BrokenShadersPrintTheLogAndExit)
{
    // The child starts the test program afresh and runs this test up to the statement, so it makes
    // its own context instead of inheriting a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FATAL_ON_STDOUT(FrameworkShader(std::string(COLOR_VERTEX_SOURCE), "#version 330 core\nbroken here"),
                           "Failed to compile shader: #version 330 core\nbroken here\n.*error");
    // Both stages compile; the fragment stage has no main to link.
    EXPECT_FATAL_ON_STDOUT(FrameworkShader(std::string(COLOR_VERTEX_SOURCE),
                                           "#version 330 core\nout vec4 c;\nvoid paint() { c = vec4(1); }"),
                           "Failed to link shader program:\n.+");
}
