#pragma once
// The console-fatal pattern shared by start-up, the asset finder, the
// texture loader and the framework: say what went wrong on standard output,
// let a console user read it (wait for one character), then exit 1.
#include <string_view>

namespace velorun {

// Writes message and a line end to standard output, flushed.
// Returns once one character could be read from standard input (or at once
// when there is none: end of file or a closed stream).
void reportAndWait(std::string_view message);

// reportAndWait, then exit with status 1.
[[noreturn]] void fatalExit(std::string_view message);

} // namespace velorun
