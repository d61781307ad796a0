#pragma once
// What the board's storage needs of a database, whichever engine keeps it:
// statements with parameters bound by position (?1, ?2, ...: no outside
// text ever becomes SQL), write transactions, and the schema's numbered
// migrations. SQLite (one file, one writer at a time) and PostgreSQL (any
// number of servers and workers) both give it; the board's SQL is written
// once in the dialect the two share, with the few differences asked of
// the connection (how a job row is locked, how workers are woken).
//
//   std::unique_ptr<Database> db = openDatabase("postgresql://board@db.local/board");
//   Statement find(*db, "SELECT id FROM players WHERE name_key = ?1");
//   find.bind(1, key);
//   if (find.step()) use(find.integer(0));
//
// Every failure throws StoreError with the engine's own message.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velorun::board {

class StoreError : public std::runtime_error {
public:
    // connectionLost: the database server went away (restarted, network);
    // the next connection made may well work.
    explicit StoreError(const std::string& what, bool connectionLost = false)
        : std::runtime_error(what), lost(connectionLost)
    {
    }
    bool connectionLost() const { return lost; }
    // The disk (or the file size the process may write) is full: writes fail
    // until there is room again, reads still work.
    static StoreError full(const std::string& what)
    {
        StoreError error(what);
        error.noRoom = true;
        return error;
    }
    bool storageFull() const { return noRoom; }

private:
    bool lost;
    bool noRoom = false;
};

// A migration: its number (from its file name), the dialect it is written
// for ("" when both engines take it) and its SQL.
struct Migration {
    int number = 0;
    const char* dialect = "";
    const char* sql = "";
};

// A statement's engine side; Statement is what callers hold.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bind(int index, int64_t value) = 0;
    virtual void bind(int index, double value) = 0;
    virtual void bind(int index, const std::string& value) = 0;
    virtual void bindBlob(int index, const std::vector<uint8_t>& bytes) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual bool isNull(int column) const = 0;
    virtual int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual std::vector<uint8_t> blob(int column) const = 0;
};

class Database {
public:
    virtual ~Database() = default;
    // Runs SQL without parameters (schema, settings).
    virtual void exec(const std::string& sql) = 0;
    virtual std::unique_ptr<StatementImpl> prepare(const std::string& sql) = 0;
    // Rows changed by the last statement that changed rows.
    virtual int64_t changes() const = 0;
    // A write transaction: begun, committed, rolled back.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // The clause that locks the row a SELECT takes as a job and passes over
    // rows others hold ("" where one writer at a time holds them all).
    virtual const char* lockRowsSkippingHeld() const = 0;
    // Tells waiting workers there is a job (after the commit; a hint only).
    virtual void notifyJobs() = 0;
    // Waits at most timeoutMs for such a hint; sleeps when there are none.
    virtual void waitForJobs(int timeoutMs) = 0;
    // False once the connection is known to be lost: it is not reused.
    virtual bool usable() const = 0;
    // Applies, in order and each in its own transaction, the migrations above
    // the database's schema version (the dialect's own where it has one).
    virtual void migrate(const std::vector<Migration>& migrations) = 0;
};

// Opens a database by its URL: postgresql:// or postgres:// for PostgreSQL,
// anything else an SQLite file (as PATH or sqlite:PATH).
std::unique_ptr<Database> openDatabase(const std::string& url);
bool isPostgresUrl(const std::string& url);

// The migrations for one dialect: each number's own version when it has
// one, else the shared one.
std::vector<Migration> migrationsFor(const std::vector<Migration>& all, const std::string& dialect);

class Statement {
public:
    Statement(Database& db, const std::string& sql) : impl(db.prepare(sql)) {}
    Statement& bind(int index, int64_t value) { impl->bind(index, value); return *this; }
    Statement& bind(int index, double value) { impl->bind(index, value); return *this; }
    Statement& bind(int index, const std::string& value) { impl->bind(index, value); return *this; }
    Statement& bindBlob(int index, const std::vector<uint8_t>& bytes) { impl->bindBlob(index, bytes); return *this; }
    Statement& bindNull(int index) { impl->bindNull(index); return *this; }
    // True while there is a row; false once done.
    bool step() { return impl->step(); }
    // Steps a statement that returns no rows.
    void run() { while (step()) {} }
    // Columns are numbered from 0.
    int64_t integer(int column) const { return impl->integer(column); }
    double real(int column) const { return impl->real(column); }
    std::string text(int column) const { return impl->text(column); }
    std::optional<std::string> optionalText(int column) const
    {
        if (impl->isNull(column))
            return std::nullopt;
        return impl->text(column);
    }
    std::vector<uint8_t> blob(int column) const { return impl->blob(column); }

private:
    std::unique_ptr<StatementImpl> impl;
};

// Begins on construction; commit() ends it, else the destructor rolls back.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db_) : db(db_) { db.begin(); }
    ~WriteTransaction()
    {
        if (open)
            db.rollback();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit()
    {
        db.commit();
        open = false;
    }

private:
    Database& db;
    bool open = true;
};

} // namespace velorun::board
