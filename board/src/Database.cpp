#include "Database.h"

#include "Postgres.h"
#include "Sqlite.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace velorun::board {

bool isPostgresUrl(const std::string& url)
{
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> openDatabase(const std::string& url)
{
    if (isPostgresUrl(url))
        return std::make_unique<PostgresDatabase>(url);
    const std::string prefix = "sqlite:";
    return std::make_unique<SqliteDatabase>(url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : url);
}

std::vector<Migration> migrationsFor(const std::vector<Migration>& all, const std::string& dialect)
{
    std::map<int, Migration> chosen;
    for (const Migration& migration : all) {
        const bool own = migration.dialect == dialect;
        if (!own && std::strlen(migration.dialect) > 0)
            continue;
        if (own || chosen.find(migration.number) == chosen.end())
            chosen[migration.number] = migration;
    }
    std::vector<Migration> ordered;
    for (const auto& [number, migration] : chosen)
        ordered.push_back(migration);
    return ordered;
}

} // namespace velorun::board
