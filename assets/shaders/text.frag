#version 410 core
// HUD text: the glyph bitmap's red channel is coverage; it scales the text
// colour's alpha, and blending (source alpha, one minus source alpha) lays
// the text over whatever is below.

in vec2 glyphCoord;

// Texture unit 0 (the sampler's default unit).
uniform sampler2D glyph;
uniform vec4 textColor;

// The game draws text over the finished picture, after the blur.
layout(location = 0) out vec4 color;

void main()
{
    float coverage = texture(glyph, glyphCoord).r;
    color = vec4(textColor.rgb, textColor.a * coverage);
}
