#pragma once
// velorun-lint's command line, run from main and from tests:
//   velorun-lint LEVEL [--json] [--textures]
// Writes one line per problem, "FILE: OBJECT: what is wrong", then a summary
// line, on `out`; with --json a JSON array of the same entries instead
// ({"file", "object", "severity", "message"}), no summary; a file that cannot
// be read at all gives that array too, holding why. --textures adds a
// note for each texture saying which file its name resolved to. Exit codes:
// 0 no errors (warnings allowed), 1 errors found, 2 the file cannot be read
// at all or the command line is wrong (its reason on `err`).
#include <iosfwd>

namespace velorun {

constexpr int LINT_EXIT_CLEAN = 0;
constexpr int LINT_EXIT_PROBLEMS = 1;
constexpr int LINT_EXIT_UNREADABLE = 2;

int runLint(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace velorun
