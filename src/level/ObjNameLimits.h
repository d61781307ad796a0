#pragma once
// Assimp keeps every name in a fixed buffer (MAXLEN, 1024 bytes with its end)
// and empties a longer one without a word: an OBJ object "Lava||{...DEATH...}"
// padded past the limit would load as a harmless unnamed object, and a
// material's texture name past it as no texture. The model reader cannot tell
// us, so the OBJ text and its material library are read here, through the
// same file access, for the names it would drop.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Assimp {
class IOSystem;
}

namespace velorun {

// Longest name Assimp keeps, in bytes.
constexpr std::size_t LEVEL_NAME_LIMIT = 1023;

struct ObjNameOverruns {
    std::string objectName; // the first "o" or "g" name over the limit, or ""
    std::vector<std::string> objectNames; // every one, in file order
    // Material ("newmtl") name -> byte length of its "map_Kd" texture name,
    // for texture names over the limit.
    std::map<std::string, std::size_t> textureNames;
    // A material library statement before its first "newmtl", which the
    // model reader would apply to a material that does not exist (it
    // crashes): "<library>: line N: 'map_Kd' comes before any 'newmtl'", or "".
    std::string statementBeforeMaterial;
};

// Reads objPath and the material libraries it names ("mtllib", relative to
// its folder) through io, before the model reader sees them. Files io does not open are skipped: the model
// reader does not see them either.
ObjNameOverruns findObjNameOverruns(Assimp::IOSystem& io, const std::string& objPath);

// "the name is N bytes long; names must be at most 1023 bytes"
std::string nameLimitReason(std::size_t length);

} // namespace velorun
