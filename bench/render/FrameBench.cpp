// What a frame costs at 1280x768 in a window made like the game's (4.1 core,
// no window samples): the bare clear-poll-swap loop, the post pass alone (a still
// picture, then every pixel moving), and 80 lit meshes of 50k triangles in all
// with the post pass while the view turns, without and with the personal
// best's ghost standing big in front of the camera (argument 1). Each iteration is one frame ended by
// glFinish, so real time is the frame time; "cpu_ms" is the main thread's own
// CPU time per frame (the software rasteriser's threads are not in it;
// "all_cpu_ms" has them).
//
// shippedLevel draws the game's own frame of the shipped level (level, lights,
// post pass, HUD) from the spawn, and prints its mean frame against a bare
// window's clear and swap of the same size (no multisampling), measured in the
// same run: "x_bare" is the ratio. First argument: 0 looks straight down as
// the game starts, 1 along the course (the README's view), 2 along the course
// while the view turns. Second: 1 as shipped, 0 with the post pass's edge
// smoothing off, to see what the anti-aliasing costs. With VELORUN_FRAME_PPM
// set to a folder, each case also leaves its picture there as a PPM file.
// shippedLevelRenderScale draws it at a render scale (argument: percent);
// "stretch_ms" is the stretch over the window alone, part of "post_ms".
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x768x24" build/bench/bench/render/bench_frame
#include "world/World.h"
#include "run/PlaySession.h"
#include "run/Simulation.h"
#include "run/Tick.h"
#include "level/LevelImporter.h"
#include "leveldraw/LevelDraw.h"
#include "physics/PhysicsEngine.h"
#include "render/DirectionalLight.h"
#include "render/Geometry.h"
#include "render/GhostNode.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "render/ShaderCompile.h"
#include "framework/AssetPath.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "app/GameFrame.h"
#include "text/Hud.h"
#include "text/TextManager.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/constants.hpp>

#include <optional>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <memory>
#include <vector>

using namespace velorun;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 768;
constexpr int MESHES = 80;
constexpr int SPHERE_RINGS = 18; // 18 x 18 segments: 612 triangles a mesh, 49k in all
constexpr float TURN_PER_FRAME = 0.03f; // radians of yaw

GLFWwindow* gameWindow()
{
    static GLFWwindow* window = [] {
        glfwInit();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        GLFWwindow* created = glfwCreateWindow(WIDTH, HEIGHT, "bench", nullptr, nullptr);
        glfwDefaultWindowHints();
        glfwMakeContextCurrent(created);
        glewExperimental = GL_TRUE;
        glewInit();
        glClearColor(CLEAR_RED, CLEAR_GREEN, CLEAR_BLUE, 1.0f);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return created;
    }();
    glfwMakeContextCurrent(window);
    return window;
}

// The reference: a window with nothing but the defaults of a 4.1 core context.
GLFWwindow* bareWindow()
{
    static GLFWwindow* window = [] {
        gameWindow();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        GLFWwindow* created = glfwCreateWindow(WIDTH, HEIGHT, "bare", nullptr, nullptr);
        glfwDefaultWindowHints();
        glfwMakeContextCurrent(created);
        glClearColor(0.85f, 0.9f, 1.0f, 1.0f);
        return created;
    }();
    glfwMakeContextCurrent(window);
    return window;
}

PostProcessingShaderPipeline& pipeline()
{
    static PostProcessingShaderPipeline instance(WIDTH, HEIGHT);
    return instance;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void endFrame()
{
    glfwSwapBuffers(glfwGetCurrentContext());
    glFinish();
}

// CPU time of the whole process, the software rasteriser's threads with it:
// on a loaded machine steadier than the wall clock for comparing two builds.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Mean seconds of a bare window's clear-and-swap frame, measured now.
double bareFrameSeconds(int frames)
{
    // Only the window being measured is on the screen: the X server copies
    // each swapped frame only where the window shows.
    GLFWwindow* bare = bareWindow();
    glfwHideWindow(gameWindow());
    glfwShowWindow(bare);
    glfwMakeContextCurrent(bare);
    for (int i = 0; i < 10; ++i) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        endFrame();
    }
    const double start = wallSeconds();
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glfwPollEvents();
        endFrame();
    }
    const double seconds = (wallSeconds() - start) / frames;
    glfwHideWindow(bare);
    glfwShowWindow(gameWindow());
    return seconds;
}

