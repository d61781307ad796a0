// The board's tests on PostgreSQL: the storage cases on a server of the
// tests' own, and several servers and workers sharing one. The program
// skips (exit 77) on a machine without PostgreSQL 15.
#include "BoardStoreTest.h"
#include "PostgresTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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
    // A test stopped by a signal still stops and removes its server.
    for (const int signal : {SIGINT, SIGTERM, SIGABRT, SIGSEGV})
        std::signal(signal, [](int) { std::exit(1); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
