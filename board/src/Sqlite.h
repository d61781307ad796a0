#pragma once
// A thin layer over SQLite for the board: a connection set up the way every
// one of ours must be (WAL, a busy timeout, foreign keys, full sync so that
// an answered submission survives a power cut), prepared statements with
// parameters bound by position (no outside text ever becomes SQL), and write
// transactions that take the write lock at once (BEGIN IMMEDIATE: a read
// transaction that later writes fails with BUSY whatever the timeout).
// Every failure throws SqliteError with SQLite's own message.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velorun::board {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDatabase {
public:
    // Opens (creating) the file; throws when it cannot be opened.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs SQL without parameters (schema, pragmas).
    void exec(const std::string& sql);
    sqlite3* handle() const { return db; }
    int64_t lastInsertId() const;
    int changes() const;

private:
    sqlite3* db = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1, as in SQL's ?1.
    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, const std::string& value);
    SqliteStatement& bindBlob(int index, const std::vector<uint8_t>& bytes);
    SqliteStatement& bindNull(int index);
    // True while there is a row; false once done.
    bool step();
    // Steps a statement that returns no rows.
    void run();

    // Columns are numbered from 0.
    int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::vector<uint8_t> blob(int column) const;

private:
    SqliteDatabase& db;
    sqlite3_stmt* statement = nullptr;
};

// BEGIN IMMEDIATE on construction; commit() ends it, else the destructor
// rolls back.
class WriteTransaction {
public:
    explicit WriteTransaction(SqliteDatabase& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    SqliteDatabase& db;
    bool open = true;
};

// A migration: its number (from its file name) and its SQL.
struct Migration {
    int number = 0;
    const char* sql = "";
};

// Applies, in order and each in its own transaction, the migrations whose
// number is above the database's user_version, which then records it.
void migrate(SqliteDatabase& db, const std::vector<Migration>& migrations);

} // namespace velorun::board
