// Material vertex stage. The program puts "#version 330" and one #define per
// level symbol in front of this file, so it has no version line of its own.

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texcoord;
// Optional per-vertex offset in model space; meshes leave the array disabled,
// and then it reads (0, 0, 0).
layout(location = 3) in vec3 extra;

uniform mat4 modelMatrix;
uniform mat3 normalMatrix;
uniform mat4 viewProjMatrix;
uniform mat4 prevViewProjMatrix;

#ifdef BLOBBY
uniform uint time; // milliseconds since start

// The angle of a motion that turns a whole number of times an hour. Taken
// within the hour, a float keeps the phase precise, and because every motion
// repeats exactly on the hour, the phase runs on across it without a jump.
float turn(float perHour)
{
    float hour = float(time % 3600000u) / 3600000.0;
    return 6.2831853 * fract(hour * perHour);
}
#endif

out vec3 worldPosition;
out vec3 worldNormal;
out vec2 uv;
// Both clip positions travel to the fragment so it can tell how far it moved
// on screen since the last frame (clip space is linear in world space, so
// interpolating these is exact).
out vec4 clipNow;
out vec4 clipBefore;

void main()
{
    vec3 local = position + extra;
#ifdef BLOBBY
    // A jelly surface: slow swells travel over the mesh along its normals.
    // About 2.3, 1.9 and 3.7 radians a second.
    float swell = sin(local.x * 2.1 + turn(1318.0)) * sin(local.z * 1.7 + turn(1089.0))
        + 0.5 * sin(local.y * 3.1 + turn(2120.0));
    local += normal * 0.12 * swell;
#endif
    vec4 world = modelMatrix * vec4(local, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalMatrix * normal;
    uv = texcoord;
    clipNow = viewProjMatrix * world;
    clipBefore = prevViewProjMatrix * world;
    gl_Position = clipNow;
}
