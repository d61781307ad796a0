/*
 * Keeps players, levels, runs and verification jobs in a SQL database, over a pool of connections
 * that calling threads share. A run enters as pending together with its file and a job; a worker
 * leases the job through takeJob and reports through finishJob, which decides the run and deletes
 * the job. After a verified verdict, a hiding or a move to new physics, refreshBest chooses again
 * which run of a player is marked best on a level. Changes to a level's bests also raise its
 * changes count, from which boardsVersion builds a text that callers can compare.
 */
#include "BoardStore.h"

#include "BoardFiles.h"
#include "BoardRanks.h"
#include "Tokens.h"

#include "run/LevelChecksum.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace velorun::board {

namespace {

constexpr int64_t AROUND = 5; // places shown above and below a player's best
// A job may be handed out this many times; the take after that rejects its run.
constexpr int64_t MAX_JOB_ATTEMPTS = 5;
constexpr int MAX_CONNECTIONS = 32; // of one store at once

// Columns are read by position, so this must stay in step with the list in RUN_SELECT: a column
// added in the middle there shifts each index after it here.
RunRecord runRecord(const Statement& row)
{
    RunRecord run;
    run.id = row.integer(0);
    run.player = row.text(1);
    run.level = row.text(2);
    run.sha256 = row.text(3);
    run.state = row.text(4);
    run.reason = row.optionalText(5);
    run.ticks = row.integer(6);
    run.fraction = row.real(7);
    run.deaths = row.integer(8);
    run.topSpeed = row.real(9);
    run.splits = row.text(10);
    run.submitted = row.integer(11);
    run.hidden = row.integer(12) != 0;
    run.start = row.integer(13);
    run.path = row.text(14);
    run.physics = row.integer(15);
    run.retired = row.integer(16) != 0;
    return run;
}

// Ends in a space so that callers can append their own WHERE or ORDER BY, using the aliases r, p
// and l.
constexpr const char* RUN_SELECT =
    "SELECT r.id, p.name, l.checksum, r.sha256, r.state, r.reason, r.ticks, r.fraction, r.deaths, r.top_speed, "
    "r.splits, r.submitted, r.hidden, r.start_tick, r.path, l.physics, l.retired FROM runs r JOIN players p ON p.id = r.player "
    "JOIN levels l ON l.id = r.level ";

// Reads by position the columns that LEVEL_SELECT names, in that order.
LevelRecord levelRecord(const Statement& row)
{
    LevelRecord level;
    level.id = row.integer(0);
    level.checksum = row.text(1);
    level.name = row.text(2);
    level.courseOrder = row.integer(3);
    level.physics = row.integer(4);
    level.retired = row.integer(5) != 0;
    level.model = row.text(6);
    level.changes = row.integer(7);
    return level;
}

constexpr const char* LEVEL_SELECT = "SELECT id, checksum, name, course_order, physics, retired, model, changes FROM levels ";

} // namespace

bool validPlayerName(const std::string& name)
{
    // The size is in bytes, which equals characters here because anything outside ASCII is refused
    // below.
    if (name.size() < 3 || name.size() > 24)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // std::isalnum is undefined for negative values, which a plain char may hold, hence the
        // cast. The test against 128 keeps a locale from letting in further letters.
        const auto u = static_cast<unsigned char>(c);
        return (u < 128 && std::isalnum(u)) || c == '-' || c == '_' || c == '.';
    });
}

