#pragma once
// The storage tests run on each engine a test program gives them: the
// board's own tests on an SQLite file, the server's tests on PostgreSQL.
#include "BoardStore.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velorun::board {

struct StoreEngine {
    std::string name;
    // A fresh, empty database's URL; folder is the test's own.
    std::function<std::string(const std::filesystem::path& folder)> newDatabase;
};

// Defined once in each test program that runs the storage tests.
std::vector<StoreEngine> storeEngines();

// An SQLite file in the folder.
std::string sqliteFile(const std::filesystem::path& folder);

} // namespace velorun::board
