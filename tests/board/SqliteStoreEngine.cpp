// The board's own tests keep their boards in SQLite files.
#include "BoardStoreTest.h"

namespace velorun::board {

std::vector<StoreEngine> storeEngines() { return {{"Sqlite", sqliteFile}}; }

} // namespace velorun::board