template <typename Frame>
void measureFrames(benchmark::State& state, Frame frame)
{
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glfwPollEvents();
        frame();
        endFrame();
        cpu += threadCpuSeconds() - start;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3 / double(state.iterations()));
}

MeshData sphere()
{
    MeshData mesh;
    for (int ring = 0; ring <= SPHERE_RINGS; ++ring)
        for (int segment = 0; segment <= SPHERE_RINGS; ++segment) {
            const float theta = glm::pi<float>() * float(ring) / SPHERE_RINGS;
            const float phi = glm::two_pi<float>() * float(segment) / SPHERE_RINGS;
            const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            mesh.positions.push_back(0.5f * n);
            mesh.normals.push_back(n);
            mesh.texcoords.push_back({float(segment) / SPHERE_RINGS, float(ring) / SPHERE_RINGS});
        }
    const std::uint32_t row = SPHERE_RINGS + 1;
    for (std::uint32_t ring = 0; ring < SPHERE_RINGS; ++ring)
        for (std::uint32_t segment = 0; segment < SPHERE_RINGS; ++segment) {
            const std::uint32_t a = ring * row + segment;
            const std::uint32_t b = a + row;
            if (ring != 0)
                mesh.indices.insert(mesh.indices.end(), {a, a + 1, b});
            if (ring != SPHERE_RINGS - 1)
                mesh.indices.insert(mesh.indices.end(), {a + 1, b + 1, b});
        }
    return mesh;
}

void clearAndSwap(benchmark::State& state)
{
    gameWindow();
    measureFrames(state, [] {});
}

void postPassStill(benchmark::State& state)
{
    gameWindow();
    PostProcessingShaderPipeline& post = pipeline();
    post.sceneMoves = false;
    measureFrames(state, [&] {
        post.begin();
        post.end();
    });
    post.sceneMoves = true;
}

// The worst case for the blur: every pixel moves.
void postPassEverythingMoving(benchmark::State& state)
{
    gameWindow();
    PostProcessingShaderPipeline& post = pipeline();
    measureFrames(state, [&] {
        post.begin();
        const GLfloat motion[] = {0.02f, 0.005f, 0.0f, 1.0f};
        glClearBufferfv(GL_COLOR, 1, motion);
        post.end();
    });
}

// The shipped blur with another tap count (0: a plain one-sample copy), every
// pixel moving, to see what each tap costs next to the others in one run.
void postPassTaps(benchmark::State& state)
{
    gameWindow();
    PostProcessingShaderPipeline& post = pipeline();
    const GLuint shipped = post.program;
    std::string fragment = readTextFile(findAssetPath("assets/shaders/post.frag"));
    const std::string tapsLine = "const int TAPS = ";
    const std::size_t at = fragment.find(tapsLine);
    fragment.replace(at, fragment.find(';', at) - at, tapsLine + std::to_string(state.range(0)));
    if (state.range(0) == 0)
        fragment = "#version 330 core\nin vec2 uv; out vec4 fragColor; uniform sampler2D screenTexture;\n"
                   "uniform sampler2D velocityTexture;\n"
                   "void main() { fragColor = vec4(texture(screenTexture, uv).rgb, 1.0); }\n";
    post.program = compileAndLink(glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER),
                                  readTextFile(findAssetPath("assets/shaders/post.vert")), fragment);
    measureFrames(state, [&] {
        post.begin();
        const GLfloat motion[] = {0.02f, 0.005f, 0.0f, 1.0f};
        glClearBufferfv(GL_COLOR, 1, motion);
        post.end();
    });
    post.program = shipped;
}

