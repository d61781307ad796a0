#version 410 core
// HUD text: the glyph bitmap's red channel is coverage; it scales the text
// colour's alpha, and blending (source alpha, one minus source alpha) lays
// the text over whatever is below. Around the ink a dark outline, the
// greatest coverage found on two rings of outlineTexels and half that round
// each texel, keeps the text readable over bright and yellow parts of the
// picture alike. The glyph texture has empty texels round the bitmap for it.

in vec2 glyphCoord;

// Texture unit 0 (the sampler's default unit).
uniform sampler2D glyph;
uniform vec4 textColor;
uniform vec4 outlineColor;   // its alpha 0: no outline
uniform float outlineTexels; // the outline's width in texels of the glyph

// The game draws text over the finished picture, after the blur.
layout(location = 0) out vec4 color;

const int DIRECTIONS = 12;
const float TURN = 6.28318530718 / float(DIRECTIONS);

void main()
{
    float coverage = texture(glyph, glyphCoord).r;
    float around = 0.0;
    if (outlineColor.a > 0.0 && outlineTexels > 0.0) {
        vec2 texel = outlineTexels / vec2(textureSize(glyph, 0));
        for (int i = 0; i < DIRECTIONS; ++i) {
            vec2 step = vec2(cos(float(i) * TURN), sin(float(i) * TURN)) * texel;
            around = max(around, max(texture(glyph, glyphCoord + step).r, texture(glyph, glyphCoord + 0.5 * step).r));
        }
    }
    // The text over its outline, both by their own alpha.
    float textAlpha = textColor.a * coverage;
    float outlineAlpha = outlineColor.a * textColor.a * around * (1.0 - coverage);
    float alpha = textAlpha + outlineAlpha;
    vec3 rgb = alpha > 0.0 ? (textColor.rgb * textAlpha + outlineColor.rgb * outlineAlpha) / alpha : textColor.rgb;
    color = vec4(rgb, alpha);
}
