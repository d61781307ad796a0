#pragma once
// Where a level object's texture comes from. A path "*n" names embedded
// texture n of the model; any other path matches the first embedded texture
// with the same file name. Otherwise the file is looked for as
// "assets/textures/<path>", "assets/models/<path>" and
// "assets/models/textures/<path>", in that order, through findAssetPath. A
// level file is shared between players, so a path that is absolute or whose
// candidate climbs out of "assets/" is never resolved: it counts as missing.
#include <string>

struct aiScene;

namespace velorun {

// Index of the embedded texture the path names, or -1.
int findEmbeddedTexture(const aiScene& scene, const std::string& path);

// The resolved file of the first candidate that exists, or "".
std::string findLevelTextureFile(const std::string& path);

// True when a relative path starts with "assets/" and never climbs out of it
// ('/' and '\' both separate; "assets/a/../b" stays, "assets/../x" leaves).
bool staysInsideAssets(const std::string& relativePath);

} // namespace velorun
