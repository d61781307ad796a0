// Material fragment stage: Phong lighting from one directional and one point
// light. Output 0 is the colour, output 1 the screen-space motion that the
// post pass blurs along. No version line: the program supplies it and the
// variant's #defines.
//
// Symbols: NO_TEXTURE draws the colours alone; ANIM makes the texture flow
// like lava; BLOBBY (see the vertex stage) wobbles the surface; PROC paints a
// moving procedural pattern.

struct DirectionalLight {
    vec3 color;
    vec3 direction; // the way the light travels
};

struct PointLight {
    vec3 color;
    vec3 position;
    vec3 attenuation; // constant, linear, quadratic
};

in vec3 worldPosition;
in vec3 worldNormal;
in vec2 uv;
in vec4 clipNow;
in vec4 clipBefore;

// Shared with post.frag: xy is how far the fragment moved since the last
// frame, in texture coordinates of the screen (now minus before).
layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 fragVelocity;

// Nearer than this to the last frame's eye plane (world units along its view;
// the camera's near plane is further out) a point's old screen place is
// meaningless.
const float MIN_BEFORE_W = 1e-3;

uniform vec3 camera_world;
uniform DirectionalLight dirL;
uniform PointLight pointL;
uniform vec3 ambientColor;
uniform vec3 diffuseColor;
uniform vec3 specularColor;
uniform float specularAlpha;
uniform int draw_normals;
uniform int draw_texcoords;
#ifndef NO_TEXTURE
uniform sampler2D diffuseTexture;
#endif
#if defined(ANIM) || defined(PROC)
uniform uint time; // milliseconds since start

// Where a motion that repeats a whole number of times an hour stands, from 0
// to 1. Taken within the hour, a float keeps the phase precise, and because
// every motion repeats exactly on the hour, it runs on across it without a
// jump.
float cycle(float perHour)
{
    float hour = float(time % 3600000u) / 3600000.0;
    return fract(hour * perHour);
}
float turn(float perHour) { return 6.2831853 * cycle(perHour); }
#endif

vec3 surfaceColor()
{
    vec2 st = uv;
#ifdef ANIM
    // Lava: the texture creeps along (a twentieth and a fiftieth of a tile a
    // second; the texture repeats) and swirls a little (about 1.3 and 1.1
    // radians a second).
    st += vec2(cycle(180.0), cycle(72.0)) + 0.03 * vec2(sin(uv.y * 9.0 + turn(745.0)), cos(uv.x * 7.0 + turn(630.0)));
#endif
#ifdef NO_TEXTURE
    vec3 base = diffuseColor;
#else
    vec3 base = diffuseColor * texture(diffuseTexture, st).rgb;
#endif
#ifdef PROC
    // Bands that sweep across the world, so neighbouring meshes line up.
    // About 3 and 4 radians a second.
    float bands = sin((worldPosition.x + worldPosition.z) * 7.0 - turn(1719.0));
    float rings = sin(length(worldPosition.xz) * 11.0 - turn(2292.0));
    float stripe = smoothstep(-0.2, 0.2, bands * rings);
    base *= mix(vec3(0.3, 0.5, 1.0), vec3(1.0, 0.75, 0.25), stripe);
#endif
    return base;
}

vec3 lit(vec3 base, vec3 n)
{
    vec3 toEye = normalize(camera_world - worldPosition);
    vec3 color = ambientColor * base;

    vec3 toSun = -normalize(dirL.direction);
    float sunDiffuse = max(dot(n, toSun), 0.0);
    float sunSpecular = sunDiffuse > 0.0 ? pow(max(dot(reflect(-toSun, n), toEye), 0.0), specularAlpha) : 0.0;
    color += dirL.color * (base * sunDiffuse + specularColor * sunSpecular);

    vec3 toLamp = pointL.position - worldPosition;
    float d = length(toLamp);
    toLamp /= max(d, 1e-5);
    float fade = 1.0 / (pointL.attenuation.x + pointL.attenuation.y * d + pointL.attenuation.z * d * d);
    float lampDiffuse = max(dot(n, toLamp), 0.0);
    float lampSpecular = lampDiffuse > 0.0 ? pow(max(dot(reflect(-toLamp, n), toEye), 0.0), specularAlpha) : 0.0;
    color += pointL.color * fade * (base * lampDiffuse + specularColor * lampSpecular);
    return color;
}

void main()
{
    vec3 n = normalize(worldNormal);
    vec3 color;
    if (draw_normals != 0) {
        color = n * 0.5 + 0.5;
    } else if (draw_texcoords != 0) {
        color = vec3(fract(uv), 0.0);
    } else {
        vec3 base = surfaceColor();
        color = lit(base, n);
#ifdef ANIM
        // Lava glows by itself, brighter in pulses (about 2.5 radians a second).
        color += base * (0.6 + 0.25 * sin(turn(1432.0)));
#endif
    }
#ifdef GHOST
    // The personal best's body: a pale, see-through silhouette, brighter at
    // its rim so it reads against any surface.
    float rim = 1.0 - abs(dot(n, normalize(camera_world - worldPosition)));
#ifdef RECORD_GHOST
    // The board's record: the same silhouette in gold.
    vec3 tint = vec3(1.0, 0.75, 0.2);
#else
    vec3 tint = vec3(0.7, 0.9, 1.0);
#endif
    fragColor = vec4(mix(color, tint, 0.6) + rim * 0.3, 0.35 + 0.3 * rim);
#else
    fragColor = vec4(color, 1.0);
#endif

    // A point that was behind the last frame's camera (or in its eye) had no
    // place on that screen: dividing by its w would mirror it or blow up to
    // infinity. It gets no motion; every other motion is capped at a screen's
    // width, far beyond what the blur smears anyway.
    vec2 motion = vec2(0.0);
    if (clipBefore.w > MIN_BEFORE_W) {
        vec2 now = clipNow.xy / clipNow.w;
        vec2 before = clipBefore.xy / clipBefore.w;
        motion = clamp((now - before) * 0.5, -1.0, 1.0);
    }
    fragVelocity = vec4(motion, 0.0, 1.0);
}