void sceneWithPostPass(benchmark::State& state)
{
    gameWindow();
    PostProcessingShaderPipeline& post = pipeline();
    const MeshData mesh = sphere();
    PlainNode root;
    std::vector<std::unique_ptr<Geometry>> meshes;
    const ShaderDefines variants[] = {{}, {"NO_TEXTURE"}};
    for (int i = 0; i < MESHES; ++i) {
        auto material = std::make_shared<Material>(getShader(variants[i % 2]), glm::vec3(0.2f),
                                                   glm::vec3(0.3f + 0.007f * float(i), 0.6f, 0.4f), glm::vec3(0.5f), 16.0f);
        meshes.push_back(std::make_unique<Geometry>(mesh, material));
        meshes.back()->position = {float(i % 10) - 4.5f, 0.0f, float(i / 10) * 1.2f - 4.0f};
        root.addChild(meshes.back().get());
    }
    std::unique_ptr<GhostNode> ghost;
    if (state.range(0) == 1) {
        ghost = std::make_unique<GhostNode>(0.25f, 0.65f);
        ghost->hasPosition = true;
        ghost->setPosition({0.3f, -2.6f, 6.0f});
        root.addChild(ghost.get());
    }
    FPCamera camera;
    camera.position = {0.0f, -3.0f, 8.0f};
    camera.setAspectRatio(double(WIDTH) / HEIGHT);
    const DirectionalLight dirL;
    const PointLight pointL;
    float yaw = glm::pi<float>();
    measureFrames(state, [&] {
        yaw += TURN_PER_FRAME;
        camera.setYawPitch(glm::pi<float>() + 0.2f * std::sin(yaw), glm::pi<float>() - 0.4f);
        setAllFrameUniforms(camera, dirL, pointL);
        post.begin();
        root.draw();
        post.end();
    });
}

// The shipped level as the game builds it: world, level, HUD and lights, the
// camera at the player's eyes one physics step after the spawn.
struct ShippedLevel {
    FPCamera camera;
    World world;
    DirectionalLight sun{glm::vec3(0.8f), glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f))};
    PointLight lamp{glm::vec3(1.0f), glm::vec3(0.0f, -3.0f, 0.0f), glm::vec3(1.0f, 0.4f, 0.1f)};

    ShippedLevel()
    {
        GLFWwindow* window = gameWindow();
        TextManager::instance().init();
        TextManager::instance().setWindow(window);
        camera.name = "camera";
        world = buildWorld(window, camera, false, false);
        LevelLoadOptions options;
        options.drawing = drawLevel;
        GameNode* level = loadLevel(findAssetPath("assets/models/level.obj"), *world.engine, options);
        attachLevel(world, level);
        Hud hud = createHud(*world.contentRoot, &world.game->finished);
        hud.timer->setText("00:04.913");
        RunHud runHud = createRunHud(*world.contentRoot, &world.game->finished);
        updateRunHud(runHud, 0.0f, 15.983, std::nullopt);
        camera.setAspectRatio(double(WIDTH) / HEIGHT);
        // Two seconds of play: the player has landed on the start, the title
        // still shows.
        for (int step = 0; step < 120; ++step)
            world.game->update(1.0f / 60.0f);
    }
};

// The game's frame, drawing only: what the frame loop does after the update.
void drawShippedFrame(ShippedLevel& level, PostProcessingShaderPipeline& post = pipeline())
{
    drawGameFrame(*level.world.game, level.camera, level.sun, level.lamp, post);
}

