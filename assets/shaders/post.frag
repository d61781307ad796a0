#version 410 core
// The scene's picture into the window. Moving pixels are blurred along their
// screen-space motion (written by texture.frag as now minus before, in
// texture coordinates); still pixels have their jagged edges smoothed, a
// cheap stand-in for multisampling that costs a fraction of it in a software
// renderer. Smoothing moving pixels is left to the blur, which averages
// across the edges it smears.

in vec2 uv;
out vec4 fragColor;

uniform sampler2D screenTexture;
uniform sampler2D velocityTexture;
// How far the picture is washed towards red, 0 to 1: a death's flash, fading.
// At 0 the picture is untouched, bit for bit.
uniform float flash;
const vec3 FLASH_COLOUR = vec3(0.85, 0.04, 0.02);

// Most samples per moving pixel. In a software renderer each costs about
// 2 ms a frame at 1280x768: this is the frame's biggest knob.
const int TAPS = 6;
// Part of the last frame's motion that is smeared, like a half-open shutter.
const float SHUTTER = 0.5;
// Longest smear, in pixels: more would spread the few taps into visible copies.
const float MAX_SMEAR_PIXELS = 48.0;
// Motion below this is not worth blurring.
const float STILL_PIXELS = 0.5;

// Edge smoothing. Contrast below the larger of these (in luma) is no edge.
const float EDGE_MIN = 1.0 / 24.0;
const float EDGE_SHARE = 1.0 / 8.0; // of the brightest luma around
// The longest step along an edge, in pixels, and how strongly a weak gradient
// is stretched towards it; the two reads lie a third of the step to either
// side.
const float SPAN_MAX = 8.0;
const float REDUCE_SHARE = 1.0 / 8.0;
const float REDUCE_MIN = 1.0 / 128.0;

vec3 pixelAt(ivec2 pixel, ivec2 size)
{
    return texelFetch(screenTexture, clamp(pixel, ivec2(0), size - 1), 0).rgb;
}

// The pixel, or where it lies on an edge, the average of the picture along
// the edge. Green stands in for brightness: two gathers read it for the
// pixel's eight neighbours' corners (below-left and above-right blocks), from
// which the edge's direction follows; two filtered reads along it then blend
// the steps away (on long, shallow edges as well as four reads near and far
// did, at about a tenth of the frame less in a software renderer). Flat areas
// cost the two gathers and one read.
vec3 smoothEdges(ivec2 pixel, ivec2 size)
{
    vec2 texel = 1.0 / vec2(size);
    vec2 at = (vec2(pixel) + 0.5) * texel;
    // Gathers return (x: left-top, y: right-top, z: right-bottom, w: left-bottom)
    // of the 2x2 block around the given point; texture rows grow upwards.
    vec4 below = textureGather(screenTexture, at - 0.5 * texel, 1); // W, M, S, SW
    vec4 above = textureGather(screenTexture, at + 0.5 * texel, 1); // N, NE, E, M
    float lumaM = below.y;
    float lumaNW = 0.5 * (below.x + above.x); // the diagonals, from the four sides
    float lumaSE = 0.5 * (below.z + above.z);
    float lumaNE = above.y;
    float lumaSW = below.w;
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    vec3 middle = pixelAt(pixel, size);
    if (lumaMax - lumaMin < max(EDGE_MIN, lumaMax * EDGE_SHARE))
        return middle;

    vec2 direction = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * REDUCE_SHARE, REDUCE_MIN);
    float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
    direction = clamp(direction * scale, -SPAN_MAX, SPAN_MAX) * texel;

    vec2 reach = direction / 3.0;
    vec3 along = 0.5 * (texture(screenTexture, at - reach).rgb + texture(screenTexture, at + reach).rgb);
    // Reading that far crossed into another surface: leave the pixel as it is.
    return along.g < lumaMin || along.g > lumaMax ? middle : along;
}

#ifdef STILL_VIEW
// Built for frames whose view did not move: all motion is the camera's, so
// nothing moved and the velocity target need not be read. A software renderer
// runs both sides of a branch, so leaving the blur out of this program is
// what makes a still frame cheaper.
void main()
{
    vec3 color = smoothEdges(ivec2(gl_FragCoord.xy), textureSize(screenTexture, 0));
    fragColor = vec4(mix(color, FLASH_COLOUR, flash), 1.0);
}
#else
// An average of a few samples along the smear; short smears take fewer, one
// a pixel, since samples closer than that read the same texels.
vec3 blur(ivec2 pixel, ivec2 size, vec2 smear, float smearLength)
{
    if (smearLength > MAX_SMEAR_PIXELS) {
        smear *= MAX_SMEAR_PIXELS / smearLength;
        smearLength = MAX_SMEAR_PIXELS;
    }
    int taps = clamp(int(ceil(smearLength)), 2, TAPS);
    // A per-pixel offset of the sample positions turns the banding of few taps
    // into fine noise.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < taps; ++i) {
        vec2 offset = smear * ((float(i) + 0.5 + jitter) / float(taps) - 0.5);
        sum += pixelAt(pixel + ivec2(round(offset)), size);
    }
    return sum / float(taps);
}

void main()
{
    // Whole texels: the targets are the window's size, and unfiltered reads
    // cost a quarter of filtered ones.
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(screenTexture, 0);
    vec2 smear = texelFetch(velocityTexture, pixel, 0).xy * SHUTTER * vec2(size);
    float smearLength = length(smear);
    vec3 color;
    if (smearLength < STILL_PIXELS)
        color = smoothEdges(pixel, size);
    else
        color = blur(pixel, size, smear, smearLength);
    fragColor = vec4(mix(color, FLASH_COLOUR, flash), 1.0);
}
#endif
