#version 410 core
// HUD text: the glyph bitmap's red channel is coverage; it scales the text
// colour's alpha, and blending (source alpha, one minus source alpha) lays
// the text over whatever is below.

in vec2 glyphCoord;

// Texture unit 0 (the sampler's default unit).
uniform sampler2D glyph;
uniform vec4 textColor;

layout(location = 0) out vec4 color;
// The scene buffer's second target holds per-pixel motion for the blur pass.
// Text does not move with the world, so it blends that motion towards zero
// and stays sharp.
layout(location = 1) out vec4 velocity;

void main()
{
    float coverage = texture(glyph, glyphCoord).r;
    color = vec4(textColor.rgb, textColor.a * coverage);
    velocity = vec4(0.0, 0.0, 0.0, textColor.a * coverage);
}
