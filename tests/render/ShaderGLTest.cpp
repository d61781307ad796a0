/*
 * Checks that shader variants are shared by symbol set, that the registry walks them in order, and
 * that the per-frame uniforms reach each registered program. The fixture's tests need a live GL
 * context and share the process-wide shaderRegistry, so a variant built by one test is still there
 * for the next. Values are read back from the program objects themselves, which works whichever
 * program is in use. The clock test at the end is plain arithmetic and runs without the fixture.
 */
#include "GLContext.h"
#include "render/DebugFlags.h"
#include "render/DirectionalLight.h"
#include "render/MonoShader.h"
#include "render/PointLight.h"
#include "scene/FPCamera.h"
#include "framework/Clock.h"

#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <vector>

using namespace velorun;

namespace {

class ShaderVariants : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no GL call runs without a
    // context.
    void SetUp() override { ASSERT_NE(test::glContext(), nullptr); }
};

glm::mat4 uniformMat4(const MonoShader& shader, const char* name)
{
    // Puts -7 on the diagonal. GL leaves the buffer alone when the location is -1, so a missing
    // uniform fails the comparison instead of passing on leftover data.
    glm::mat4 value(-7.0f);
    glGetUniformfv(shader.program, shader.getUniformLocation(name), glm::value_ptr(value));
    return value;
}

GLint uniformInt(const MonoShader& shader, const char* name)
{
    GLint value = -7;
    glGetUniformiv(shader.program, shader.getUniformLocation(name), &value);
    return value;
}

GLuint uniformUint(const MonoShader& shader, const char* name)
{
    // Read as unsigned because the clock runs up to 1193 hours, 4,294,800,000 ms, beyond what a
    // signed 32-bit value holds.
    GLuint value = 0xDEAD;
    glGetUniformuiv(shader.program, shader.getUniformLocation(name), &value);
    return value;
}

} // namespace

TEST_F(ShaderVariants, EqualSymbolSetsShareOneProgram)
{
    const auto a = getShader({"NO_TEXTURE", "ANIM"});
    // Another order and a repeated symbol still make the same set, so this must find the first
    // variant and not compile a second.
    const auto b = getShader({"ANIM", "NO_TEXTURE", "ANIM"});
    EXPECT_EQ(a, b);
    EXPECT_NE(a->program, 0u);
    EXPECT_TRUE(a->hasDefine("ANIM"));
    EXPECT_FALSE(a->hasDefine("PROC"));
    // A symbol the shader files never test still gets its own variant.
    const auto other = getShader({"SOMETHING_ELSE"});
    EXPECT_NE(other, a);
    EXPECT_NE(other->program, a->program);
    EXPECT_EQ(getShader({"SOMETHING_ELSE"}), other);
}

TEST_F(ShaderVariants, HeaderDefinesExactlyTheSet)
{
    EXPECT_EQ(shaderHeader({}), "#version 330\n");
    // Symbols come out sorted, not as written in the call. The version line has to stay first,
    // since GLSL accepts no define before it.
    EXPECT_EQ(shaderHeader({"NO_TEXTURE", "ANIM"}), "#version 330\n#define ANIM\n#define NO_TEXTURE\n");
}

TEST_F(ShaderVariants, RegistryWalksKeysInOrder)
{
    // Requested out of key order on purpose, so a registry that kept insertion order would fail.
    for (const ShaderDefines& set : std::vector<ShaderDefines>{{"NO_TEXTURE"}, {"ANIM", "NO_TEXTURE"}, {}, {"ANIM"}})
        getShader(set);
    std::vector<ShaderDefines> keys;
    for (const auto& [set, shader] : shaderRegistry) {
        EXPECT_EQ(shader->defines, set);
        keys.push_back(set);
    }
    // Other tests of this process may have added more; the relative order is what counts.
    std::vector<ShaderDefines> ours;
    for (const ShaderDefines& key : keys)
        if (key.empty() || key == ShaderDefines{"ANIM"} || key == ShaderDefines{"ANIM", "NO_TEXTURE"}
            || key == ShaderDefines{"NO_TEXTURE"})
            ours.push_back(key);
    // Sets compare symbol by symbol and a prefix sorts before the longer set: {ANIM} comes before
    // {ANIM, NO_TEXTURE}, and both before {NO_TEXTURE}.
    const std::vector<ShaderDefines> expected{{}, {"ANIM"}, {"ANIM", "NO_TEXTURE"}, {"NO_TEXTURE"}};
    EXPECT_EQ(ours, expected);
    // The empty set sorts before every other, so it is at the front whatever other tests have
    // registered.
    EXPECT_TRUE(keys.front().empty());
}

TEST_F(ShaderVariants, MissingUniformIsSkippedSilently)
{
    const auto shader = getShader({"NO_TEXTURE"});
    // Uniforms are set on the program in use, so this has to come before the setUniform calls.
    shader->use();
    EXPECT_EQ(shader->getUniformLocation("diffuseTexture"), -1);
    shader->setUniform("diffuseTexture", std::int32_t(0));
    shader->setUniform("noSuchUniform", glm::mat4(1.0f));
    // GL ignores a uniform set at location -1. The error flag is sticky, so an error left by an
    // earlier call would show up here too.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

using ShaderVariantsDeathTest = ShaderVariants;

// The symbol becomes a macro that breaks a name only the fragment stage uses,
// so the vertex stage compiles and the fragment stage does not.
TEST_F(ShaderVariantsDeathTest, FragmentCompileErrorEndsTheProcess)
{
    // This style runs the test binary again for the child, which goes through SetUp and gets a GL
    // context of its own instead of a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(getShader({"specularAlpha )"}), ::testing::ExitedWithCode(1),
                "^Error compiling fragment shader: .+");
}

