#pragma once
// The game's five command-line options and their help listing. Parsing is a
// pure function: the arguments go in, the option values or one error line come
// out; printing and exiting are the caller's business.
#include <string>

namespace velorun {

struct Options {
    bool help = false;
    bool fullscreen = false;
    int width = 1280; // pixels, windowed mode only
    int height = 768; // pixels, windowed mode only
    bool cheat = false;
    std::string replay; // a run file to watch instead of playing; empty: play
};

struct CommandLine {
    Options options;
    std::string error; // empty when the arguments were understood

    bool ok() const { return error.empty(); }
};

// Long options take "--name value" or "--name=value"; -h and -f may share one
// argument (-hf); "--" ends the options. Arguments that name no option, and
// plain words, are ignored. A value that is not a decimal integer, or a value
// option with nothing after it, is an error naming the option.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The listing printed for --help: six lines, each ended by a line end.
std::string helpText();

} // namespace velorun
