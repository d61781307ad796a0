#include "scene/Game.h"

int main()
{
    return 0;
}
