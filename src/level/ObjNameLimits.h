#pragma once
// Assimp keeps every name in a fixed buffer (MAXLEN, 1024 bytes with its end)
// and empties a longer one without a word: an OBJ object "Lava||{...DEATH...}"
// padded past the limit would load as a harmless unnamed object, and a
// material's texture name past it as no texture. The model reader cannot tell
// us, so the OBJ text and its material library are read here, through the
// same file access, for the names it would drop, and for the names it gives
// the game otherwise than written (for the level checker).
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

// Most corners one OBJ face may have. The model reader's triangulation takes
// time that grows with the square of a face's corners: ten faces of 32,767
// (a 2 MB file) took it over 30 s. Real faces have 3 to a few dozen.
constexpr std::size_t LEVEL_FACE_VERTEX_LIMIT = 256;

// An OBJ name line the model reader does not give the game as written.
enum class ObjNameChangeKind {
    cut,      // an "o" name ends at its first space or tab: received is what it keeps
    skipped,  // an "o" or "g" line that starts with white space is skipped: its faces join received
    reused,   // an "o" name given before (on earlierLine), or the current "g" again: its faces join received
    material, // a "usemtl" inside the object written starts an object named received
};

struct ObjNameChange {
    ObjNameChangeKind kind = ObjNameChangeKind::cut;
    int line = 0;
    std::string written; // the name as it stands in the file
    std::string received;
    int earlierLine = 0;
};

// A material library a "mtllib" line names that is not there to read:
// missing, or outside the files the level may read (the file access tells
// neither apart). The model reader then reads the model's own name with
// ".mtl" in its place, when that is there.
struct ObjMissingLibrary {
    int line = 0;
    std::string name;     // as written
    std::string path;     // where it was looked for
    std::string fallback; // the file name read in its place, or ""
};

struct ObjNameOverruns {
    std::string objectName; // the first "o" or "g" name over the limit, or ""
    std::vector<std::string> objectNames; // every one, in file order
    // Names the game gets otherwise than written, in file order: only
    // material splits of objects with metadata ("||") count.
    std::vector<ObjNameChange> nameChanges;
    // Material ("newmtl") name -> byte length of its "map_Kd" texture name,
    // for texture names over the limit.
    std::map<std::string, std::size_t> textureNames;
    // A material library statement before its first "newmtl", which the
    // model reader would apply to a material that does not exist (it
    // crashes): "<library>: line N: 'map_Kd' comes before any 'newmtl'", or "".
    std::string statementBeforeMaterial;
    // The first face with more corners than LEVEL_FACE_VERTEX_LIMIT, which
    // the model reader would take minutes over: "<model>: line N: a face of
    // V vertices; faces may have at most 256", or "".
    std::string faceOverLimit;
    // The first line of the model the model reader may refuse it for, to
    // name when it does (its own errors give no line): "<model>: line N: ..."
    // for a word of a "v", "vt" or "vn" line that is not a number, a vertex
    // of fewer than 3, a face corner that is not a vertex index or indexes
    // no vertex (0, beyond the file's vertices, or back past its first), or
    // a statement it reads as a face ("fill ..."); "" when there is none.
    std::string syntaxSuspect;
    // In file order, one per "mtllib" line that names one.
    std::vector<ObjMissingLibrary> missingLibraries;
};

// Reads objPath and the material libraries it names ("mtllib", relative to
// its folder) through io, before the model reader sees them, opening each
// library as often as the model reader will (once per "mtllib" naming it,
// or its fallback) so that io counts what the reader is going to read. Files
// that are not there are skipped, as the model reader skips them, and listed;
// a file that is there but does not open stops the scan (io says why).
ObjNameOverruns findObjNameOverruns(Assimp::IOSystem& io, const std::string& objPath);

// "the name is N bytes long; names must be at most 1023 bytes"
std::string nameLimitReason(std::size_t length);

} // namespace velorun
