// The board's tests on PostgreSQL: the storage cases on a server of the
// tests' own, and several servers and workers sharing one. The program
// skips (exit 77) on a machine without PostgreSQL 15.
#include "BoardStoreTest.h"
#include "PostgresTestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

namespace velorun::board {

std::vector<StoreEngine> storeEngines()
{
    return {{"Postgres", [](const std::filesystem::path&) { return testing::sharedPostgres().newDatabase(); }}};
}

} // namespace velorun::board

int main(int argc, char** argv)
{
    if (!velorun::board::testing::TestPostgres::available()) {
        std::cout << "skipped: the PostgreSQL 15 server's programs (postgresql-15) are not installed" << std::endl;
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
