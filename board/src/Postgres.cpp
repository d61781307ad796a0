#include "Postgres.h"

#include <pqxx/pqxx>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unordered_map>

namespace velorun::board {

namespace {

constexpr const char* JOBS_CHANNEL = "velorun_board_jobs";
constexpr const char* BOARDS_CHANNEL = "velorun_board_changes"; // the levels' trigger's
constexpr int64_t MIGRATION_LOCK = 0x76656c6f72756e; // any number every board server agrees on

[[noreturn]] void rethrowAsStoreError(bool& lost)
{
    try {
        throw;
    } catch (const pqxx::broken_connection& error) {
        lost = true;
        throw StoreError(std::string("postgresql: the connection was lost: ") + error.what(), true);
    } catch (const pqxx::in_doubt_error& error) {
        lost = true;
        throw StoreError(std::string("postgresql: ") + error.what(), true);
    } catch (const pqxx::disk_full& error) {
        throw StoreError::full(std::string("postgresql: ") + error.what());
    } catch (const StoreError&) {
        throw;
    } catch (const std::exception& error) {
        throw StoreError(std::string("postgresql: ") + error.what());
    }
}

std::string hexBytea(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "\\x";
    text.reserve(2 + bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

class Woken : public pqxx::notification_receiver {
public:
    Woken(pqxx::connection_base& c, const char* channel) : pqxx::notification_receiver(c, channel) {}
    void operator()(const std::string&, int) override {}
};

} // namespace

struct PostgresDatabase::Connection {
    explicit Connection(const std::string& url) : link(url) {}
    pqxx::connection link;
    std::unique_ptr<pqxx::work> transaction;
    std::unique_ptr<Woken> listening;
    std::unique_ptr<Woken> watchingBoards;
    int64_t changed = 0;
    bool lost = false;
    // The statements prepared on this connection, by their SQL: parsed and
    // planned once, not on every request.
    std::unordered_map<std::string, std::string> prepared;

    // The prepared statement's name for the SQL, prepared the first time.
    const std::string& preparedName(const std::string& sql)
    {
        const auto found = prepared.find(sql);
        if (found != prepared.end())
            return found->second;
        std::string name = "board_" + std::to_string(prepared.size() + 1);
        try {
            link.prepare(name, sql);
        } catch (...) {
            rethrowAsStoreError(lost);
        }
        return prepared.emplace(sql, std::move(name)).first->second;
    }

    // Runs a statement in the open transaction, or on its own: a prepared
    // one by its name, else the SQL as it is (a script of several
    // statements, such as a migration, without parameters).
    pqxx::result run(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                     const std::string* name = nullptr)
    {
        std::vector<const char*> pointers;
        pointers.reserve(values.size());
        for (const std::optional<std::string>& value : values)
            pointers.push_back(value ? value->c_str() : nullptr);
        try {
            const auto execute = [&](pqxx::transaction_base& in) {
                return name ? in.exec_prepared(*name, pqxx::prepare::make_dynamic_params(pointers)) : in.exec(sql);
            };
            pqxx::result result;
            if (transaction) {
                result = execute(*transaction);
            } else {
                pqxx::nontransaction alone(link);
                result = execute(alone);
            }
            if (result.columns() == 0)
                changed = result.affected_rows();
            return result;
        } catch (...) {
            rethrowAsStoreError(lost);
        }
    }
};

namespace {

class PostgresStatementImpl : public StatementImpl {
public:
    PostgresStatementImpl(PostgresDatabase::Connection& connection_, std::string sql_)
        : connection(connection_), sql(std::move(sql_))
    {
    }

    void bind(int index, int64_t value) override { set(index, std::to_string(value)); }
    void bind(int index, double value) override
    {
        // Seventeen digits bring a double back exactly.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        set(index, text);
    }
    void bind(int index, const std::string& value) override { set(index, value); }
    void bindBlob(int index, const std::vector<uint8_t>& bytes) override { set(index, hexBytea(bytes)); }
    void bindNull(int index) override { set(index, std::nullopt); }

    bool step() override
    {
        if (!ran) {
            result = connection.run(sql, values, &connection.preparedName(sql));
            ran = true;
            row = 0;
        } else {
            ++row;
        }
        return row < result.size();
    }

    bool isNull(int column) const override { return field(column).is_null(); }
    int64_t integer(int column) const override
    {
        const pqxx::field f = field(column);
        return f.is_null() ? 0 : f.as<int64_t>();
    }
    double real(int column) const override
    {
        const pqxx::field f = field(column);
        return f.is_null() ? 0.0 : f.as<double>();
    }
    std::string text(int column) const override
    {
        const pqxx::field f = field(column);
        return f.is_null() ? std::string() : std::string(f.c_str(), f.size());
    }
    std::vector<uint8_t> blob(int column) const override
    {
        const pqxx::field f = field(column);
        if (f.is_null())
            return {};
        const pqxx::binarystring bytes(f);
        return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
    }

private:
    void set(int index, std::optional<std::string> value)
    {
        const auto at = static_cast<std::size_t>(index - 1);
        if (values.size() <= at)
            values.resize(at + 1);
        values[at] = std::move(value);
    }
    pqxx::field field(int column) const { return result[static_cast<pqxx::result::size_type>(row)][column]; }

    PostgresDatabase::Connection& connection;
    std::string sql;
    std::vector<std::optional<std::string>> values;
    pqxx::result result;
    std::size_t row = 0;
    bool ran = false;
};

} // namespace

std::string postgresParameters(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size());
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
            out.push_back('$');
        else
            out.push_back(c);
    }
    return out;
}

std::string withoutPassword(const std::string& url)
{
    // scheme://user:password@host...: the password is between the first ':'
    // after the scheme and the '@'.
    const std::size_t start = url.find("://");
    if (start == std::string::npos)
        return url;
    const std::size_t at = url.find('@', start + 3);
    const std::size_t colon = url.find(':', start + 3);
    if (at == std::string::npos || colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

PostgresDatabase::PostgresDatabase(const std::string& url)
{
    try {
        connection = std::make_unique<Connection>(url);
    } catch (const std::exception& error) {
        throw StoreError(std::string("postgresql: cannot connect to ") + withoutPassword(url) + ": " + error.what(), true);
    }
}

PostgresDatabase::~PostgresDatabase() = default;

void PostgresDatabase::exec(const std::string& sql) { connection->run(sql, {}); }

std::unique_ptr<StatementImpl> PostgresDatabase::prepare(const std::string& sql)
{
    return std::make_unique<PostgresStatementImpl>(*connection, postgresParameters(sql));
}

int64_t PostgresDatabase::changes() const { return connection->changed; }

void PostgresDatabase::begin()
{
    try {
        connection->transaction = std::make_unique<pqxx::work>(connection->link);
    } catch (...) {
        rethrowAsStoreError(connection->lost);
    }
}

void PostgresDatabase::commit()
{
    try {
        std::unique_ptr<pqxx::work> transaction = std::move(connection->transaction);
        transaction->commit();
    } catch (...) {
        rethrowAsStoreError(connection->lost);
    }
}

void PostgresDatabase::rollback() noexcept
{
    try {
        std::unique_ptr<pqxx::work> transaction = std::move(connection->transaction);
        if (transaction)
            transaction->abort();
    } catch (...) {
        connection->lost = true;
    }
}

void PostgresDatabase::notifyJobs() { exec(std::string("NOTIFY ") + JOBS_CHANNEL); }

void PostgresDatabase::waitForJobs(int timeoutMs)
{
    try {
        if (!connection->listening)
            connection->listening = std::make_unique<Woken>(connection->link, JOBS_CHANNEL);
        connection->link.await_notification(timeoutMs / 1000, (timeoutMs % 1000) * 1000L);
    } catch (...) {
        // A hint only: without it the caller's polling finds the work.
        connection->lost = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
}

int PostgresDatabase::waitForBoardChanges(int timeoutMs)
{
    try {
        if (!connection->watchingBoards)
            connection->watchingBoards = std::make_unique<Woken>(connection->link, BOARDS_CHANNEL);
        const int backend = connection->link.backendpid();
        const int told = connection->link.await_notification(timeoutMs / 1000, (timeoutMs % 1000) * 1000L);
        // libpqxx makes a lost connection again by itself: whatever was told
        // in between is lost, so it counts as a change.
        return connection->link.backendpid() == backend ? told : told + 1;
    } catch (...) {
        rethrowAsStoreError(connection->lost);
    }
}

bool PostgresDatabase::usable() const
{
    if (connection->lost || !connection->link.is_open())
        return false;
    // An idle connection has nothing to read; a readable one is the
    // server's goodbye (it restarted or dropped us).
    if (connection->listening)
        return true;
    const int socket = connection->link.sock();
    if (socket < 0)
        return false;
    pollfd watch{socket, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 0;
}

void PostgresDatabase::migrate(const std::vector<Migration>& migrations)
{
    for (const Migration& migration : migrationsFor(migrations, "postgresql")) {
        WriteTransaction transaction(*this);
        exec("SELECT pg_advisory_xact_lock(" + std::to_string(MIGRATION_LOCK) + ")");
        exec("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)");
        int64_t current = 0;
        {
            Statement version(*this, "SELECT COALESCE(MAX(version), 0) FROM board_schema");
            version.step();
            current = version.integer(0);
        }
        if (current >= migration.number)
            continue;
        exec(migration.sql);
        exec("DELETE FROM board_schema");
        exec("INSERT INTO board_schema (version) VALUES (" + std::to_string(migration.number) + ")");
        transaction.commit();
    }
}

} // namespace velorun::board
