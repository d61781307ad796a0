#include "Fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velorun {

void reportAndWait(std::string_view message)
{
    std::cout << message << std::endl;
    // A console user presses Enter; with no standard input (CI, a closed
    // pipe) getchar returns EOF at once and we go on.
    std::getchar();
}

void fatalExit(std::string_view message)
{
    reportAndWait(message);
    std::exit(1);
}

} // namespace velorun
