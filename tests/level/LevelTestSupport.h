#pragma once
// Shared pieces of the level tests: the game's world without a window (whose
// engine the importer builds bodies with), and fixture level files written
// into a temporary asset tree.
#include "world/World.h"

#include "RenderTestSupport.h"

#include <string>

namespace velorun::test {

// Built on first use and kept for the process: engine, player, death plane,
// content root and the Game.
World& levelWorld();

// A loaded level lives for the rest of the process, as the game's does: kept
// here, so that the leak checker sees it held rather than lost. Returns root.
GameNode* keepLevel(GameNode* root);

// Writes text to a path relative to the folder (for a level, below
// "assets/models/") and returns the file's full path.
std::string writeFixture(const TempFolder& folder, const std::string& relativePath, const std::string& text);

} // namespace velorun::test
