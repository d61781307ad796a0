#include "BoardChanges.h"

#include "Postgres.h"

#include <chrono>

namespace velorun::board {

namespace {

constexpr int WAIT_MS = 200; // how soon a lost connection or a stop is seen

} // namespace

BoardChanges::BoardChanges(const std::string& databaseUrl) : url(databaseUrl)
{
    if (isPostgresUrl(url))
        watcher = std::thread([this] { watch(); });
}

BoardChanges::~BoardChanges()
{
    stopping = true;
    if (watcher.joinable())
        watcher.join();
}

std::optional<uint64_t> BoardChanges::generation() const
{
    if (!listening)
        return std::nullopt;
    return changes.load();
}

void BoardChanges::watch()
{
    std::unique_ptr<PostgresDatabase> db;
    while (!stopping) {
        try {
            if (!db) {
                db = std::make_unique<PostgresDatabase>(url);
                db->waitForBoardChanges(0); // listening from here on
                ++changes;
                listening = true;
                continue;
            }
            if (db->waitForBoardChanges(WAIT_MS) > 0)
                ++changes;
        } catch (const StoreError&) {
            // Whatever changed while no one listened is unknown.
            listening = false;
            ++changes;
            db.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_MS));
        }
    }
}

} // namespace velorun::board
