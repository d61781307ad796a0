#pragma once
// The debug view switches. The window key callback flips them on key release;
// the frame uniforms send drawNormals and drawTexcoords to every shader, and
// wireframe and backfaceCulling remember what was last set in GL. All start
// off. Header-only so the renderer can read them without linking the app.

namespace velorun {

inline bool drawNormals = false; // N: "draw_normals" uniform
inline bool drawTexcoords = false; // T: "draw_texcoords" uniform
inline bool wireframe = false; // F1: polygon mode lines
inline bool backfaceCulling = false; // F2: GL_CULL_FACE

} // namespace velorun
