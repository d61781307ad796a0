#version 330 core
// Motion blur: average a few samples of the scene along each pixel's
// screen-space motion (written by texture.frag as now minus before, in
// texture coordinates). Pixels that did not move cost one sample and come out
// exactly as drawn.

in vec2 uv;
out vec4 fragColor;

uniform sampler2D screenTexture;
uniform sampler2D velocityTexture;

// Samples per moving pixel. Each one costs about 2 ms a frame at 1280x768 in
// a software renderer, and a constant count unrolls: this is the frame's
// biggest knob.
const int TAPS = 6;
// Part of the last frame's motion that is smeared, like a half-open shutter.
const float SHUTTER = 0.5;
// Longest smear, in texture coordinates: more would spread the few taps into
// visible copies.
const float MAX_SMEAR = 0.05;
// Motion below this many pixels is not worth blurring.
const float STILL_PIXELS = 0.5;

void main()
{
    vec2 smear = texture(velocityTexture, uv).xy * SHUTTER;
    float length_uv = length(smear);
    if (length_uv > MAX_SMEAR)
        smear *= MAX_SMEAR / length_uv;
    vec3 center = texture(screenTexture, uv).rgb;
    if (length(smear * vec2(textureSize(screenTexture, 0))) < STILL_PIXELS) {
        fragColor = vec4(center, 1.0);
        return;
    }
    // A per-pixel offset of the sample positions turns the banding of few taps
    // into fine noise.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < TAPS; ++i) {
        float along = (float(i) + 0.5 + jitter) / float(TAPS) - 0.5;
        sum += texture(screenTexture, uv + smear * along).rgb;
    }
    fragColor = vec4(sum / float(TAPS), 1.0);
}
