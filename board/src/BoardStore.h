#pragma once
// The board's storage: players, levels, runs with their files, and the
// verification jobs, in one SQLite file or on a PostgreSQL server shared by
// several servers and workers (the same schema and SQL on both). Writes
// commit before they return, so whatever a caller answers after a write is
// on disk. Ranks are never stored: a board is the index of each
// player's best verified run on a level, ordered by time (the ticks from its
// first move to its finish, then the fraction of the finishing tick), then
// by submission; a rank is counted from it.
//
//   BoardStore store("/var/lib/velorun-board/board.db");  // or "postgresql://..."
//   const std::optional<std::string> token = store.addPlayer("ada", problem);
//   const Submission sent = store.submitRun(player, level, bytes, recorded, startTick, now);
//   const std::vector<BoardEntry> top = store.boardPage(level, 0, 50);
//
// Every function throws StoreError when the database fails (disk full, a
// damaged file, a server gone); the callers turn that into one line of log
// and an answer.
#include "Database.h"

#include "run/RunFile.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velorun::board {

struct PlayerRecord {
    int64_t id = 0;
    std::string name;
    bool banned = false;
};

struct LevelRecord {
    int64_t id = 0;
    std::string checksum; // 16 hex digits
    std::string name;
    int64_t courseOrder = 0;
    int64_t physics = 0;
    bool retired = false;
    std::string model; // the model's file name in its store folder
    int64_t changes = 0; // how often its board has changed: what was made of it before is stale
};

// One of a level's files: its path relative to the model's folder.
struct LevelFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

struct RunRecord {
    int64_t id = 0;
    std::string player;
    std::string level; // its checksum
    std::string sha256;
    std::string state; // "pending", "verified", "rejected"
    std::optional<std::string> reason;
    int64_t start = 0;     // the tick its clock starts at (its first move)
    int64_t ticks = 0;     // the finish tick
    double fraction = 0.0; // of the finish tick
    int64_t deaths = 0;
    double topSpeed = 0.0;
    std::string splits = "[]"; // JSON seconds
    int64_t submitted = 0;     // Unix milliseconds
    bool hidden = false;
    std::string path = "{}"; // as Verdict's
    int64_t physics = 0;     // of the board it is on
    bool retired = false;    // that board is a retired one
};

// One line of a board.
struct BoardEntry {
    int64_t rank = 0; // equal times share one
    std::string player;
    int64_t run = 0;
    int64_t start = 0; // the tick its clock starts at
    int64_t ticks = 0; // the finish tick
    double fraction = 0.0;
    int64_t submitted = 0;
    std::string splits = "[]";
};

struct Submission {
    enum class Kind { created, resent, takenByAnother } kind = Kind::created;
    int64_t run = 0; // the run, new or the one already stored
};

// A run to verify, taken with a lease.
struct Job {
    int64_t run = 0;
    int64_t level = 0;
    std::vector<uint8_t> bytes;
    int64_t attempts = 0; // including this one
};

// What a replay decided.
struct Verdict {
    bool verified = false;
    std::string reason;        // rejected only
    std::string splits = "[]"; // JSON seconds
    std::string build;         // the game build that replayed it
    // The verified replay's path for the run's pictures: JSON
    // {"points": [[seconds, x, z, speed], ...], "checkpoints": [[x, z], ...]}.
    std::string path = "{}";
};

// How player names look: 3 to 24 of letters, digits, '-', '_' and '.'.
bool validPlayerName(const std::string& name);
std::string nameKey(const std::string& name); // the name in lower case

class BoardStore {
public:
    // Opens the database (an SQLite file's path or a postgresql:// URL),
    // creating it and bringing its schema up to date.
    explicit BoardStore(const std::string& databaseUrl);
    const std::string& databaseUrl() const { return url; }

