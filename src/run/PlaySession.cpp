#include "run/PlaySession.h"

#include "physics/Player.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

#include <algorithm>
#include <ctime>
#include <exception>

namespace velorun {

std::optional<glm::vec3> positionAt(const std::vector<TrackPoint>& track, double t)
{
    if (track.empty())
        return std::nullopt;
    const auto after = std::lower_bound(track.begin(), track.end(), t,
                                        [](const TrackPoint& point, double time) { return point.time < time; });
    if (after == track.end())
        return track.back().position;
    if (after == track.begin())
        return after->position;
    const TrackPoint& before = *(after - 1);
    const double span = after->time - before.time;
    const auto f = static_cast<float>(span > 0.0 ? (t - before.time) / span : 1.0);
    return glm::mix(before.position, after->position, f);
}

std::vector<TrackPoint> replayTrack(const RunFile& run, const LevelBodiesLoader& importBodies)
{
    Game* owner = Game::instance();
    std::vector<TrackPoint> track;
    FPCamera camera;
    World world = buildWorld(nullptr, camera, false, false);
    GameNode* level = nullptr;
    try {
        level = importBodies();
    } catch (const std::exception&) {
        level = nullptr;
    }
    if (level != nullptr) {
        Simulation simulation(world, camera);
        simulation.addLevel(level);
        const int64_t last = run.recorded.reachedGoal() ? run.recorded.finishFrame
                                                         : static_cast<int64_t>(run.frames.size()) - 1;
        track.reserve(static_cast<std::size_t>(last + 1));
        for (int64_t i = 0; i <= last; ++i) {
            simulation.step(run.frames[static_cast<std::size_t>(i)]);
            track.push_back({simulation.simulatedTime(), simulation.position()});
        }
    }
    destroyWorld(world);
    if (owner)
        owner->becomeInstance();
    return track;
}

PlaySession::PlaySession(SessionSetup setup_) : setup(std::move(setup_))
{
    if (setup.store && setup.levelChecksum) {
        std::string problem;
        kept = setup.store->best(*setup.levelChecksum, problem);
        if (kept)
            best = runTime(*kept);
        else if (!problem.empty())
            warnings.push_back("Personal best ignored: " + problem);
    }
    beginRun();
}

void PlaySession::beginRun()
{
    simulation = std::make_unique<Simulation>(setup.world, *setup.camera, setup.otherKeys);
    recording = RunFile{};
    recording.levelChecksum = setup.levelChecksum.value_or(0);
    track.clear();
    difference.reset();
    debugSeen = false;
    done = false;
}

void PlaySession::restart()
{
    // The step's hooks belong to the old engine: gone before it is.
    simulation.reset();
    ++restarts;
    setup.levelRoot = restartWorld(setup.world, *setup.camera, setup.levelRoot, setup.reloadLevel);
    beginRun();
}

void PlaySession::frame(const RunFrame& input)
{
    simulation->step(input);
    if (done)
        return;
    // A run a file cannot hold could never be kept or replayed; recording
    // on would only grow without bound.
    const char* unkeepable = nullptr;
    if (recording.frames.size() >= RUN_FILE_MAX_FRAMES)
        unkeepable = "This run is longer than a run file holds";
    else if (!(input.dt <= RUN_FILE_MAX_DT))
        unkeepable = "A frame of this run took longer than a run file allows (the game stalled)";
    if (unkeepable != nullptr) {
        warnings.push_back(std::string(unkeepable) + "; it will not be kept (Backspace starts a new one)");
        done = true;
        recording = RunFile{};
        track = {};
        return;
    }
    recording.frames.push_back(input);
    track.push_back({simulation->simulatedTime(), simulation->position()});
    debugSeen = debugSeen || setup.world.player->debugMode;
    if (simulation->finished())
        finishRun();
}

void PlaySession::setBest(const RunFile& run, std::vector<TrackPoint> path)
{
    best = runTime(run);
    ghost = std::move(path);
}

void PlaySession::finishRun()
{
    done = true;
    recording.recorded = simulation->outcome();
    const double time = simulation->finishTime();
    if (best)
        difference = time - *best;
    if (debugSeen)
        return; // a debug run is never a record

    if (setup.store && setup.levelChecksum) {
        std::string problem;
        if (!setup.store->keep(recording, std::time(nullptr), keptPath, problem))
            warnings.push_back("Run not kept: " + problem);
        bool improved = false;
        if (!setup.store->offerBest(recording, improved, problem))
            warnings.push_back("Personal best not kept: " + problem);
    }
    // The player did it, whether or not the disk took it: the ghost follows.
    // Without a store (a watched run) there are no bests at all.
    if (setup.store && (!best || time < *best)) {
        best = time;
        ghost = track;
    }
}

} // namespace velorun
