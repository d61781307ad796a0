#pragma once
// What a level draws, made beside its bodies in the importer's one pass
// (LevelLoadOptions::drawing = drawLevel). Each object carries one Geometry
// child, "<name> geometry", drawn with a material made from the file's
// ambient and specular colours, its shininess, white diffuse, an optional
// texture and the shader variant of the object's symbols. Objects naming the
// same texture file (or embedded texture) share one CTexture
// (LevelGlTextures). Needs a current GL context.
//
// Textures: found through options.findAsset. A missing one is reported on
// standard error and its object drawn untextured; with
// options.problems, so is a texture file that cannot be read or
// decoded, or has a number of channels the game does not draw (without,
// that ends the program as CTexture does). Textures over the level's pixel
// budget, or taking its files over their byte budget, refuse the object.
#include "level/LevelDrawing.h"

namespace velorun {

std::unique_ptr<LevelObjectDrawer> drawLevel(const aiScene& scene, const LevelLoadOptions& options, ReadBudget& budget);

} // namespace velorun
