// velorun-board: the leaderboard server and its operator commands.
// Everything lives in velorun_board (BoardApp.h).
#include "BoardApp.h"

#include <iostream>

int main(int argc, char** argv) { return velorun::board::runBoard(argc, argv, std::cout, std::cerr); }