// The post programs built with edge smoothing off: no contrast counts as an
// edge. Still frames use the second.
std::pair<GLuint, GLuint> postProgramsWithoutSmoothing()
{
    std::string fragment = readTextFile(findAssetPath("assets/shaders/post.frag"));
    const std::string edgeLine = "const float EDGE_MIN = ";
    const std::size_t at = fragment.find(edgeLine);
    fragment.replace(at, fragment.find(';', at) - at, edgeLine + "1e9");
    const std::string vertex = readTextFile(findAssetPath("assets/shaders/post.vert"));
    const std::size_t lineEnd = fragment.find('\n') + 1;
    const std::string still = fragment.substr(0, lineEnd) + "#define STILL_VIEW\n" + fragment.substr(lineEnd);
    return {compileAndLink(glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER), vertex, fragment),
            compileAndLink(glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER), vertex, still)};
}

// The window's back buffer as a binary PPM, rows top first: what a frame
// looks like, for the docs' crops (scripts turn it into PNG).
void saveWindow(const std::string& path)
{
    std::vector<std::uint8_t> rgb(std::size_t(WIDTH) * HEIGHT * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << WIDTH << " " << HEIGHT << "\n255\n";
    for (int row = HEIGHT - 1; row >= 0; --row)
        file.write(reinterpret_cast<const char*>(rgb.data() + std::size_t(row) * WIDTH * 3), std::streamsize(WIDTH) * 3);
}

ShippedLevel& shippedLevelWorld()
{
    static ShippedLevel level;
    return level;
}

// Where a frame's time goes, each part waited for: the scene off screen,
// the post pass (with its stretch below a render scale of 1), then the HUD
// text and the swap; means of a few frames, each begun by beforeFrame.
template <typename BeforeFrame>
void countSplitFrames(benchmark::State& state, ShippedLevel& level, PostProcessingShaderPipeline& post,
                      BeforeFrame beforeFrame)
{
    constexpr int SPLIT_FRAMES = 20;
    double parts[3] = {};
    for (int i = 0; i < SPLIT_FRAMES; ++i) {
        beforeFrame();
        double at = wallSeconds();
        auto lap = [&](int part) {
            glFinish();
            const double now = wallSeconds();
            parts[part] += now - at;
            at = now;
        };
        const FrameView view = setAllFrameUniforms(level.camera, level.sun, level.lamp);
        post.sceneMoves = view.previousViewProjection != view.viewProjection;
        post.begin();
        TextManager::instance().holdText();
        level.world.game->draw();
        lap(0);
        post.end();
        lap(1);
        TextManager::instance().drawHeldText();
        endFrame();
        lap(2);
    }
    state.counters["scene_ms"] = benchmark::Counter(parts[0] * 1e3 / SPLIT_FRAMES);
    state.counters["post_ms"] = benchmark::Counter(parts[1] * 1e3 / SPLIT_FRAMES);
    state.counters["hud_swap_ms"] = benchmark::Counter(parts[2] * 1e3 / SPLIT_FRAMES);
}

void shippedLevel(benchmark::State& state)
{
    ShippedLevel& level = shippedLevelWorld();
    const GLuint shipped = pipeline().program;
    const GLuint shippedStill = pipeline().stillProgram;
    if (state.range(1) == 0)
        std::tie(pipeline().program, pipeline().stillProgram) = postProgramsWithoutSmoothing();
    // The machine is shared: the reference is taken before and after, for
    // about a second in all, and averaged.
    const double bareBefore = bareFrameSeconds(200);
    const float downPitch = 1.5807964f; // where the game's first frame clamps the pitch
    const float levelPitch = glm::pi<float>();
    float yaw = 0.0f;
    double game = 0.0;
    int frames = 0;
    double cpu = 0.0;
    double processCpu = 0.0;
    for (auto _ : state) {
        const double start = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        const double processCpuStart = processCpuSeconds();
        if (state.range(0) == 2)
            yaw += TURN_PER_FRAME;
        level.camera.setYawPitch(0.2f * std::sin(yaw), state.range(0) == 0 ? downPitch : levelPitch);
        glfwPollEvents();
        drawShippedFrame(level);
        endFrame();
        cpu += threadCpuSeconds() - cpuStart;
        processCpu += processCpuSeconds() - processCpuStart;
        game += wallSeconds() - start;
        ++frames;
    }
    const double bare = 0.5 * (bareBefore + bareFrameSeconds(200));

    countSplitFrames(state, level, pipeline(), [] {});
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3 / double(frames));
    state.counters["all_cpu_ms"] = benchmark::Counter(processCpu * 1e3 / double(frames));
    state.counters["bare_ms"] = benchmark::Counter(bare * 1e3);
    state.counters["x_bare"] = benchmark::Counter(game / double(frames) / bare);

    if (const char* folder = std::getenv("VELORUN_FRAME_PPM")) {
        drawShippedFrame(level);
        saveWindow(std::string(folder) + "/shippedLevel-" + std::to_string(state.range(0)) + "-"
                   + std::to_string(state.range(1)) + ".ppm");
        endFrame();
    }
    pipeline().program = shipped;
    pipeline().stillProgram = shippedStill;
}

