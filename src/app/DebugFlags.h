#pragma once
// The debug switches. The window key callback flips them on key release:
// N and T change the views the material shaders draw (kept with the renderer,
// which sends them every frame), F1 and F2 remember what was last set in GL.
// All start off.
#include "render/DebugFlags.h"

namespace velorun {

inline bool wireframe = false; // F1: polygon mode lines
inline bool backfaceCulling = false; // F2: GL_CULL_FACE

} // namespace velorun