// Players are looked up by this key, so names differing only in the case of ASCII letters count as
// one: "Ada.K" and "ada.k" both give "ada.k". The name as typed is stored beside it for display.
std::string nameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Holds one pooled connection for a scope and gives it back on each way out, exceptions included.
// Declare it before the transactions and statements that use it: locals are destroyed in reverse
// order, so those end while the connection is still held. Copying is off because two leases would
// release one connection twice.
class BoardStore::Lease {
public:
    explicit Lease(BoardStore& store_) : store(store_), db(store.acquire()) {}
    ~Lease() { store.release(std::move(db)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Database& operator*() { return *db; }

private:
    BoardStore& store;
    std::unique_ptr<Database> db;
};

BoardStore::BoardStore(const std::string& databaseUrl) : url(databaseUrl)
{
    // The schema is brought up to date before the constructor returns, so the other methods can
    // rely on its tables.
    Lease db(*this);
    (*db).migrate(boardMigrations());
}

std::unique_ptr<Database> BoardStore::acquire()
{
    {
        std::unique_lock lock(poolMutex);
        // Callers beyond the connections a store may hold wait for one: a
        // database server takes only so many (PostgreSQL's default is 100,
        // for every server and worker sharing it).
        poolFree.wait(lock, [this] { return leased < MAX_CONNECTIONS; });
        // The place is counted before a connection exists, which lets the opening below run
        // without the mutex and still keeps other threads within the limit.
        ++leased;
        // Takes the connection released last. Dead ones are dropped on the way, and if none is
        // left a new one is opened.
        while (!idle.empty()) {
            std::unique_ptr<Database> db = std::move(idle.back());
            idle.pop_back();
            if (db->usable())
                return db;
        }
    }
    try {
        return openDatabase(url);
    } catch (...) {
        // No Lease was built, so release() won't run for this place. It is given back here and one
        // waiter is woken; otherwise each failed opening would shrink the pool for good.
        std::lock_guard lock(poolMutex);
        --leased;
        poolFree.notify_one();
        throw;
    }
}

void BoardStore::release(std::unique_ptr<Database> db)
{
    std::lock_guard lock(poolMutex);
    --leased;
    // The woken thread needs poolMutex to go on, so it sees the idle list only after the lines
    // below have settled it.
    poolFree.notify_one();
    // A lost connection is the database server's restart more often than
    // not: the others kept idle are as dead.
    if (!db->usable()) {
        idle.clear();
        return;
    }
    idle.push_back(std::move(db));
}

// Waits on a connection of its own, kept in listener between calls and not counted in leased, so a
// long wait takes no place from the pool.
void BoardStore::waitForJobs(int timeoutMs)
{
    std::unique_ptr<Database> db;
    {
        // The connection is moved out so that the mutex isn't held during the wait. A second
        // thread calling meanwhile finds listener empty and opens its own.
        std::lock_guard lock(poolMutex);
        db = std::move(listener);
    }
    try {
        if (!db || !db->usable())
            db = openDatabase(url);
        db->waitForJobs(timeoutMs);
    } catch (const StoreError&) {
        // The hint is lost with the connection; polling finds the work.
        db.reset();
        // Sleeping for the whole timeout keeps a caller that loops from spinning while the
        // database is down. The empty listener makes the next call open a new connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
    std::lock_guard lock(poolMutex);
    listener = std::move(db);
}

std::optional<std::string> BoardStore::addPlayer(const std::string& name, std::string& problem, int64_t now)
{
    if (!validPlayerName(name)) {
        problem = "invalid";
        return std::nullopt;
    }
    Lease db(*this);
    // The check for the name and the insert share one write transaction, and the token is returned
    // only after the commit.
    WriteTransaction transaction(*db);
    Statement taken(*db, "SELECT 1 FROM players WHERE name_key = ?1");
    taken.bind(1, nameKey(name));
    if (taken.step()) {
        problem = "taken";
        return std::nullopt;
    }
    const std::string token = newToken();
    Statement insert(*db, "INSERT INTO players (name, name_key, token_sha256, created) VALUES (?1, ?2, ?3, ?4)");
    // Only the hash of the token is stored; playerByToken hashes what it is given and looks for
    // that.
    insert.bind(1, name).bind(2, nameKey(name)).bind(3, sha256Hex(token)).bind(4, now).run();
    transaction.commit();
    return token;
}

std::optional<PlayerRecord> BoardStore::playerByToken(const std::string& token)
{
    // An empty token is turned away before any connection is taken.
    if (token.empty())
        return std::nullopt;
    const std::string hash = sha256Hex(token);
    Lease db(*this);
    Statement find(*db, "SELECT id, name, banned, token_sha256 FROM players WHERE token_sha256 = ?1");
    find.bind(1, hash);
    // The lookup is by hash, which tells a guesser nothing; the compare
    // after it is constant-time all the same.
    if (!find.step() || !sameSecret(find.text(3), hash))
        return std::nullopt;
    return PlayerRecord{find.integer(0), find.text(1), find.integer(2) != 0};
}

std::optional<PlayerRecord> BoardStore::playerByName(const std::string& name)
{
    Lease db(*this);
    Statement find(*db, "SELECT id, name, banned FROM players WHERE name_key = ?1");
    find.bind(1, nameKey(name));
    if (!find.step())
        return std::nullopt;
    return PlayerRecord{find.integer(0), find.text(1), find.integer(2) != 0};
}

// Returns false when no such player exists, and true again for one already banned. No run needs
// choosing in place of those unlisted, since refreshBest passes over banned players.
bool BoardStore::banPlayer(const std::string& name)
{
    Lease db(*this);
    // The boards are found through the runs marked best, so their counts must be raised before the
    // last update clears those marks.
    WriteTransaction transaction(*db);
    // The player's boards' rows before the player's, as in every change of a
    // best (see refreshBest).
    Statement boards(*db, "UPDATE levels SET changes = changes + 1 WHERE id IN (SELECT level FROM runs WHERE best = 1 AND "
                          "player = (SELECT id FROM players WHERE name_key = ?1))");
    boards.bind(1, nameKey(name)).run();
    Statement ban(*db, "UPDATE players SET banned = 1 WHERE name_key = ?1");
    ban.bind(1, nameKey(name)).run();
    // changes() speaks of the statement just run, so it has to be read before the next update.
    if ((*db).changes() == 0)
        return false;
    Statement unlist(*db, "UPDATE runs SET best = 0 WHERE player = (SELECT id FROM players WHERE name_key = ?1)");
    unlist.bind(1, nameKey(name)).run();
    transaction.commit();
    return true;
}

bool BoardStore::hideRun(int64_t run)
{
    Lease db(*this);
    WriteTransaction transaction(*db);
    Statement find(*db, "SELECT player, level FROM runs WHERE id = ?1");
    find.bind(1, run);
    if (!find.step())
        return false;
    const int64_t player = find.integer(0);
    const int64_t level = find.integer(1);
    // The run is hidden before refreshBest looks, so the player's next best verified run on that
    // level, if there is one, takes its place.
    Statement hide(*db, "UPDATE runs SET hidden = 1, best = 0 WHERE id = ?1");
    hide.bind(1, run).run();
    refreshBest(*db, player, level);
    transaction.commit();
    return true;
}

bool BoardStore::addLevel(const LevelRecord& level, const std::vector<LevelFile>& files)
{
    Lease db(*this);
    WriteTransaction transaction(*db);
    // Servers starting at once on one database register the same courses:
    // the first one's stands.
    Statement insert(*db, "INSERT INTO levels (checksum, name, course_order, physics, retired, model) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (checksum, physics) DO NOTHING RETURNING id");
    insert.bind(1, level.checksum)
        .bind(2, level.name)
        .bind(3, level.courseOrder)
        .bind(4, level.physics)
        .bind(5, int64_t{level.retired ? 1 : 0})
        .bind(6, level.model);
    // On a conflict nothing is inserted and RETURNING gives no row. The files are then not written
    // either, and false tells the caller that the board was already there.
    if (!insert.step())
        return false;
    const int64_t id = insert.integer(0);
    insert.run();
    for (const LevelFile& file : files) {
        Statement stored(*db, "INSERT INTO level_files (level, path, bytes) VALUES (?1, ?2, ?3)");
        stored.bind(1, id).bind(2, file.path).bindBlob(3, file.bytes).run();
    }
    transaction.commit();
    return true;
}

std::vector<LevelFile> BoardStore::levelFiles(int64_t level)
{
    Lease db(*this);
    // Sorted by path, so the same files come back in the same order on each call.
    Statement rows(*db, "SELECT path, bytes FROM level_files WHERE level = ?1 ORDER BY path");
    rows.bind(1, level);
    std::vector<LevelFile> files;
    while (rows.step())
        files.push_back(LevelFile{rows.text(0), rows.blob(1)});
    return files;
}

std::optional<LevelRecord> BoardStore::levelByChecksum(const std::string& checksum)
{
    Lease db(*this);
    // The level's live board; boards a physics change retired stay beside it.
    Statement find(*db, std::string(LEVEL_SELECT) + "WHERE checksum = ?1 ORDER BY retired, physics DESC LIMIT 1");
    find.bind(1, checksum);
    if (!find.step())
        return std::nullopt;
    return levelRecord(find);
}

std::optional<LevelRecord> BoardStore::levelById(int64_t id)
{
    Lease db(*this);
    Statement find(*db, (std::string(LEVEL_SELECT) + "WHERE id = ?1").c_str());
    find.bind(1, id);
    if (!find.step())
        return std::nullopt;
    return levelRecord(find);
}

std::vector<LevelRecord> BoardStore::levels()
{
    Lease db(*this);
    Statement rows(*db, (std::string(LEVEL_SELECT) + "ORDER BY course_order, id").c_str());
    std::vector<LevelRecord> levels;
    while (rows.step())
        levels.push_back(levelRecord(rows));
    return levels;
}

// Joins the number of levels, the sum of their changes and the highest id: three levels with
// changes 2, 0 and 5 and a highest id of 4 give "3.7.4". A new level or a raised count alters the
// text, so equal texts mean that neither has happened. COALESCE turns the nulls of an empty table
// into zeros.
std::string BoardStore::boardsVersion()
{
    Lease db(*this);
    Statement version(*db, "SELECT COUNT(*), COALESCE(SUM(changes), 0), COALESCE(MAX(id), 0) FROM levels");
    version.step();
    return std::to_string(version.integer(0)) + "." + std::to_string(version.integer(1)) + "." +
           std::to_string(version.integer(2));
}

int64_t BoardStore::nextCourseOrder()
{
    Lease db(*this);
    // One above the highest order in use, or 1 when there are no levels. Nothing is reserved, so
    // two calls with no addLevel between them return the same number.
    Statement last(*db, "SELECT COALESCE(MAX(course_order), 0) + 1 FROM levels");
    last.step();
    return last.integer(0);
}

// A file is known by its SHA-256, whoever sends it. If it is stored already, nothing is written
// and the earlier run's id comes back, as resent for its owner or takenByAnother for anyone else.
// Otherwise the file, the pending run and its job are committed together, so a worker can't meet a
// job whose file is absent.
Submission BoardStore::submitRun(int64_t player, int64_t level, const std::vector<uint8_t>& bytes,
                                 const RunOutcome& recorded, int64_t startTick, int64_t now)
{
    const std::string sha = sha256Hex(bytes);
    Lease db(*this);
    WriteTransaction transaction(*db);
    Statement same(*db, "SELECT id, player FROM runs WHERE sha256 = ?1");
    same.bind(1, sha);
    if (same.step()) {
        const bool own = same.integer(1) == player;
        return {own ? Submission::Kind::resent : Submission::Kind::takenByAnother, same.integer(0)};
    }
    Statement file(*db, "INSERT INTO run_files (sha256, bytes) VALUES (?1, ?2)");
    file.bind(1, sha).bindBlob(2, bytes).run();
    Statement insert(*db, "INSERT INTO runs (player, level, sha256, state, ticks, fraction, deaths, top_speed, "
                          "submitted, start_tick) VALUES (?1, ?2, ?3, 'pending', ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id");
    // These figures are the ones recorded in the file. finishJob decides the state later but
    // leaves them as they are.
    insert.bind(1, player)
        .bind(2, level)
        .bind(3, sha)
        .bind(4, recorded.finishTick)
        .bind(5, static_cast<double>(recorded.finishFraction))
        .bind(6, static_cast<int64_t>(recorded.deaths))
        .bind(7, static_cast<double>(recorded.topSpeed))
        .bind(8, now)
        .bind(9, startTick);
    insert.step();
    const int64_t id = insert.integer(0);
    insert.run();
    // The tick count is what the file's size says it holds.
    const int64_t steps = static_cast<int64_t>(bytes.size() / 9);
    Statement job(*db, "INSERT INTO jobs (run, steps) VALUES (?1, ?2)");
    job.bind(1, id).bind(2, steps).run();
    (*db).notifyJobs();
    transaction.commit();
    return {Submission::Kind::created, id};
}

std::optional<RunRecord> BoardStore::run(int64_t id)
{
    Lease db(*this);
    Statement find(*db, (std::string(RUN_SELECT) + "WHERE r.id = ?1").c_str());
    find.bind(1, id);
    if (!find.step())
        return std::nullopt;
    return runRecord(find);
}

// State and hidden flag in one short text, such as "pending.0", which changes when a verdict is
// given or the run is hidden.
std::optional<std::string> BoardStore::runVersion(int64_t id)
{
    Lease db(*this);
    Statement find(*db, "SELECT state, hidden FROM runs WHERE id = ?1");
    find.bind(1, id);
    if (!find.step())
        return std::nullopt;
    return find.text(0) + "." + std::to_string(find.integer(1));
}

std::optional<std::vector<uint8_t>> BoardStore::runBytes(int64_t id)
{
    Lease db(*this);
    Statement find(*db, "SELECT f.bytes FROM runs r JOIN run_files f ON f.sha256 = r.sha256 WHERE r.id = ?1");
    find.bind(1, id);
    if (!find.step())
        return std::nullopt;
    return find.blob(0);
}

std::vector<RunRecord> BoardStore::playerRuns(int64_t player)
{
    Lease db(*this);
    // Newest first; the id settles the order of runs submitted in the same millisecond.
    Statement rows(*db, (std::string(RUN_SELECT) + "WHERE r.player = ?1 ORDER BY r.submitted DESC, r.id DESC").c_str());
    rows.bind(1, player);
    std::vector<RunRecord> runs;
    while (rows.step())
        runs.push_back(runRecord(rows));
    return runs;
}

int64_t BoardStore::boardSize(int64_t level)
{
    Lease db(*this);
    return boardTotal(*db, level);
}

std::vector<BoardEntry> BoardStore::boardPage(int64_t level, int64_t offset, int64_t limit)
{
    Lease db(*this);
    return boardPageAt(*db, level, offset, limit);
}

std::optional<std::vector<BoardEntry>> BoardStore::boardAround(int64_t level, int64_t player)
{
    Lease db(*this);
    return boardAroundPlayer(*db, level, player, AROUND);
}

std::optional<BoardEntry> BoardStore::record(int64_t level)
{
    Lease db(*this);
    return boardFirst(*db, level);
}

// Leases one job whose lease has run out, or returns none. Taking it moves lease_until into the
// future, so other workers pass it by; if this worker never reports, the job becomes free again at
// that time and a later call picks it up with a higher attempt count.
std::optional<Job> BoardStore::takeJob(int64_t now, int64_t preferredLevel, int64_t leaseBaseMs, double leasePerTickMs)
{
    Lease db(*this);
    {
        // Idle workers look often: a read first, so that looking takes no
        // write lock from the submissions.
        Statement any(*db, "SELECT 1 FROM jobs WHERE lease_until <= ?1 LIMIT 1");
        any.bind(1, now);
        if (!any.step())
            return std::nullopt;
    }
    WriteTransaction transaction(*db);
    // Workers sharing a server pass over the jobs others are taking.
    Statement free(*db, std::string("SELECT j.run, r.level, j.attempts, j.steps FROM jobs j JOIN runs r ON r.id = j.run "
                                    "WHERE j.lease_until <= ?1 ORDER BY (r.level = ?2) DESC, j.run LIMIT 1") +
                            (*db).lockRowsSkippingHeld());
    free.bind(1, now).bind(2, preferredLevel);
    if (!free.step())
        return std::nullopt;
    Job job;
    job.run = free.integer(0);
    job.level = free.integer(1);
    job.attempts = free.integer(2) + 1;
    // The lease grows with the run's length: with now 1000000, a base of 60000 ms, 3000 steps and
    // 0.5 ms a step it ends at 1061500.
    const int64_t leaseUntil = now + leaseBaseMs + static_cast<int64_t>(static_cast<double>(free.integer(3)) * leasePerTickMs);
    Statement lease(*db, "UPDATE jobs SET lease_until = ?1, attempts = attempts + 1 WHERE run = ?2");
    lease.bind(1, leaseUntil).bind(2, job.run).run();
    // The raised attempt count is committed before the job is handed out, so a worker that dies
    // during the replay has still used up one attempt.
    transaction.commit();
    // The count includes this take, so five attempts are handed out and the sixth take rejects the
    // run.
    if (job.attempts > MAX_JOB_ATTEMPTS) {
        // Every worker that took it died: the run itself is what kills them.
        finishJob(job.run, Verdict{false, "its replay stopped the verifier " + std::to_string(MAX_JOB_ATTEMPTS) + " times", "[]", ""});
        return takeJob(now, preferredLevel, leaseBaseMs, leasePerTickMs);
    }
    Statement bytes(*db, "SELECT f.bytes FROM runs r JOIN run_files f ON f.sha256 = r.sha256 WHERE r.id = ?1");
    bytes.bind(1, job.run);
    if (bytes.step())
        job.bytes = bytes.blob(0);
    return job;
}

// Answers for as long as the job's row exists, without looking at when its lease ends, and takes
// nothing: the attempt count is the stored one.
std::optional<Job> BoardStore::jobHeld(int64_t run)
{
    Lease db(*this);
    Statement find(*db, "SELECT j.run, r.level, j.attempts, f.bytes FROM jobs j JOIN runs r ON r.id = j.run "
                              "JOIN run_files f ON f.sha256 = r.sha256 WHERE j.run = ?1");
    find.bind(1, run);
    if (!find.step())
        return std::nullopt;
    // Job's fields are in another order than the query's columns, so the bytes, column 3, come
    // before the attempts, column 2.
    return Job{find.integer(0), find.integer(1), find.blob(3), find.integer(2)};
}

// The first verdict stands. A worker whose lease ran out may report after another has decided the
// run; the test for 'pending' then matches no row, and false is returned with the run left as it
// was.
bool BoardStore::finishJob(int64_t run, const Verdict& verdict)
{
    Lease db(*this);
    WriteTransaction transaction(*db);
    Statement decide(*db, "UPDATE runs SET state = ?1, reason = ?2, splits = ?3, verified_by = ?4, path = ?6 "
                          "WHERE id = ?5 AND state = 'pending'");
    decide.bind(1, std::string(verdict.verified ? "verified" : "rejected"));
    if (verdict.verified)
        decide.bindNull(2);
    else
        decide.bind(2, verdict.reason);
    decide.bind(3, verdict.splits).bind(4, verdict.build).bind(5, run).bind(6, verdict.path).run();
    // Read right after the update, since the delete below sets the count anew.
    const bool decided = (*db).changes() > 0;
    Statement done(*db, "DELETE FROM jobs WHERE run = ?1");
    done.bind(1, run).run();
    // A rejected run can't be marked best, so the board needs a new choice only after a verified
    // one.
    if (decided && verdict.verified) {
        Statement owner(*db, "SELECT player, level FROM runs WHERE id = ?1");
        owner.bind(1, run);
        owner.step();
        refreshBest(*db, owner.integer(0), owner.integer(1));
    }
    transaction.commit();
    return decided;
}

std::vector<int64_t> BoardStore::verifiedRuns(int64_t level)
{
    Lease db(*this);
    Statement rows(*db, "SELECT id FROM runs WHERE level = ?1 AND state = 'verified' ORDER BY id");
    rows.bind(1, level);
    std::vector<int64_t> runs;
    while (rows.step())
        runs.push_back(rows.integer(0));
    return runs;
}

// The level's row keeps its id and becomes the live board of the new physics, while a new retired
// row takes over the old version and the stale runs. Returns the retired board's id, or 0 when the
// level doesn't exist.
int64_t BoardStore::moveToPhysics(int64_t level, int64_t physics, const std::vector<int64_t>& stale, const std::string& build)
{
    Lease db(*this);
    WriteTransaction transaction(*db);
    Statement find(*db, std::string(LEVEL_SELECT) + "WHERE id = ?1");
    find.bind(1, level);
    if (!find.step())
        return 0;
    const LevelRecord old = levelRecord(find);
    // This update must come before the insert: addLevel's ON CONFLICT shows that checksum and
    // physics are unique together. For level 7 going from physics 3 to 4, row 7 first becomes 4,
    // which frees the pair with 3 for the retired row. For the same reason physics has to differ
    // from the old version.
    Statement bump(*db, "UPDATE levels SET physics = ?1, changes = changes + 1 WHERE id = ?2");
    bump.bind(1, physics).bind(2, level).run();
    Statement retire(*db, "INSERT INTO levels (checksum, name, course_order, physics, retired, model) "
                          "VALUES (?1, ?2, ?3, ?4, 1, ?5) RETURNING id");
    retire.bind(1, old.checksum).bind(2, old.name).bind(3, old.courseOrder).bind(4, old.physics).bind(5, old.model);
    retire.step();
    const int64_t retired = retire.integer(0);
    retire.run();
    for (const int64_t run : stale) {
        Statement move(*db, "UPDATE runs SET level = ?1 WHERE id = ?2 AND level = ?3");
        // The test on level means that an id in stale belonging to some other board is left alone.
        move.bind(1, retired).bind(2, run).bind(3, level).run();
    }
    // Runs after the stale ones have moved away, so build is noted only on the verified runs that
    // stay on the live board.
    Statement replayed(*db, "UPDATE runs SET verified_by = ?1 WHERE level = ?2 AND state = 'verified'");
    replayed.bind(1, build).bind(2, level).run();
    std::vector<int64_t> players;
    {
        // Covers both boards, because a player's runs may now be split between them. A moved run
        // still carries its old best mark, and the one left behind may be the player's new best,
        // so both boards are chosen again.
        Statement owners(*db, "SELECT DISTINCT player FROM runs WHERE level IN (?1, ?2) AND state = 'verified'");
        owners.bind(1, level).bind(2, retired);
        while (owners.step())
            players.push_back(owners.integer(0));
    }
    for (const int64_t player : players) {
        refreshBest(*db, player, level);
        refreshBest(*db, player, retired);
    }
    transaction.commit();
    return retired;
}

// Works inside the caller's transaction and doesn't commit. It chooses afresh from the stored runs
// instead of comparing with the old best, so the same call serves a new verdict, a hidden run and
// a moved one.
void BoardStore::refreshBest(Database& db, int64_t player, int64_t level)
{
    // The board's row first, then the player's, in every change of a best:
    // the counts' triggers take the board's. The player's row is the lock
    // on their bests: two verdicts of theirs decided at once on a shared
    // server would otherwise both mark one.
    Statement board(db, "UPDATE levels SET changes = changes + 1 WHERE id = ?1");
    board.bind(1, level).run();
    Statement lock(db, "UPDATE players SET banned = banned WHERE id = ?1");
    lock.bind(1, player).run();
    // Cleared before the new mark is set, so a player has at most one best on a level.
    Statement clear(db, "UPDATE runs SET best = 0 WHERE player = ?1 AND level = ?2 AND best = 1");
    clear.bind(1, player).bind(2, level).run();
    // Only a verified, visible run of a player who isn't banned qualifies, and BOARD_ORDER puts
    // the best first. If none qualifies the subquery gives null, no row matches, and the player
    // simply leaves the board.
    Statement mark(db, (std::string("UPDATE runs SET best = 1 WHERE id = (SELECT r.id FROM runs r JOIN players p ON "
                                    "p.id = r.player WHERE r.player = ?1 AND r.level = ?2 AND "
                                    "r.state = 'verified' AND r.hidden = 0 AND p.banned = 0 ORDER BY ") +
                        BOARD_ORDER + " LIMIT 1)")
                           .c_str());
    mark.bind(1, player).bind(2, level).run();
}

} // namespace velorun::board
