/*
 * Carries finished runs from the game's thread to the board and the results back, through fields
 * guarded by one mutex. Callers set pending or recordAsked and notify; work takes both requests
 * and makes its network calls with the lock released, so readers wait only for short copies.
 * sendOutbox passes the current run on to follow, and setStatus drops a result whose run has since
 * been replaced. The destructor sets stopping and cancel before it joins the worker.
 */
#include "boardclient/BoardSync.h"

#include "framework/AtomicFile.h"
#include "framework/RegularFile.h"
#include "run/LevelChecksum.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

namespace velorun {
namespace {

// How long a run is followed before the HUD stops waiting for its verdict.
constexpr double FOLLOW_SECONDS = 120.0;

bool sameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because equal reads as many bytes from b as a has. The bytes
    // are taken as unsigned since tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

std::string worldText(const WorldStatus& status)
{
    switch (status.kind) {
    case WorldStatus::Kind::none:
        return {};
    case WorldStatus::Kind::checking:
        return "World: checking...";
    case WorldStatus::Kind::ranked:
        return "World #" + std::to_string(status.rank) + " of " + std::to_string(status.total);
    case WorldStatus::Kind::rejected:
        return "World: rejected (" + status.reason + ")";
    case WorldStatus::Kind::offline:
        return "World: offline, will send later";
    case WorldStatus::Kind::notOnBoard:
        return "World: this course is not on the board; its runs are not sent";
    }
    return {};
}

namespace {

// Puts the shared flag into the settings inside the constructor's initialiser list, so the client
// has it from its first request.
HttpSettings cancelledBy(HttpSettings settings, std::shared_ptr<std::atomic<bool>> cancel)
{
    settings.cancel = std::move(cancel);
    return settings;
}

} // namespace

// cancel is declared before client and therefore exists when the client is built from it.
BoardSync::BoardSync(const std::string& base, const std::string& token, HttpSettings settings, std::string name,
                     Outbox outbox, std::string cache, double pollSeconds)
    : client(base, token, cancelledBy(std::move(settings), cancel)), name(std::move(name)), outbox(std::move(outbox)),
      cache(std::move(cache)), pollSeconds(pollSeconds)
{
    // Started in the body, once every other member is built, because work uses them at once.
    worker = std::thread([this] { work(); });
}

BoardSync::~BoardSync()
{
    {
        std::lock_guard<std::mutex> held(lock);
        // Set under the lock, so the worker cannot test it, miss the notify and then sleep on.
        stopping = true;
    }
    // stopping ends the waits, while this ends a request in flight; join would otherwise last
    // until that request's own timeout.
    cancel->store(true);
    wake.notify_all();
    worker.join();
}

bool BoardSync::runKept(const std::vector<uint8_t>& file, uint64_t levelChecksum, std::string& problem)
{
    const std::string checksum = checksumText(levelChecksum);
    {
        std::lock_guard<std::mutex> held(lock);
        // Until a list has come it is unknown which courses the board has, so the run is kept and
        // the board decides.
        if (levels && !levels->contains(checksum)) {
            // With current empty, setStatus can no longer show the verdict of an earlier run over
            // this one.
            current.clear();
            shown = {};
            // insert reports true the first time alone, so a second run of the same course shows
            // nothing.
            if (saidNotOnBoard.insert(checksum).second)
                shown.kind = WorldStatus::Kind::notOnBoard;
            return true;
        }
    }
    // Done without the lock, so the worker is not held up by the disk.
    const std::string path = outbox.put(file, problem);
    {
        std::lock_guard<std::mutex> held(lock);
        current = path;
        shown = {};
        shown.kind = path.empty() ? WorldStatus::Kind::none : WorldStatus::Kind::checking;
        pending = true;
    }
    wake.notify_all();
    return !path.empty();
}

WorldStatus BoardSync::status() const
{
    std::lock_guard<std::mutex> held(lock);
    return shown;
}

std::optional<BoardLevel> BoardSync::level(uint64_t checksum) const
{
    std::lock_guard<std::mutex> held(lock);
    if (!levels)
        return std::nullopt;
    const auto found = levels->find(checksumText(checksum));
    return found == levels->end() ? std::nullopt : std::optional<BoardLevel>(found->second);
}

// Holds one request: a second course asked for before the worker takes the first replaces it.
void BoardSync::requestRecord(uint64_t checksum)
{
    {
        std::lock_guard<std::mutex> held(lock);
        recordAsked = checksumText(checksum);
    }
    wake.notify_all();
}

// Gives a copy, file bytes included, because the worker may replace the entry as soon as the lock
// is free.
std::optional<RecordRun> BoardSync::record(uint64_t checksum) const
{
    std::lock_guard<std::mutex> held(lock);
    const auto found = records.find(checksumText(checksum));
    return found == records.end() ? std::nullopt : std::optional<RecordRun>(found->second);
}

void BoardSync::fetchRecord(const std::string& checksum)
{
    std::optional<BoardLevel::Record> wanted;
    {
        std::lock_guard<std::mutex> held(lock);
        if (!levels)
            return;
        const auto level = levels->find(checksum);
        if (level == levels->end() || !level->second.record)
            return;
        const auto known = records.find(checksum);
        // Compared by run id, so a course whose record has changed hands is fetched again while an
        // unchanged one costs nothing.
        if (known != records.end() && known->second.id == level->second.record->run)
            return;
        // Copied out so that the lock is not held during the download, which would stall status()
        // on the frame.
        wanted = level->second.record;
    }
    RecordRun run{wanted->run, wanted->player, wanted->time, {}};
    const std::string cached
        = cache.empty() ? std::string() : (std::filesystem::path(cache) / (wanted->run + ".vrun")).string();
    // Kept only once its bytes matched the board's SHA-256, and written
    // whole: the file at this id is that run.
    if (const FileRead file = readRegularFile(cached, BOARD_MAX_RUN_BYTES);
        !cached.empty() && file.status == FileReadStatus::read) {
        run.file.assign(file.bytes.begin(), file.bytes.end());
    } else {
        BoardProblem problem;
        const std::optional<std::string> fetched = client.runFile(wanted->run, problem);
        if (!fetched)
            return;
        run.file.assign(fetched->begin(), fetched->end());
        if (!cached.empty()) {
            std::error_code code;
            std::filesystem::create_directories(cache, code);
            std::string ignored; // a cache that cannot be written costs a download next time
            writeFileAtomically(cached, run.file, ignored);
        }
    }
    std::lock_guard<std::mutex> held(lock);
    records[checksum] = std::move(run);
}

void BoardSync::setStatus(const WorldStatus& status, const std::string& forFile)
{
    std::lock_guard<std::mutex> held(lock);
    // The empty check matters after a run that was not sent: current is then empty too, and the
    // two would match.
    if (!forFile.empty() && forFile == current)
        shown = status;
}

// The predicate looks at stopping alone, so a new run or record request does not cut the sleep
// short.
bool BoardSync::sleepFor(double seconds)
{
    std::unique_lock<std::mutex> held(lock);
    wake.wait_for(held, std::chrono::duration<double>(seconds), [this] { return stopping; });
    return !stopping;
}

void BoardSync::work()
{
    fetchLevels();
    for (;;) {
        std::optional<std::string> asked;
        bool send = false;
        {
            std::unique_lock<std::mutex> held(lock);
            wake.wait(held, [this] { return stopping || pending || recordAsked; });
            if (stopping)
                return;
            // Both requests are taken and cleared under one lock. One made while the worker is
            // busy sets its field again, and the next wait returns at once.
            asked = std::exchange(recordAsked, std::nullopt);
            send = std::exchange(pending, false);
        }
        // A board down at the start is asked again for its courses.
        if (!haveLevels())
            fetchLevels();
        if (asked)
            fetchRecord(*asked);
        if (send)
            sendOutbox();
    }
}

bool BoardSync::haveLevels() const
{
    std::lock_guard<std::mutex> held(lock);
    return levels.has_value();
}

void BoardSync::fetchLevels()
{
    BoardProblem problem;
    std::optional<std::vector<BoardLevel>> list = client.levels(problem);
    // An older list, if there is one, stays in use.
    if (!list)
        return; // sent anyway: a course the board lacks is refused and set aside
    std::map<std::string, BoardLevel> byChecksum;
    // The pair builds its key before its value, so checksum is copied before level is moved from.
    // For a checksum listed twice the first entry stays.
    for (BoardLevel& level : *list)
        byChecksum.emplace(level.checksum, std::move(level));
    std::lock_guard<std::mutex> held(lock);
    levels = std::move(byChecksum);
}

void BoardSync::sendOutbox()
{
    // This is the list as it stands now; a run kept during the loop sets pending and goes out in
    // the next pass.
    for (const std::string& path : outbox.waiting()) {
        {
            std::lock_guard<std::mutex> held(lock);
            if (stopping)
                return;
        }
        const FileRead file = readRegularFile(path, BOARD_MAX_RUN_BYTES);
        if (file.status != FileReadStatus::read)
            continue; // another game sent it meanwhile
        // The checksum sits at bytes 16 to 23 of a run file, little-endian.
        std::string checksum;
        if (file.bytes.size() >= 24) {
            uint64_t value = 0;
            // Runs from byte 23 down to 16, so the highest byte is shifted in first. Bytes 01 02
            // followed by six zeros give 2 * 256 + 1 = 513.
            for (int i = 7; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(file.bytes[16 + i]);
            checksum = checksumText(value);
        }
        BoardProblem problem;
        const std::optional<BoardSubmitted> sent = client.submit(file.bytes, problem);
        // Nothing is removed here, and pending is already cleared: the runs wait until the next
        // kept run or the next start.
        if (!sent && problem.transient) {
            // The board is down or busy: every run waits, the last finished
            // one among them.
            std::lock_guard<std::mutex> held(lock);
            if (shown.kind == WorldStatus::Kind::checking)
                shown.kind = WorldStatus::Kind::offline;
            return;
        }
        if (!sent) {
            // Any other refusal would be repeated for the same bytes, so the run leaves the queue
            // and the loop goes on with the next.
            outbox.setAside(path, problem.text);
            WorldStatus refused;
            refused.kind = WorldStatus::Kind::rejected;
            refused.reason = problem.text;
            setStatus(refused, path);
            continue;
        }
        // Only after the board took the run; had the game ended before this, the file would still
        // be waiting at the next start.
        outbox.remove(path);
        bool followed = false;
        {
            std::lock_guard<std::mutex> held(lock);
            // Older runs left from before are sent but not followed, as the HUD shows the last one
            // alone.
            followed = path == current;
        }
        if (followed)
            follow(sent->id, checksum);
    }
}

void BoardSync::follow(const std::string& id, const std::string& checksum)
{
    const std::string path = [this] {
        std::lock_guard<std::mutex> held(lock);
        return current;
    }();
    const auto give = [&](const WorldStatus& status) { setStatus(status, path); };
    BoardProblem problem;
    std::optional<BoardRun> run;
    // Counts the sleeps, not the time requests take: at 0.25 seconds that is 480 looks.
    // pollSeconds must be above zero for the loop to reach its end.
    for (double waited = 0.0; waited < FOLLOW_SECONDS; waited += pollSeconds) {
        run = client.run(id, problem);
        // A failed look counts like a pending one and is tried again.
        if (run && run->state != "pending")
            break;
        if (!sleepFor(pollSeconds))
            return;
        {
            std::lock_guard<std::mutex> held(lock);
            // The same run kept twice has the same path, so pending is asked as well.
            if (current != path || pending)
                return; // a newer finish is the one to follow
        }
    }
    // With no verdict the shown status stays as it was.
    if (!run || run->state == "pending")
        return;
    WorldStatus status;
    if (run->state == "rejected") {
        status.kind = WorldStatus::Kind::rejected;
        status.reason = run->reason;
        give(status);
        return;
    }
    const std::optional<BoardAround> around = client.around(checksum, name, problem);
    if (!around)
        return;
    for (const BoardStanding& standing : around->runs) {
        if (!sameName(standing.player, name))
            continue;
        status.kind = WorldStatus::Kind::ranked;
        status.rank = standing.rank;
        status.total = around->total;
        // False when the board lists another run for this player, meaning an earlier one was
        // better. Rank 1 held by that earlier run is thus no new record.
        status.newBest = standing.run == id;
        status.record = status.newBest && standing.rank == 1;
    }
    if (status.kind == WorldStatus::Kind::ranked)
        give(status);
    // A new record changes the course list's holder.
    if (status.record)
        fetchLevels();
}

} // namespace velorun
