/*
 * Steps a recorded run's inputs through a simulation of its own and compares the outcome with the
 * one stored in the file. The constructor builds the world and loads the level; each advance call
 * resumes at the saved index, gathers track points until the finish and settles the state, which
 * no longer changes once it leaves playing. positionAt reads such a track back by time.
 */
#include "run/BestReplay.h"

#include "run/Simulation.h"
#include "scene/FPCamera.h"

#include <algorithm>
#include <exception>

namespace velorun {

namespace {

// The rules hear of the goal a few ticks after the touch the file states;
// a replay this far past it without a finish cannot end as recorded.
constexpr int64_t FINISH_HEARD_WITHIN = 120; // ticks or frames

} // namespace

std::optional<glm::vec3> positionAt(const std::vector<TrackPoint>& track, double t)
{
    if (track.empty())
        return std::nullopt;
    // Finds the first point at or after t by binary search, so the track must be in ascending time
    // order.
    const auto after = std::lower_bound(track.begin(), track.end(), t,
                                        [](const TrackPoint& point, double time) { return point.time < time; });
    if (after == track.end())
        return track.back().position;
    if (after == track.begin())
        return after->position;
    const TrackPoint& before = *(after - 1);
    const double span = after->time - before.time;
    // Between points at 2.0 and 2.5 s, t = 2.1 gives 0.1 / 0.5 = 0.2, a fifth of the way.
    const auto f = static_cast<float>(span > 0.0 ? (t - before.time) / span : 1.0);
    return glm::mix(before.position, after->position, f);
}

BestReplay::BestReplay(RunFile run, const LevelBodiesLoader& importBodies)
    : played(std::move(run)), camera(std::make_unique<FPCamera>())
{
    world = buildWorld(nullptr, *camera, false, false);
    GameNode* level = nullptr;
    try {
        level = importBodies(*world.engine);
    } catch (const std::exception&) {
        level = nullptr;
    }
    if (level == nullptr) {
        current = State::noLevel;
        return;
    }
    simulation = std::make_unique<Simulation>(world, nullptr, played.fixedTick() ? played.tickLength : 0.0f);
    simulation->addLevel(level);
    // The step count comes from the file, so the memory claimed up front is capped at 1048576
    // points; a longer track grows as it is played.
    path.reserve(std::min<std::size_t>(played.stepCount(), 1 << 20));
}

BestReplay::~BestReplay()
{
    // The step's hooks belong to the world's engine: gone before it is.
    simulation.reset();
    destroyWorld(world);
}

BestReplay::State BestReplay::advance(std::size_t steps)
{
    if (current != State::playing)
        return current;
    const RunOutcome& recorded = played.recorded;
    const std::size_t end = std::min(played.stepCount(), next + steps);
    for (; next < end; ++next) {
        // Taken before the step, so the tick that brings the finish still adds its point and is
        // the one checked against the recorded finish.
        const bool wasFinished = simulation->finished();
        if (played.fixedTick())
            simulation->tick(played.ticks[next]);
        else
            simulation->step(played.frames[next]);
        if (!wasFinished)
            path.push_back({simulation->simulatedTime(), simulation->position()});
        const int64_t done = simulation->tickCount();
        // With a recorded finish at tick 1000, a replay still unfinished after tick 1120 is given
        // up at 1121.
        const bool lateFinish = recorded.reachedGoal() && !simulation->finished() &&
                                done > recorded.finishTick + FINISH_HEARD_WITHIN;
        const bool otherFinish = simulation->finished() && !wasFinished &&
                                 (simulation->outcome().finishTick != recorded.finishTick ||
                                  simulation->outcome().finishFraction != recorded.finishFraction);
        if (lateFinish || otherFinish) {
            current = State::notAsRecorded;
            return current;
        }
    }
    if (next == played.stepCount())
        current = simulation->outcome() == recorded ? State::asRecorded : State::notAsRecorded;
    return current;
}

const std::vector<double>& BestReplay::splits() const
{
    static const std::vector<double> none;
    return simulation ? simulation->splits() : none;
}

std::vector<TrackPoint> replayTrack(const RunFile& run, const LevelBodiesLoader& importBodies)
{
    BestReplay replay(run, importBodies);
    if (replay.advance(run.stepCount()) == BestReplay::State::noLevel)
        return {};
    // The replay is local, so its path can be moved out; one that parted from the record still
    // yields the points gathered until then.
    return std::move(replay.track());
}

} // namespace velorun
