// velorun-lint: checks a level file with the game's own code and reports
// every problem at once. Everything lives in velorun_lint (LintApp.h).
#include "LintApp.h"

#include <iostream>

int main(int argc, char** argv)
{
    return velorun::runLint(argc, argv, std::cout, std::cerr);
}
