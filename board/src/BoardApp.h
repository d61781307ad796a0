#pragma once
// velorun-board's command line, run from main and from tests:
//   velorun-board serve [--db URL] [--listen ADDR:PORT] [--workers N]
//   velorun-board worker [--db URL]
//   velorun-board add-level PATH [--name NAME] [--db URL]
//   velorun-board player add NAME | player ban NAME [--db URL]
//   velorun-board run hide ID [--db URL]
// --db is an SQLite file, as a path or sqlite:PATH (default:
// $XDG_DATA_HOME/velorun-board/board.db); the board's store of level files
// sits beside it. Exit codes: 0 done, 1 refused (a name taken, no such run),
// 2 the command line or the database cannot be used.
#include <iosfwd>

namespace velorun::board {

constexpr int BOARD_EXIT_OK = 0;
constexpr int BOARD_EXIT_REFUSED = 1;
constexpr int BOARD_EXIT_UNUSABLE = 2;

int runBoard(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace velorun::board
