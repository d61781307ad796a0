#pragma once
// The board's database in one SQLite file: a connection set up the way every
// one of ours must be (WAL, a busy timeout, foreign keys, full sync so that
// an answered submission survives a power cut), and write transactions that
// take the write lock at once (BEGIN IMMEDIATE: a read transaction that
// later writes fails with BUSY whatever the timeout). One writer at a time
// holds every row, so taking a job needs no row lock, and workers on the
// same file look for work by polling.
#include "Database.h"

#include <memory>

struct sqlite3;

namespace velorun::board {

class SqliteDatabase : public Database {
public:
    // Opens (creating) the file; throws when it cannot be opened.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void exec(const std::string& sql) override;
    std::unique_ptr<StatementImpl> prepare(const std::string& sql) override;
    int64_t changes() const override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    const char* lockRowsSkippingHeld() const override { return ""; }
    void notifyJobs() override {}
    void waitForJobs(int timeoutMs) override;
    bool usable() const override { return true; }
    // The file's user_version records the last migration applied.
    void migrate(const std::vector<Migration>& migrations) override;

    struct Prepared;

private:
    sqlite3* db = nullptr;
    std::unique_ptr<Prepared> prepared;
};

} // namespace velorun::board
