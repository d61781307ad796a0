#pragma once
// The game's shell over the leaderboard: the command-line actions (--board
// with --join, --board-leave, --replay board:ID) and, while playing, the
// joined board's worker fed with every kept run and its answers shown on
// the HUD. A player who never joined a board plays exactly as before.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

struct Options;
struct Settings;
struct RunFile;
struct SplitMark;
class BestReplay;
class BoardSync;
class ConditionalText;
class GameNode;
class GhostNode;
class PlaySession;
struct TrackPoint;

// --board URL --join NAME, or --board-leave: the exit code once done (one
// line on standard error and 1 when it failed); none when the command line
// asks for neither.
std::optional<int> runBoardCommand(const Options& options, const Settings& settings);

// --replay board:ID: the run downloaded from the joined board into the cache
// folder, and replay made its path. False after one line on standard error.
// Any other replay is left as it is.
bool fetchBoardReplay(std::string& replay, const Settings& settings);

class BoardLink {
public:
    // A joined board, when not watching: its worker starts (sending what
    // the outbox holds). Otherwise it does nothing at all.
    BoardLink(const Settings& settings, bool watching);
    ~BoardLink();

    // The world line under the finish difference, shown while finished is.
    void attachHud(GameNode& hudRoot, const bool* finished);
    // For the session: each run it keeps.
    std::function<void(const RunFile&)> keptRuns();
    // The frame's: the world line as the worker last left it, and the
    // record's ghost at the session's run time (toggled: shown or not).
    // The record of the course being played is fetched when it is loaded,
    // and replayed headless before it is shown, as the best is.
    void frame(const PlaySession& session, bool toggled);
    // The split the HUD shows, against the record's at that checkpoint when
    // the settings ask for it and the record's ghost is ready.
    std::optional<SplitMark> splitShown(std::optional<SplitMark> split) const;
    // The course list's: "WR <player> <time>" for a course, or "".
    std::function<std::string(uint64_t)> records() const;

private:
    void followRecord(const PlaySession& session);

    std::unique_ptr<BoardSync> sync;
    ConditionalText* worldLine = nullptr;
    bool splitsAgainstRecord = false;
    // The record's ghost: its course, its run (replaying, then its path).
    std::optional<uint64_t> recordLevel;
    bool recordAsked = false;
    std::string recordRun;
    std::unique_ptr<BestReplay> recordReplay;
    std::vector<TrackPoint> recordTrack;
    std::vector<double> recordSplits;
    GhostNode* recordGhost = nullptr;
    bool recordShown = true;
};

} // namespace velorun
