#pragma once
// The runs of one session on one level, and the per-frame code that the game
// and velorun-sim both run: a drawn frame becomes the whole ticks its time
// allows (FrameClock), each stepped through Simulation with the inputs a
// TickInputs gives it, and the moving bodies are then drawn between the last
// two ticks. The session keeps what makes runs count: it records every run's
// ticks from program start or a restart until the goal, keeps a finished run
// at once (unless it had help: debug mode or practice at any moment of it),
// and the body's path, which becomes the ghost when the run is a new best
// (PersonalBest: the best shown, and the run against it).
#include "world/World.h"
#include "run/BestReplay.h"
#include "run/PersonalBest.h"
#include "run/Restart.h"
#include "run/RunFile.h"
#include "run/RunStore.h"
#include "run/Simulation.h"
#include "run/RunTime.h"
#include "run/Tick.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorun {

class FPCamera;
class GameNode;
class KeyState;

// Draws the world's moving bodies (the player among them) between the poses
// of the last two ticks.
void showBetweenTicks(const World& world, float alpha);

struct SessionSetup {
    World world;
    FPCamera* camera = nullptr;
    GameNode* levelRoot = nullptr;    // already in the world
    LevelBodiesLoader reloadLevel;    // for restarts
    std::optional<uint64_t> levelChecksum; // none: runs are not kept
    const KeyState* otherKeys = nullptr;
    const RunStore* store = nullptr;  // none: runs are not kept, and there is no best
    // 0: the variable frames of a version 1 run being watched (legacyFrame).
    float tickLength = TICK_LENGTH;
    // The level's file, when the session may load it again: F5, a restart
    // once the file changed on disk, another level. Runs are then kept
    // under the checksum of the file as loaded.
    std::optional<LevelSource> source = std::nullopt;
};

struct FrameTicks {
    int ticks = 0;      // ticks run in the frame
    float alpha = 0.0f; // how far the frame reaches into the next tick
};

class PlaySession {
public:
    explicit PlaySession(SessionSetup setup);
    // The best's warnings go to this session's own.
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // The world back at its start, a new run begun (RestartError when the
    // level cannot be loaded again: the world then has no level). A level
    // file that changed on disk since it was loaded is loaded anew, under
    // its new checksum; if it no longer loads, a warning says so and the
    // run goes on in the level as it was (false: no new run began).
    bool restart();
    // F5: the level as its file is now, with the player's body where it was
    // and moving as it was. The run in progress crossed two versions of the
    // level, so it is dropped: nothing is kept until the next restart.
    // False, with a warning, when the file does not load: the level stays.
    bool reload();
    // Another level, started as a restart starts; false, with a warning,
    // when it does not load (the level being played stays).
    bool switchLevel(const LevelSource& next);
    // One drawn frame of this many seconds: its ticks, then the bodies
    // drawn between the last two.
    FrameTicks frame(double seconds, TickInputs& inputs);
    // One tick of play.
    void tick(const RunTick& input);
    // One recorded frame of a version 1 run being watched.
    void legacyFrame(const RunFrame& input);
    // The run's time the world is drawn at: between the last two ticks, as
    // the bodies are (the ghost keeps step with them).
    double drawnTime() const;

    const Simulation& run() const { return *simulation; }
    const World& world() const { return setup.world; }
    GameNode* levelRoot() const { return setup.levelRoot; }
    // The level file being played, when the session was given it.
    const std::optional<LevelSource>& levelSource() const { return setup.source; }
    std::optional<uint64_t> levelChecksum() const { return setup.levelChecksum; }
    // The level's bodies as the session builds them, for another run to be
    // replayed in a world of its own (another ghost).
    const LevelBodiesLoader& bodiesLoader() const { return setup.reloadLevel; }

    // The best time before the current run finished, if any: the kept
    // best's once its replay has ended as recorded.
    std::optional<double> bestTime() const { return best.time(); }
    // After a finish: this run against the best before it, in the shown
    // milliseconds of both.
    std::optional<int64_t> finishDifference() const { return difference; }
    // The run so far (all of it once finished), as a run file holds it.
    const RunFile& recordedRun() const { return recording; }
    // The best run's path (the ghost), when there is one.
    const std::vector<TrackPoint>& bestTrack() const { return best.track(); }
    // Whether a kept best is still being replayed before it is shown.
    bool checkingBest() const { return best.checking(); }
    // What the run's ticks did since the last call (the frame's sounds).
    TickEvents takeEvents();
    // The last checkpoint reached, while SPLIT_SHOWN_SECONDS of run time
    // have not passed since: its number, split, and the split against the
    // best's at the same checkpoint as the best stood when it was reached
    // (none without a best, or when the best never reached it).
    std::optional<SplitMark> splitShown() const;
    // The HUD timer: the run's clock ("00:00.000" until the first move),
    // frozen at the finish time.
    std::string timerText() const;
    // Whether the HUD shows how to start (the hint): the clock has not
    // started yet.
    bool showsStartHint() const { return !simulation->clockStarted(); }
    // Run time since the last death; none before the first.
    std::optional<double> sinceDeath() const;
    // The view the last death turned to (a checkpoint's facing along the
    // route), once: the caller's mouse look takes it over, so that the
    // ticks after it record it.
    std::optional<float> takeRespawnFacing() { return std::exchange(facing, std::nullopt); }
    // The view practice went back to, once, for the caller's mouse look
    // likewise.
    std::optional<ViewAngles> takeRestoredView() { return std::exchange(restored, std::nullopt); }

    // Told of each finished run once it is kept (the leaderboard's outbox).
    std::function<void(const RunFile&)> onKept;
    // Where the last finished run was kept; warnings (one line each) that
    // the caller reports, then clears.
    std::string keptPath;
    std::vector<std::string> warnings;
    // Why the last level asked for (reload, switch, a restart after an
    // edit) was not loaded, or the first texture it is drawn without, for
    // the player to see; the caller clears it.
    std::string refused;
    // The lines of a level load's textures drawn without: to warnings, the
    // first (with how many more) to refused.
    void noteTextureProblems(const std::vector<std::string>& problems);

private:
    void beginRun();
    void finishRun();
    // The level's file under its checksum in the store's index, so that
    // its runs can be watched without naming it.
    void rememberLevel();
    // The prepared level in the world under its file's checksum, the best
    // of that checksum taken, a new run begun.
    void install(PreparedLevel& level, std::optional<uint64_t> checksum);
    // Prepares next (null, with a warning, when it does not load); its
    // checksum as its file is now.
    std::unique_ptr<PreparedLevel> prepare(const LevelSource& next, std::optional<uint64_t>& checksum);
    // The kept best as it is on disk now becomes the one shown, once it
    // replays as recorded (checked in steps from here on).
    void takeBest(const std::optional<RunFile>& onDisk);
    // After each tick or frame: what it did that the HUD and the view show.
    void noteTick();

    SessionSetup setup;
    std::unique_ptr<Simulation> simulation;
    RunFile recording;
    std::vector<TrackPoint> track;
    PersonalBest best{warnings};
    std::optional<int64_t> difference;
    TickEvents heard; // since the last takeEvents
    std::optional<SplitMark> lastSplit; // of this run
    double splitSeen = 0.0;             // simulated time when lastSplit was reached
    std::optional<double> lastDeath;    // run time
    std::optional<float> facing;        // since the last takeRespawnFacing
    std::optional<ViewAngles> restored; // since the last takeRestoredView
    FrameClock clock;
    float alpha = 0.0f;
    bool done = false;
};

} // namespace velorun