// The game's whole frame at the spawn, the world's update included, looking
// along the course with the player standing: argument 0 steps the world
// once per frame by the frame's length (the variable step, as before the
// fixed tick and for version 1 runs), 1 runs the game's per-frame code
// (PlaySession::frame: the ticks the frame's length holds, then the bodies
// drawn between the last two). "x_variable" of case 1 is its mean frame
// against case 0's in the same run: what the fixed tick costs.
double variableStepFrame = 0.0;

void shippedLevelPlaying(benchmark::State& state)
{
    ShippedLevel& level = shippedLevelWorld();
    const bool ticks = state.range(0) == 1;
    const float levelPitch = glm::pi<float>();
    std::optional<Simulation> variable;
    std::optional<PlaySession> session;
    struct Standing final : TickInputs {
        std::optional<RunTick> next(const TickSlot&) override { return RunTick{0.0f, glm::pi<float>(), 0}; }
    } standing;
    if (ticks) {
        SessionSetup setup;
        setup.world = level.world;
        setup.camera = &level.camera;
        setup.levelRoot = level.world.contentRoot;
        session.emplace(setup);
    } else {
        variable.emplace(level.world, nullptr, 0.0f);
    }
    double frameLength = 1.0 / 60.0;
    double total = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        glfwPollEvents();
        if (ticks) {
            session->frame(frameLength, standing);
        } else {
            variable->step(RunFrame{static_cast<float>(frameLength), 0.0f, levelPitch, 0});
        }
        level.camera.setYawPitch(0.0f, levelPitch);
        drawShippedFrame(level);
        endFrame();
        frameLength = wallSeconds() - start;
        total += frameLength;
        ++frames;
    }
    const double mean = total / double(frames);
    state.counters["frame_ms"] = benchmark::Counter(mean * 1e3);
    if (!ticks)
        variableStepFrame = mean;
    else if (variableStepFrame > 0.0)
        state.counters["x_variable"] = benchmark::Counter(mean / variableStepFrame);
}

// The renderScale setting: the shipped level along the course while the
// view turns, drawn at argument/100 of the window's size and stretched over
// it. "x_full" is the frames drawn per second against scale 1 (argument 100,
// run first) in the same run.
double fullScaleFrame = 0.0;

// The stretch over the window alone, each waited for: the part of a scaled
// frame that does not shrink with the render scale.
double stretchSeconds(const PostProcessingShaderPipeline& post)
{
    constexpr int STRETCHES = 20;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, post.windowWidth, post.windowHeight);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(post.upscaleProgram);
    glBindVertexArray(post.quadVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, post.scaledTexture);
    glUniform1i(glGetUniformLocation(post.upscaleProgram, "screenTexture"), 0);
    glFinish();
    const double start = wallSeconds();
    for (int i = 0; i < STRETCHES; ++i) {
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glFinish();
    }
    const double seconds = (wallSeconds() - start) / STRETCHES;
    glBindVertexArray(0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
    return seconds;
}

