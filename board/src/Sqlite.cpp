#include "Sqlite.h"

#include <sqlite3.h>

#include <algorithm>

namespace velorun::board {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000; // writers queue behind each other this long

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw SqliteError("sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::string& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw SqliteError("sqlite: cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    sqlite3_extended_result_codes(db, 1);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(db); }

void SqliteDatabase::exec(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw SqliteError("sqlite: " + text);
    }
}

int64_t SqliteDatabase::lastInsertId() const { return sqlite3_last_insert_rowid(db); }
int SqliteDatabase::changes() const { return sqlite3_changes(db); }

SqliteStatement::SqliteStatement(SqliteDatabase& db_, const char* sql) : db(db_)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr) != SQLITE_OK)
        fail(db.handle(), "cannot prepare a statement");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement); }

SqliteStatement& SqliteStatement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK)
        fail(db.handle(), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value)
{
    if (sqlite3_bind_double(statement, index, value) != SQLITE_OK)
        fail(db.handle(), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value)
{
    if (sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(db.handle(), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const std::vector<uint8_t>& bytes)
{
    if (sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC) != SQLITE_OK)
        fail(db.handle(), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(statement, index) != SQLITE_OK)
        fail(db.handle(), "bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int status = sqlite3_step(statement);
    if (status == SQLITE_ROW)
        return true;
    if (status == SQLITE_DONE)
        return false;
    fail(db.handle(), "step");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement, column); }
double SqliteStatement::real(int column) const { return sqlite3_column_double(statement, column); }

std::string SqliteStatement::text(int column) const
{
    const auto* bytes = sqlite3_column_text(statement, column);
    if (!bytes)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::optional<std::string> SqliteStatement::optionalText(int column) const
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return text(column);
}

std::vector<uint8_t> SqliteStatement::blob(int column) const
{
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    if (!bytes)
        return {};
    return std::vector<uint8_t>(bytes, bytes + size);
}

WriteTransaction::WriteTransaction(SqliteDatabase& db_) : db(db_) { db.exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction()
{
    if (open)
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit()
{
    db.exec("COMMIT");
    open = false;
}

void migrate(SqliteDatabase& db, const std::vector<Migration>& migrations)
{
    std::vector<Migration> ordered = migrations;
    std::sort(ordered.begin(), ordered.end(), [](const Migration& a, const Migration& b) { return a.number < b.number; });
    for (const Migration& migration : ordered) {
        WriteTransaction transaction(db);
        int64_t current = 0;
        {
            SqliteStatement version(db, "PRAGMA user_version");
            version.step();
            current = version.integer(0);
        }
        if (current >= migration.number)
            continue;
        db.exec(migration.sql);
        db.exec("PRAGMA user_version = " + std::to_string(migration.number));
        transaction.commit();
    }
}

} // namespace velorun::board
