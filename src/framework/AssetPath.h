#pragma once
// Every run-time file is named by a relative path starting with "assets/" and
// found by climbing from the executable's folder up to the project root (the
// folder holding CMakeLists.txt). An installed game has no project root above
// it: when the climb reaches the file system root without one, the install
// prefix's data folder, ../share/velorun beside the executable, is looked in
// too. Two reachable copies of one file are an error: we refuse to guess
// which one the user meant.
#include <string>
#include <vector>

namespace velorun {

// Where an installed game's assets/ folder lives, relative to the folder of
// its executable (bin/ and share/ of one install prefix).
inline constexpr const char* INSTALLED_DATA_FOLDER = "../share/velorun";

// Resolved path of the one file that matches relativePath, or "" when none
// does. Ends the process (console-fatal) when the executable's path cannot be
// read or more than one copy matches.
std::string findAssetPath(const std::string& relativePath);

// findAssetPath, but a missing file ends the process with
// "Could not find texture file: " + relativePath. Never returns "".
std::string findTextureFile(const std::string& relativePath);

// The search itself, from a given start folder: every readable candidate,
// nearest first, then the installed copy when the climb found no project
// root. Exposed so the search can be tested on temporary trees.
std::vector<std::string> findAssetCandidates(const std::string& startDirectory, const std::string& relativePath);

// Where the search looks, nearest first: the folders relative paths are
// joined to, and the project root that ended the climb ("" for an installed
// game, whose last folder is its data folder).
struct AssetSearch {
    std::vector<std::string> folders;
    std::string projectRoot;
};
AssetSearch assetSearchFolders(const std::string& startDirectory);

// One line for a file the search did not find: the folders it searched, a
// searched "assets" that is not a folder, and the project root that stopped
// the climb (a stray CMakeLists.txt above an installed game stops it too).
std::string missingAssetMessage(const std::string& startDirectory, const std::string& relativePath);

// missingAssetMessage for the first of relativePaths that the game's own
// search (from its executable) does not find; "" when all are found. What
// the game checks before it opens a window: without its files the first
// sign would otherwise be a shader that fails to compile.
std::string missingGameFiles(const std::vector<std::string>& relativePaths);

// The ambiguity report for a list of two or more candidates (several lines).
std::string ambiguousAssetMessage(const std::string& relativePath, const std::vector<std::string>& candidates);

} // namespace velorun
