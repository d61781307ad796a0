#version 330 core
// Motion blur: average a few samples of the scene along each pixel's
// screen-space motion (written by texture.frag as now minus before, in
// texture coordinates). Pixels that did not move cost one sample and come out
// exactly as drawn.

in vec2 uv;
out vec4 fragColor;

uniform sampler2D screenTexture;
uniform sampler2D velocityTexture;

// Samples per moving pixel. In a software renderer each costs about 2 ms a
// frame at 1280x768: this is the frame's biggest knob.
const int TAPS = 6;
// Part of the last frame's motion that is smeared, like a half-open shutter.
const float SHUTTER = 0.5;
// Longest smear, in pixels: more would spread the few taps into visible copies.
const float MAX_SMEAR_PIXELS = 48.0;
// Motion below this is not worth blurring.
const float STILL_PIXELS = 0.5;

void main()
{
    // Whole texels only: the targets are the window's size, and unfiltered
    // reads cost a quarter of filtered ones.
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(screenTexture, 0);
    vec2 smear = texelFetch(velocityTexture, pixel, 0).xy * SHUTTER * vec2(size);
    float smearLength = length(smear);
    if (smearLength > MAX_SMEAR_PIXELS)
        smear *= MAX_SMEAR_PIXELS / smearLength;

    // The count is not a constant, so the loop is not unrolled and blocks of
    // still pixels (the sky, a standing view) skip it entirely.
    bool still = smearLength < STILL_PIXELS;
    int taps = still ? 0 : TAPS;
    // A per-pixel offset of the sample positions turns the banding of few taps
    // into fine noise.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < taps; ++i) {
        vec2 offset = smear * ((float(i) + 0.5 + jitter) / float(TAPS) - 0.5);
        sum += texelFetch(screenTexture, clamp(pixel + ivec2(round(offset)), ivec2(0), size - 1), 0).rgb;
    }
    vec3 color = still ? texelFetch(screenTexture, pixel, 0).rgb : sum / float(TAPS);
    fragColor = vec4(color, 1.0);
}