    // A new player and their token (shown once); none, with "invalid" or
    // "taken" in problem, for a bad or used name.
    std::optional<std::string> addPlayer(const std::string& name, std::string& problem, int64_t now);
    // The player whose token this is (banned ones too: the caller refuses them).
    std::optional<PlayerRecord> playerByToken(const std::string& token);
    std::optional<PlayerRecord> playerByName(const std::string& name);
    // False when there is no such player. A banned player's runs leave the boards.
    bool banPlayer(const std::string& name);
    // False when there is no such run. A hidden run leaves the boards.
    bool hideRun(int64_t run);

    // Registers a level with its files; false when its checksum is
    // registered already.
    bool addLevel(const LevelRecord& level, const std::vector<LevelFile>& files = {});
    std::vector<LevelFile> levelFiles(int64_t level);
    std::optional<LevelRecord> levelByChecksum(const std::string& checksum);
    std::optional<LevelRecord> levelById(int64_t id);
    std::vector<LevelRecord> levels(); // by course order
    // Changes whenever a level is added or any board changes.
    std::string boardsVersion();
    int64_t nextCourseOrder();

    // Stores a checked run file (its bytes, the outcome it records and the
    // tick its clock starts at, firstMoveTick) as pending with a job to
    // verify it, or finds the same file stored before.
    Submission submitRun(int64_t player, int64_t level, const std::vector<uint8_t>& bytes, const RunOutcome& recorded,
                         int64_t startTick, int64_t now);
    std::optional<RunRecord> run(int64_t id);
    // Changes whenever what the run's page shows does (its verdict, its
    // hiding); none when there is no such run.
    std::optional<std::string> runVersion(int64_t id);
    // The run's file; none when there is no such run.
    std::optional<std::vector<uint8_t>> runBytes(int64_t id);
    std::vector<RunRecord> playerRuns(int64_t player); // newest first

    // The board of a level: how many players are on it, a page of it, the
    // page around a player's best (5 above, 5 below; none when they are not
    // on it), the record.
    int64_t boardSize(int64_t level);
    std::vector<BoardEntry> boardPage(int64_t level, int64_t offset, int64_t limit);
    std::optional<std::vector<BoardEntry>> boardAround(int64_t level, int64_t player);
    std::optional<BoardEntry> record(int64_t level);

    // Takes the oldest free job (a lease run out counts as free), one of
    // preferredLevel first, and leases it for leaseBaseMs plus leasePerTickMs
    // for each of its ticks; none when there is no free job.
    std::optional<Job> takeJob(int64_t now, int64_t preferredLevel, int64_t leaseBaseMs, double leasePerTickMs);
    // Takes a job again that this worker holds (after it restarted itself).
    std::optional<Job> jobHeld(int64_t run);
    // Writes a replay's verdict once: false when the run was decided before
    // (another worker whose lease ran out finished it first).
    bool finishJob(int64_t run, const Verdict& verdict);
    // After a change of the game's physics: the verified runs of a board,
    // and the move of the board to the new physics, all at once. The level's
    // board takes the physics (its runs replayed by build); a retired board
    // of the old physics, beside it and kept, takes the stale runs (those
    // that no longer end as recorded). Returns the retired board's id (0
    // when there is no such level).
    std::vector<int64_t> verifiedRuns(int64_t level);
    int64_t moveToPhysics(int64_t level, int64_t physics, const std::vector<int64_t>& stale, const std::string& build);

    // Waits at most timeoutMs, less when a submission says there is a job
    // (PostgreSQL's notifications; a hint only: the caller polls as well).
    void waitForJobs(int timeoutMs);

private:
    // One connection per caller at a time; connections are made as needed
    // (up to a bound: more callers wait) and kept while they work, each with
    // its prepared statements.
    class Lease;
    std::unique_ptr<Database> acquire();
    void release(std::unique_ptr<Database> db);
    void refreshBest(Database& db, int64_t player, int64_t level);

    std::string url;
    std::mutex poolMutex;
    std::condition_variable poolFree;
    int leased = 0; // connections in use
    std::vector<std::unique_ptr<Database>> idle;
    std::unique_ptr<Database> listener; // for waitForJobs
};

} // namespace velorun::board
