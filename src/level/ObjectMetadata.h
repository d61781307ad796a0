#pragma once
// A level object's gameplay metadata rides in its mesh name: display name,
// "||", then one compact JSON value. Only a JSON object means anything: its
// "ft" member lists flags, its "sft" member shader symbols; other members are
// left to tools (the autopilot's route). Malformed JSON is reported on stderr
// and the object stays plain; an element that is not a string throws the JSON
// library's type error, which the importer turns into an orderly stop.
#include "framework/BoundedJson.h"
#include "framework/ShaderDefines.h"
#include "physics/FilterData.h"

#include <nlohmann/json_fwd.hpp>

#include <set>
#include <string>
#include <vector>

namespace velorun {

using ObjectFlags = std::set<std::string>;

// Flag names a level file may list in "ft". Matching is exact and
// case-sensitive; any other name is carried along and has no effect.
inline constexpr const char* FLAG_DEATH = "DEATH";
inline constexpr const char* FLAG_GOAL = "GOAL";
inline constexpr const char* FLAG_IS_VULN = "IS_VULN";
inline constexpr const char* FLAG_IS_DYNAMIC = "IS_DYNAMIC";
inline constexpr const char* FLAG_NO_COLL = "NO_COLL";
// Touched in the order of the level file, each becomes the respawn point and
// times a split; it collides like any other object.
inline constexpr const char* FLAG_CHECKPOINT = "CHECKPOINT";

// Metadata nested deeper than this is refused as a parse error (the one JSON
// reader's limit, which the course list and the level checker read with too).
inline constexpr int MAX_METADATA_DEPTH = MAX_JSON_DEPTH;

// The display name of a mesh name: the text before the first "||" (all of it
// without one).
std::string displayNameOf(const std::string& meshName);

struct ObjectMetadata {
    ObjectFlags flags;
    ShaderDefines shaderDefines;
};

// Flags and shader symbols of one mesh name. A name without "||" is not
// parsed. A syntax error (or a nest deeper than MAX_METADATA_DEPTH) writes
// "[IMPORTANT] Error parsing object metadata (<display name>): <parser error>"
// to stderr and gives two empty sets. A shader symbol that is not an
// identifier ([A-Za-z_][A-Za-z0-9_]*) is reported in the same form and left
// out; the rest of the metadata holds. Throws nlohmann::json::type_error when
// an element of "ft" or "sft" is not a string. With lines, those lines are
// added there instead of written.
ObjectMetadata readObjectMetadata(const std::string& meshName, std::vector<std::string>* lines = nullptr);

// The same reading for a checker: it writes nothing and never throws for the
// name's text. Each line readObjectMetadata would write (the text after
// "(<display name>): ") and each element that is not a string (where the game
// would stop) is one entry of problems, in order; metadata holds what is read
// despite them.
struct MetadataCheck {
    ObjectMetadata metadata;
    std::vector<std::string> problems;
};
MetadataCheck checkObjectMetadata(const std::string& meshName);

// The collision categories (word 0) and reported categories (word 1) of a
// level object with these flags. "IS_DYNAMIC" and "NO_COLL" leave them alone.
FilterData filterDataForFlags(const ObjectFlags& flags);

} // namespace velorun
