#pragma once
// The game's command-line options and their help listing. Parsing is a pure
// function: the arguments go in, the option values or one error line come
// out; printing and exiting are the caller's business.
#include <set>
#include <string>

namespace velorun {

struct Options {
    bool help = false;
    bool fullscreen = false;
    int width = 1280; // pixels, windowed mode only
    int height = 768; // pixels, windowed mode only
    bool cheat = false;
    std::string replay; // a run file to watch; empty when none was given
    bool version = false;
    bool runs = false; // list the kept runs
    std::string level = {}; // a level file to play; empty: the shipped course
    std::string board = {}; // a leaderboard's address, with join
    std::string join = {};  // the name to join board with
    bool boardLeave = false; // forget the joined board
};

struct CommandLine {
    Options options;
    std::string error; // empty when the arguments were understood
    std::set<std::string> given; // long names of the options the arguments set

    bool ok() const { return error.empty(); }
};

// Long options take "--name value" or "--name=value"; -h and -f may share one
// argument (-hf), where unknown letters are skipped (-xh is -h); every
// argument after the first "--" is a plain one. Arguments that name no
// option, and plain words, are ignored. A size that is not a decimal integer
// of at least 1, or a value option with nothing after it, is an error naming
// the option, wherever it stands among repeats of that option.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The listing printed for --help: one line per option after the heading,
// each ended by a line end.
std::string helpText();

// The line printed for --version: the program's name and its release.
std::string versionText();

} // namespace velorun
