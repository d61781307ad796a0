#pragma once
// Where a level object's texture comes from. A path "*n" names embedded
// texture n of the model; any other path matches the first embedded texture
// with the same file name. Otherwise the file is looked for as
// "assets/textures/<path>", "assets/models/<path>" and
// "assets/models/textures/<path>", in that order, through findAssetPath. A
// level file is shared between players, so a path that is absolute or whose
// candidate climbs out of "assets/" is never resolved: it counts as missing,
// and so does a file found there whose resolved path (symbolic links
// followed) lies outside that "assets/" folder. Names are read as a model
// exported on Windows means them: '\' separates folders and a leading "./"
// (or ".\") stands for nothing.
#include "framework/AssetPath.h"

#include <functional>
#include <string>

struct aiScene;

namespace velorun {

// Index of the embedded texture the path names, or -1.
int findEmbeddedTexture(const aiScene& scene, const std::string& path);

// Resolves an "assets/..." path to the one file it names, or "": findAssetPath
// in the game; tests point it at a temporary asset tree.
using AssetFinder = std::function<std::string(const std::string& relativePath)>;

// A name as the level file writes it, with '/' for every '\' and without
// leading "./": ".\art\wood.png" is "art/wood.png". Nothing else changes,
// so "..\x" is still "../x" and meets the same fence.
std::string portableLevelPath(const std::string& path);

// The file of the first candidate that exists inside its asset tree, or "".
std::string findLevelTextureFile(const std::string& path, const AssetFinder& findAsset = findAssetPath);

// True for a rooted path ("/x", "\\x") or one with a drive ("C:x"), on any system.
bool isAbsoluteLevelPath(const std::string& path);

// True when a relative path starts with "assets/" and never climbs out of it
// ('/' and '\' both separate; "assets/a/../b" stays, "assets/../x" leaves).
bool staysInsideAssets(const std::string& relativePath);

} // namespace velorun
