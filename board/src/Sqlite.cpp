#include "Sqlite.h"

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <unordered_map>
#include <thread>

namespace velorun::board {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000; // writers queue behind each other this long

// A full disk is SQLITE_FULL. Past the file size the process may write
// (RLIMIT_FSIZE) a write fails with EFBIG, which SQLite reports as a write
// error, its errno gone by then: a write error with one of the database's
// files at that size is that limit.
bool noRoom(sqlite3* db)
{
    if (!db)
        return false;
    const int code = sqlite3_extended_errcode(db); // the extended codes are on
    if ((code & 0xff) == SQLITE_FULL)
        return true;
    rlimit bound{};
    const char* file = sqlite3_db_filename(db, "main");
    if (code != SQLITE_IOERR_WRITE || getrlimit(RLIMIT_FSIZE, &bound) != 0 || bound.rlim_cur == RLIM_INFINITY || !file)
        return false;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        struct stat status {};
        if (stat((std::string(file) + suffix).c_str(), &status) == 0 && static_cast<rlim_t>(status.st_size) >= bound.rlim_cur)
            return true;
    }
    return false;
}

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    const std::string message = "sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (noRoom(db))
        throw StoreError::full(message);
    throw StoreError(message);
}

} // namespace

// Prepared statements kept by their SQL: a request asks the same few again
// and again, and preparing one costs more than running most of them.
struct SqliteDatabase::Prepared {
    std::unordered_map<std::string, sqlite3_stmt*> idle;
    ~Prepared()
    {
        for (const auto& [sql, statement] : idle)
            sqlite3_finalize(statement);
    }
};

namespace {

constexpr std::size_t MAX_PREPARED = 256; // far more than the board's SQL has

class SqliteStatementImpl : public StatementImpl {
public:
    SqliteStatementImpl(sqlite3* db_, SqliteDatabase::Prepared& prepared_, const std::string& sql_)
        : db(db_), prepared(prepared_), sql(sql_)
    {
        const auto found = prepared.idle.find(sql);
        if (found != prepared.idle.end()) {
            statement = found->second;
            prepared.idle.erase(found);
            return;
        }
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            fail(db, "cannot prepare a statement");
    }
    // Back to the idle ones, reset (its read ends) and with no values bound
    // (a blob bound is not copied).
    ~SqliteStatementImpl() override
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (prepared.idle.size() < MAX_PREPARED && prepared.idle.emplace(sql, statement).second)
            return;
        sqlite3_finalize(statement);
    }
    SqliteStatementImpl(const SqliteStatementImpl&) = delete;
    SqliteStatementImpl& operator=(const SqliteStatementImpl&) = delete;

    void bind(int index, int64_t value) override { check(sqlite3_bind_int64(statement, index, value)); }
    void bind(int index, double value) override { check(sqlite3_bind_double(statement, index, value)); }
    void bind(int index, const std::string& value) override
    {
        check(sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    // The bytes are not copied (a run may be 90 MB): they outlive the statement.
    void bindBlob(int index, const std::vector<uint8_t>& bytes) override
    {
        check(sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC));
    }
    void bindNull(int index) override { check(sqlite3_bind_null(statement, index)); }

    bool step() override
    {
        const int status = sqlite3_step(statement);
        if (status == SQLITE_ROW)
            return true;
        if (status == SQLITE_DONE)
            return false;
        fail(db, "step");
    }

    bool isNull(int column) const override { return sqlite3_column_type(statement, column) == SQLITE_NULL; }
    int64_t integer(int column) const override { return sqlite3_column_int64(statement, column); }
    double real(int column) const override { return sqlite3_column_double(statement, column); }
    std::string text(int column) const override
    {
        const auto* bytes = sqlite3_column_text(statement, column);
        if (!bytes)
            return {};
        return std::string(reinterpret_cast<const char*>(bytes),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    std::vector<uint8_t> blob(int column) const override
    {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        if (!bytes)
            return {};
        return std::vector<uint8_t>(bytes, bytes + size);
    }

private:
    void check(int status)
    {
        if (status != SQLITE_OK)
            fail(db, "bind");
    }

    sqlite3* db;
    SqliteDatabase::Prepared& prepared;
    std::string sql;
    sqlite3_stmt* statement = nullptr;
};

} // namespace

SqliteDatabase::SqliteDatabase(const std::string& path) : prepared(std::make_unique<Prepared>())
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw StoreError("sqlite: cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    sqlite3_extended_result_codes(db, 1);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

SqliteDatabase::~SqliteDatabase()
{
    prepared.reset();
    sqlite3_close_v2(db);
}

void SqliteDatabase::exec(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        if (noRoom(db))
            throw StoreError::full("sqlite: " + text);
        throw StoreError("sqlite: " + text);
    }
}

std::unique_ptr<StatementImpl> SqliteDatabase::prepare(const std::string& sql)
{
    return std::make_unique<SqliteStatementImpl>(db, *prepared, sql);
}

int64_t SqliteDatabase::changes() const { return sqlite3_changes(db); }

void SqliteDatabase::begin() { exec("BEGIN IMMEDIATE"); }
void SqliteDatabase::commit() { exec("COMMIT"); }
void SqliteDatabase::rollback() noexcept { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

void SqliteDatabase::waitForJobs(int timeoutMs) { std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs)); }

void SqliteDatabase::migrate(const std::vector<Migration>& migrations)
{
    // A migration may rebuild a table others refer to: SQLite's way is with
    // the references unchecked until the new table is in place, and checked
    // before the commit.
    exec("PRAGMA foreign_keys=OFF");
    struct Restore {
        SqliteDatabase& db;
        ~Restore() { sqlite3_exec(db.db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr); }
    } restore{*this};
    for (const Migration& migration : migrationsFor(migrations, "sqlite")) {
        WriteTransaction transaction(*this);
        int64_t current = 0;
        {
            Statement version(*this, "PRAGMA user_version");
            version.step();
            current = version.integer(0);
        }
        if (current >= migration.number)
            continue;
        exec(migration.sql);
        {
            Statement broken(*this, "PRAGMA foreign_key_check");
            if (broken.step())
                throw StoreError("sqlite: migration " + std::to_string(migration.number) + " leaves rows referring to none");
        }
        exec("PRAGMA user_version = " + std::to_string(migration.number));
        transaction.commit();
    }
}

} // namespace velorun::board
