#pragma once
// The two debug views the material shaders draw instead of the lit surface.
// The window's key handling inverts them (N and T releases); every material
// variant receives them once per frame as "draw_normals" and
// "draw_texcoords". Both start false.
namespace velorun {

extern bool drawNormals;
extern bool drawTexcoords;

} // namespace velorun