void shippedLevelRenderScale(benchmark::State& state)
{
    ShippedLevel& level = shippedLevelWorld();
    const float scale = static_cast<float>(state.range(0)) / 100.0f;
    PostProcessingShaderPipeline post(WIDTH, HEIGHT, scale);
    float yaw = 0.0f;
    double total = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        yaw += TURN_PER_FRAME;
        level.camera.setYawPitch(0.2f * std::sin(yaw), glm::pi<float>());
        glfwPollEvents();
        drawShippedFrame(level, post);
        endFrame();
        total += wallSeconds() - start;
        ++frames;
    }
    const double mean = total / double(frames);
    state.counters["frame_ms"] = benchmark::Counter(mean * 1e3);
    state.counters["frames_per_s"] = benchmark::Counter(1.0 / mean);
    countSplitFrames(state, level, post, [&] {
        yaw += TURN_PER_FRAME;
        level.camera.setYawPitch(0.2f * std::sin(yaw), glm::pi<float>());
    });
    if (post.scaledFramebuffer != 0)
        state.counters["stretch_ms"] = benchmark::Counter(stretchSeconds(post) * 1e3);
    if (state.range(0) == 100)
        fullScaleFrame = mean;
    else if (fullScaleFrame > 0.0)
        state.counters["x_full"] = benchmark::Counter(fullScaleFrame / mean);
    if (const char* folder = std::getenv("VELORUN_FRAME_PPM")) {
        drawShippedFrame(level, post);
        saveWindow(std::string(folder) + "/renderScale-" + std::to_string(state.range(0)) + ".ppm");
        endFrame();
    }
}

// The anti-aliasing not chosen: the same still frame with the scene drawn into
// 4x multisampled colour and depth, resolved into the post pass's colour
// target and copied to the window without edge smoothing. Compare it with
// shippedLevel/1/1 in the same run.
void shippedLevelMultisampled(benchmark::State& state)
{
    ShippedLevel& level = shippedLevelWorld();
    GLuint samples[2] = {};
    glGenRenderbuffers(2, samples);
    glBindRenderbuffer(GL_RENDERBUFFER, samples[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, WIDTH, HEIGHT);
    glBindRenderbuffer(GL_RENDERBUFFER, samples[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
    GLuint multisampled = 0;
    glGenFramebuffers(1, &multisampled);
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, samples[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, samples[1]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    PostProcessingShaderPipeline& post = pipeline();
    const GLuint shippedStill = post.stillProgram;
    post.stillProgram = postProgramsWithoutSmoothing().second;
    const double bareBefore = bareFrameSeconds(200);
    level.camera.setYawPitch(0.0f, glm::pi<float>());
    double game = 0.0;
    int frames = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        glfwPollEvents();
        setAllFrameUniforms(level.camera, level.sun, level.lamp);
        setAllFrameUniforms(level.camera, level.sun, level.lamp); // still: no motion
        post.sceneMoves = false;
        post.begin(); // leaves colour only as the draw buffer
        glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        TextManager::instance().holdText();
        level.world.game->draw();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, post.framebuffer);
        glBlitFramebuffer(0, 0, WIDTH, HEIGHT, 0, 0, WIDTH, HEIGHT, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        post.end();
        TextManager::instance().drawHeldText();
        endFrame();
        game += wallSeconds() - start;
        ++frames;
    }
    const double bare = 0.5 * (bareBefore + bareFrameSeconds(200));
    state.counters["bare_ms"] = benchmark::Counter(bare * 1e3);
    state.counters["x_bare"] = benchmark::Counter(game / double(frames) / bare);
    post.stillProgram = shippedStill;
    glDeleteFramebuffers(1, &multisampled);
    glDeleteRenderbuffers(2, samples);
}

} // namespace

BENCHMARK(shippedLevelPlaying)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(shippedLevelRenderScale)->Arg(100)->Arg(50)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(shippedLevelMultisampled)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(shippedLevel)->Args({0, 1})->Args({1, 1})->Args({2, 1})->Args({1, 0})->Args({2, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(clearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(postPassStill)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(postPassEverythingMoving)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(postPassTaps)->Arg(0)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(sceneWithPostPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
