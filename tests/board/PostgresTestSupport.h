#pragma once
// A PostgreSQL 15 server of the tests' own: a temporary cluster on a free
// loopback port, made and run as the unprivileged postgres user when the
// tests run as root (the server refuses root), stopped and removed when the
// object goes, whatever the tests did.
#include <filesystem>
#include <string>

namespace velorun::board::testing {

class TestPostgres {
public:
    // Whether this machine has the server's programs.
    static bool available();
    // Makes and starts the cluster; throws std::runtime_error when it cannot.
    TestPostgres();
    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    // A fresh, empty database on the server and its URL.
    std::string newDatabase();
    // Stops the server and starts it again on the same port (every
    // connection to it is dropped).
    void restart();

private:
    void control(const std::string& action);
    void guard();

    std::filesystem::path folder;
    int port = 0;
    int made = 0;
    int guardian = -1; // the pipe's end that keeps the guardian waiting
};

// The one server of a test program, started on first use.
TestPostgres& sharedPostgres();

} // namespace velorun::board::testing
