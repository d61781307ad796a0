#include "run/PlaySession.h"

#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "physics/Player.h"
#include "physics/RigidActor.h"
#include "text/TimerText.h"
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
        Simulation simulation(world, camera, nullptr, run.fixedTick() ? run.tickLength : 0.0f);
        simulation.addLevel(level);
        const std::size_t steps = run.stepCount();
        track.reserve(steps);
        for (std::size_t i = 0; i < steps && !simulation.finished(); ++i) {
            if (run.fixedTick())
                simulation.tick(run.ticks[i]);
            else
                simulation.step(run.frames[i]);
            track.push_back({simulation.simulatedTime(), simulation.position()});
        }
    }
    destroyWorld(world);
    if (owner)
        owner->becomeInstance();
    return track;
}

void showBetweenTicks(const World& world, float alpha)
{
    for (RigidActor* actor : world.engine->scene->getDynamicActors()) {
        if (auto* node = static_cast<PhysicsNode*>(actor->userData))
            node->showBetweenTicks(alpha);
    }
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
    simulation = std::make_unique<Simulation>(setup.world, *setup.camera, setup.otherKeys, setup.tickLength);
    recording = RunFile{};
    recording.levelChecksum = setup.levelChecksum.value_or(0);
    recording.tickLength = setup.tickLength > 0.0f ? setup.tickLength : TICK_LENGTH;
    clock = FrameClock(recording.tickLength);
    alpha = 0.0f;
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

FrameTicks PlaySession::frame(double seconds, TickInputs& inputs)
{
    const int due = clock.advance(seconds);
    int ran = 0;
    for (; ran < due; ++ran) {
        const std::optional<RunTick> input = inputs.next(clock.slot(ran, due));
        if (!input) {
            clock.settle();
            break;
        }
        tick(*input);
    }
    alpha = clock.alpha();
    showBetweenTicks(setup.world, alpha);
    return {ran, alpha};
}

double PlaySession::drawnTime() const
{
    if (simulation->finished())
        return simulation->finishTime();
    // Bodies are drawn between the last two ticks: a tick behind, plus alpha.
    const double behind = (1.0 - static_cast<double>(alpha)) * clock.tickLength();
    return std::max(0.0, simulation->simulatedTime() - behind);
}

void PlaySession::tick(const RunTick& input)
{
    simulation->tick(input);
    if (done)
        return;
    // A run a file cannot hold could never be kept or replayed; recording
    // on would only grow without bound.
    if (recording.ticks.size() >= RUN_FILE_MAX_FRAMES) {
        warnings.push_back("This run is longer than a run file holds; it will not be kept (Backspace starts a new one)");
        done = true;
        recording = RunFile{};
        track = {};
        return;
    }
    recording.ticks.push_back(input);
    track.push_back({simulation->simulatedTime(), simulation->position()});
    debugSeen = debugSeen || setup.world.player->debugMode;
    if (simulation->finished())
        finishRun();
}

void PlaySession::legacyFrame(const RunFrame& input)
{
    simulation->step(input);
    done = done || simulation->finished();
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
        difference = runMilliseconds(time) - runMilliseconds(*best);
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
