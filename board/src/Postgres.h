#pragma once
// The board's database on a PostgreSQL 15 server (libpqxx 6), shared by any
// number of servers and workers. Statements are the board's shared SQL with
// ?N turned into $N; values always travel as parameters. Write transactions
// are READ COMMITTED: what must not interleave locks its rows (a job is taken
// FOR UPDATE SKIP LOCKED, a player's best under their row's lock). A
// connection that the server dropped (a restart) is noticed before it is
// used again, or by the failure of its statement, and then not reused.
#include "Database.h"

#include <memory>

namespace velorun::board {

class PostgresDatabase : public Database {
public:
    // Connects; throws StoreError when the server cannot be reached.
    explicit PostgresDatabase(const std::string& url);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    void exec(const std::string& sql) override;
    std::unique_ptr<StatementImpl> prepare(const std::string& sql) override;
    int64_t changes() const override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    const char* lockRowsSkippingHeld() const override { return " FOR UPDATE OF j SKIP LOCKED"; }
    // NOTIFY in the open transaction: PostgreSQL delivers it at the commit.
    void notifyJobs() override;
    // LISTENs on this connection the first time.
    void waitForJobs(int timeoutMs) override;
    // Waits at most timeoutMs for word of changes of the boards (LISTENs on
    // this connection the first time) and says how many came; throws
    // StoreError when the connection is lost.
    int waitForBoardChanges(int timeoutMs);
    bool usable() const override;
    // A table of its own records the last migration applied; an advisory
    // lock lets one of several servers starting at once apply them.
    void migrate(const std::vector<Migration>& migrations) override;

    struct Connection;

private:
    std::unique_ptr<Connection> connection;
};

// The SQL with SQLite's numbered parameters (?1) as PostgreSQL's ($1),
// outside quoted text.
std::string postgresParameters(const std::string& sql);

// The URL with any password in it replaced, for messages and logs.
std::string withoutPassword(const std::string& url);

} // namespace velorun::board