TEST_F(ShaderVariants, FrameUniformsFollowCameraLightsAndFlags)
{
    for (const ShaderDefines& set :
         std::vector<ShaderDefines>{{}, {"ANIM"}, {"BLOBBY"}, {"PROC"}, {"ANIM", "PROC"}, {"NO_TEXTURE"},
                                   {"ANIM", "BLOBBY", "NO_TEXTURE", "PROC"}})
        getShader(set);
    FPCamera camera;
    camera.setAspectRatio(1280.0 / 768.0);
    camera.setYawPitch(0.0f, 3.14159f);
    camera.position = {1.0f, -2.0f, 3.0f};
    const DirectionalLight dirL;
    const PointLight pointL;
    drawNormals = false;

    auto frame = [&] { setAllFrameUniforms(camera, dirL, pointL); };
    frame();
    // lastViewProjection holds the matrix just sent. A new camera has no earlier view, so its
    // first frame sends the same matrix as previous and current, which means no motion.
    const glm::mat4 first = camera.lastViewProjection;
    for (const auto& [set, shader] : shaderRegistry) {
        EXPECT_EQ(uniformMat4(*shader, "prevViewProjMatrix"), first);
        EXPECT_EQ(uniformMat4(*shader, "viewProjMatrix"), first);
    }

    camera.setYawPitch(0.3f, 3.0f);
    drawNormals = true;
    // Ticks divided by 10000 are milliseconds. Taken on both sides of the frame, the two readings
    // bound the time the shaders were sent.
    const std::int64_t before = (systemTicks() - startTime) / 10000;
    frame();
    const std::int64_t after = (systemTicks() - startTime) / 10000;
    const glm::mat4 second = camera.lastViewProjection;
    // With equal matrices the checks below could not tell the previous one from the current one.
    ASSERT_NE(first, second);

    for (const auto& [set, shader] : shaderRegistry) {
        // Nobody else checks: the game uses a program whatever its link status.
        GLint linked = GL_FALSE;
        glGetProgramiv(shader->program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Every variant sees the turn, not only the first in registry order:
        // otherwise the blur would smear some meshes and leave seams at others.
        EXPECT_EQ(uniformMat4(*shader, "prevViewProjMatrix"), first);
        EXPECT_EQ(uniformMat4(*shader, "viewProjMatrix"), second);

        GLfloat cameraWorld[3] = {};
        glGetUniformfv(shader->program, shader->getUniformLocation("camera_world"), cameraWorld);
        EXPECT_EQ(glm::vec3(cameraWorld[0], cameraWorld[1], cameraWorld[2]), camera.position);
        GLfloat attenuation[3] = {};
        glGetUniformfv(shader->program, shader->getUniformLocation("pointL.attenuation"), attenuation);
        EXPECT_EQ(glm::vec3(attenuation[0], attenuation[1], attenuation[2]), pointL.attenuation);
        GLfloat direction[3] = {};
        glGetUniformfv(shader->program, shader->getUniformLocation("dirL.direction"), direction);
        EXPECT_EQ(glm::vec3(direction[0], direction[1], direction[2]), dirL.direction);
        EXPECT_EQ(uniformInt(*shader, "draw_normals"), 1);
        // Shows that the two debug flags are sent separately; it relies on the texture coordinate
        // flag being off, which this test does not set.
        EXPECT_EQ(uniformInt(*shader, "draw_texcoords"), 0);

        // Goes by each variant's own symbols, because the registry may also hold variants that
        // other tests built.
        const bool animated = shader->hasDefine("ANIM") || shader->hasDefine("BLOBBY") || shader->hasDefine("PROC");
        if (animated) {
            const GLuint time = uniformUint(*shader, "time");
            EXPECT_GE(time, GLuint(before));
            EXPECT_LE(time, GLuint(after));
        } else {
            // The stage that would use it is compiled out: nothing to send.
            EXPECT_EQ(shader->getUniformLocation("time"), -1);
        }
    }
    // The flag is a global that outlives the test, and later frames would otherwise draw normals.
    drawNormals = false;
}

// The animated shaders' clock wraps on a whole hour, where their motions
// repeat, and not at 2^32 ms (49.7 days), which is no whole hour.
TEST(ShaderClock, WrapsOnTheHourBefore32BitsRunOut)
{
    constexpr std::int64_t HOUR = 3'600'000;
    constexpr std::int64_t WRAP = 1193 * HOUR;
    // 1193 hours are 4,294,800,000 ms, just under the 32-bit limit of 4,294,967,295, and one hour
    // more passes it. So this is the last whole hour that fits.
    static_assert(WRAP <= 0xFFFFFFFFll && WRAP + HOUR > 0xFFFFFFFFll);
    // Covers both sides of an hour and of the wrap. The last case, 2^32 ms, lies 167,296 ms past
    // the wrap and must give that, where plain truncation to 32 bits would give 0.
    const struct {
        std::int64_t milliseconds;
        std::uint32_t clock;
    } cases[] = {
        {0, 0}, {HOUR - 1, std::uint32_t(HOUR - 1)}, {HOUR, std::uint32_t(HOUR)}, {WRAP - 1, std::uint32_t(WRAP - 1)},
        {WRAP, 0}, {WRAP + 5, 5}, {0x100000000ll, std::uint32_t(0x100000000ll - WRAP)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shaderClock(c.milliseconds), c.clock) << c.milliseconds;
}
