#version 410 core
// HUD text: one glyph quad at a time, given in window pixels.

// x, y: window pixels from the bottom-left corner; z, w: texture coordinates.
layout(location = 0) in vec4 vertex;

// Window pixels to clip space.
uniform mat4 projection;

out vec2 glyphCoord;

void main()
{
    gl_Position = projection * vec4(vertex.xy, 0.0, 1.0);
    glyphCoord = vertex.zw;
}
