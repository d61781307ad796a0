#pragma once
// Levels on the board: a level's model and the material libraries beside it
// are copied into the board's store (levels/<checksum>/), so that the board
// replays runs against exactly the files it registered whatever happens to
// the originals, and the copy's checksum must be the original's.
#include "BoardStore.h"

#include <optional>
#include <string>
#include <vector>

namespace velorun::board {

// Copies and registers the level; its name is `name` (the file's stem when
// empty). Returns the record (also when it was registered before); none,
// with a line in problem, when the level's files cannot be read or copied.
std::optional<LevelRecord> addLevel(BoardStore& store, const std::string& storeFolder, const std::string& modelPath,
                                    const std::string& name, std::string& problem);
// Registers each shipped course (the game's course list) not yet on the
// board; lines in problems for those that cannot be.
void addShippedCourses(BoardStore& store, const std::string& storeFolder, std::vector<std::string>& problems);
// The model file of a registered level in the store.
std::string storedModel(const std::string& storeFolder, const LevelRecord& level);
// The same, first writing the level's files from the database when this
// machine's store has none (the level was registered on another); "", with
// a line in problem, when they cannot be written or are not the level's.
std::string storedLevel(BoardStore& store, const std::string& storeFolder, const LevelRecord& level, std::string& problem);

} // namespace velorun::board
