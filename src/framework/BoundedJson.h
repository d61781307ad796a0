#pragma once
// The one JSON reader for text from outside (level metadata, the course list,
// the player's settings, the level checker): the JSON library's parser with a
// depth limit, since such files are shared between players and a deep nest
// buys nothing but a big stack.
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace velorun {

// Text nested deeper than this is refused as a parse error.
inline constexpr int MAX_JSON_DEPTH = 32;

// Throws the library's exceptions (nlohmann::json::exception) for malformed
// text, numbers beyond a double, a NUL byte anywhere (the parser would take
// it for the end and ignore what follows), and nests deeper than
// MAX_JSON_DEPTH ("<what> nested deeper than 32 levels").
nlohmann::json parseBoundedJson(const std::string& text, const char* what = "metadata");

} // namespace velorun
