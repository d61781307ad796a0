/*
 * Defines the two flags once, so every includer shares them.
 */
#include "DebugFlags.h"

namespace velorun {

bool drawNormals = false;
bool drawTexcoords = false;

} // namespace velorun
