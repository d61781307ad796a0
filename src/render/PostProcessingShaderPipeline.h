#pragma once
// The scene is drawn off screen into a colour and a screen-space velocity
// target (plus depth); end() then covers the window with one quad whose shader
// ("assets/shaders/post.vert", ".frag") smears the colour along the velocity:
// motion blur, and where nothing moved the picture with its jagged edges
// smoothed. The quad is drawn filled and unculled whatever the debug keys
// set. HUD text is drawn after end(), straight into the window, so the blur
// never touches it. Built once at start-up with the window's size; its GL
// objects live until the process ends.
//
// A render scale below 1 draws the scene (and the post pass) at that
// fraction of the window's size, then stretches the result over the window
// with bilinear filtering: a sharpness a slow machine can trade for frames.
// The HUD is still drawn at the window's own size.
#include <GL/glew.h>

#include <initializer_list>
#include <utility>

namespace velorun {

class PostProcessingShaderPipeline {
public:
    // Needs a current GL context. An incomplete frame buffer is reported on
    // standard output and the pipeline is used anyway.
    PostProcessingShaderPipeline(int width, int height, float renderScale = 1.0f);

    GLuint framebuffer = 0;
    GLuint colorTexture = 0; // attachment 0, RGBA8
    GLuint depthRenderbuffer = 0; // DEPTH_COMPONENT24
    GLuint quadVao = 0;
    GLuint quadBuffer = 0;
    GLuint program = 0; // blur and edge smoothing
    GLuint stillProgram = 0; // edge smoothing alone, for frames whose view did not move
    GLuint velocityTexture = 0; // attachment 1, RG16F, zero where nothing was drawn
    // Below a render scale of 1: the post pass's picture at the drawn size,
    // stretched over the window at the end.
    GLuint scaledFramebuffer = 0;
    GLuint scaledTexture = 0;
    GLuint upscaleProgram = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int drawnWidth = 0; // the off-screen targets' size
    int drawnHeight = 0;

    // Whether this frame's view moved since the last. Every motion in the
    // velocity target is the camera's, so when it did not, the frame neither
    // clears nor writes that target, and end() draws with stillProgram, which
    // neither reads it nor blurs. Stays true unless the frame says otherwise;
    // set it before begin().
    bool sceneMoves = true;
    // How far the picture is washed towards red this frame (0 to 1): a
    // death's flash. It tints the picture in the post pass, under the HUD,
    // so the death count stays readable through it and it costs no draw.
    float flash = 0.0f;

    // Binds and clears the off-screen targets: colour and depth to the global
    // clear values, velocity to zero (a still frame leaves velocity out). Call
    // after the frame uniforms.
    void begin();
    // Draws the blurred image into the window. Leaves frame buffer 0, no program,
    // no vertex array, texture unit 1 active, the depth test on and the
    // viewport over the whole window.
    void end();

private:
    // The quad over the bound frame buffer, drawn by quadProgram with these
    // textures on units 0, 1, ... under the names the program gives them.
    void drawQuad(GLuint quadProgram, std::initializer_list<std::pair<GLuint, const char*>> textures) const;
};

} // namespace velorun
