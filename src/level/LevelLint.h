#pragma once
// The level checks: one level file read by the game's own code (the
// importer's steps, the metadata reader, collision cooking, the texture
// lookup and the texture loader without GL) and every problem reported, not
// only the first one the game would stop on. velorun-lint prints them all;
// the game names the first error of a --level it refuses.
//
//   const LintReport report = lintLevel("assets/models/level.obj");
//   for (const LintEntry& entry : report.entries)
//       std::cout << formatEntry("level.obj", entry) << "\n";
//
// Textures and shader sources are looked for in the asset tree that holds the
// level (the nearest enclosing "assets" folder), as the game finds its own
// level's. A file that cannot be read at all gives readable false and one
// entry saying why.
#include <cstddef>
#include <string>
#include <vector>

namespace velorun {

// Triangles a level should stay within (docs/level-format.md): over it the
// level still loads and plays, so it is a warning.
constexpr std::size_t LEVEL_TRIANGLE_BUDGET = 100'000;

// The object of entries about the level as a whole.
inline constexpr const char* LINT_LEVEL_OBJECT = "(level)";

enum class LintSeverity {
    Error,   // the game stops, misreads the level or plays it unfairly
    Warning, // the game plays it, but it is over a stated budget
    Note,    // not a problem: which file a texture name resolved to
};

struct LintEntry {
    std::string object; // display name (the mesh name before "||"), or LINT_LEVEL_OBJECT
    std::string message;
    LintSeverity severity = LintSeverity::Error;
};

struct LintReport {
    bool readable = true;
    std::vector<LintEntry> entries; // in file order, level-wide entries last
    std::size_t objects = 0;
    std::size_t triangles = 0;

    std::size_t count(LintSeverity severity) const;
};

LintReport lintLevel(const std::string& path);

// "FILE: OBJECT: message", with "warning: " or "note: " before the message
// of those severities. Names come from the level file: the line is
// printableText's, control characters (line breaks, escape sequences)
// written as --json writes them ("\n", "\u001b") and bytes that are not
// UTF-8 as "\xff", so a line stays one line and cannot drive the terminal.
std::string formatEntry(const std::string& file, const LintEntry& entry);

// The shader symbols a GLSL source tests (#ifdef, #ifndef, defined(...)).
std::vector<std::string> shaderSymbolsTested(const std::string& source);

} // namespace velorun
