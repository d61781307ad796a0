#version 330 core
// Full-screen quad: positions are already in clip space.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;

out vec2 uv;

void main()
{
    uv = texcoord;
    gl_Position = vec4(position, 1.0);
}
