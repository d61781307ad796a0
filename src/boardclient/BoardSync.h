#pragma once
// The game's side of the board, beside the frame: a worker thread sends the
// outbox, follows the last finished run to its verdict and rank, and keeps
// the board's list of courses (their records). The frame only hands it kept
// runs and reads what it found; it never waits on the network.
#include "boardclient/BoardApi.h"
#include "boardclient/Outbox.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velorun {

// Where the last finished run stands on the board, as the HUD says it.
struct WorldStatus {
    enum class Kind { none, checking, ranked, rejected, offline, notOnBoard };
    Kind kind = Kind::none;
    long long rank = 0;
    long long total = 0;
    bool newBest = false; // the run is now the player's best on the board
    bool record = false;  // and the board's best of all
    std::string reason;   // rejected
};

// "World: checking...", "World #12 of 340", "World: rejected (<reason>)",
// "World: offline, will send later"; empty for none.
std::string worldText(const WorldStatus& status);

// A course's record run, fetched from the board (or the cache it was kept
// in once its SHA-256 matched the board's).
struct RecordRun {
    std::string id;
    std::string player;
    std::string time;
    std::vector<uint8_t> file;
};

class BoardSync {
public:
    // Starts the worker: it fetches the courses and sends what the outbox
    // holds. pollSeconds: between two looks at a pending run.
    // cache: where fetched record runs are kept (none when empty).
    BoardSync(const std::string& base, const std::string& token, HttpSettings settings, std::string name,
              Outbox outbox, std::string cache = {}, double pollSeconds = 0.25);
    ~BoardSync();
    BoardSync(const BoardSync&) = delete;
    BoardSync& operator=(const BoardSync&) = delete;

    // A run the game kept: into the outbox (on the caller's thread, so it is
    // on disk before anything is sent), then sent and followed. A run of a
    // course the board does not list is not sent (said once per course).
    // False, with the problem, when the outbox did not take it.
    bool runKept(const std::vector<uint8_t>& file, uint64_t levelChecksum, std::string& problem);

    WorldStatus status() const;
    // The board's live course of that checksum, once the list came.
    std::optional<BoardLevel> level(uint64_t checksum) const;
    // Asks for the record run of a course; record() gives it once fetched
    // (none while it is not, or the course has no record).
    void requestRecord(uint64_t checksum);
    std::optional<RecordRun> record(uint64_t checksum) const;


private:
    void work();
    void fetchLevels();
    bool haveLevels() const;
    // Sends the outbox's runs in turn; stops at the first the board could
    // not be reached for.
    void sendOutbox();
    void follow(const std::string& id, const std::string& checksum);
    void setStatus(const WorldStatus& status, const std::string& forFile);
    void fetchRecord(const std::string& checksum);
    bool sleepFor(double seconds); // false once stopping

    // Set at the end: a request in flight gives up, so closing the game
    // never waits on the network (what was not sent stays in the outbox).
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    BoardClient client;
    std::string name;
    Outbox outbox;
    std::string cache;
    double pollSeconds;

    mutable std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    bool pending = true; // the outbox is to be sent (at the start, and after each kept run)
    std::optional<std::map<std::string, BoardLevel>> levels;
    std::set<std::string> saidNotOnBoard;
    std::optional<std::string> recordAsked; // a course's checksum, until the worker takes it
    std::map<std::string, RecordRun> records;
    std::string current; // the outbox file of the last finished run
    WorldStatus shown;
    std::thread worker;
};

} // namespace velorun
