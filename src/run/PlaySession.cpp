#include "run/PlaySession.h"

#include "run/LevelChecksum.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "physics/Player.h"
#include "physics/RigidActor.h"
#include "run/RunTime.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace velorun {

namespace {

// How long a split stays on the HUD, in run time.
constexpr double SPLIT_SHOWN_SECONDS = 3.0;

} // namespace

void showBetweenTicks(const World& world, float alpha)
{
    for (RigidActor* actor : world.engine->scene->getDynamicActors()) {
        if (auto* node = static_cast<PhysicsNode*>(actor->userData))
            node->showBetweenTicks(alpha);
    }
}

PlaySession::PlaySession(SessionSetup setup_) : setup(std::move(setup_))
{
    if (!setup.reloadLevel && setup.source)
        setup.reloadLevel = bodiesOf(*setup.source);
    if (setup.store && setup.levelChecksum) {
        std::string problem;
        takeBest(setup.store->best(*setup.levelChecksum, problem));
        if (!problem.empty())
            warnings.push_back("Personal best ignored: " + problem);
    }
    rememberLevel();
    beginRun();
}

void PlaySession::rememberLevel()
{
    if (!setup.store || !setup.levelChecksum || !setup.source)
        return;
    std::string problem;
    const bool remembered = setup.store->rememberLevel(*setup.levelChecksum, setup.source->path, problem);
    if (!problem.empty())
        warnings.push_back((remembered ? "Levels index made anew: " : "Level not remembered for watching its runs: ") +
                           problem);
}

// Only with a store and a checksum: runs are kept then, and bests with them.
void PlaySession::takeBest(const std::optional<RunFile>& onDisk)
{
    best.take(onDisk, setup.reloadLevel, *setup.store, *setup.levelChecksum);
}

void PlaySession::beginRun()
{
    simulation = std::make_unique<Simulation>(setup.world, setup.otherKeys, setup.tickLength);
    if (setup.levelRoot)
        simulation->watchCheckpoints(*setup.levelRoot);
    recording = RunFile{};
    recording.levelChecksum = setup.levelChecksum.value_or(0);
    recording.tickLength = setup.tickLength > 0.0f ? setup.tickLength : TICK_LENGTH;
    clock = FrameClock(recording.tickLength);
    alpha = 0.0f;
    track.clear();
    difference.reset();
    heard = {};
    lastSplit.reset();
    lastDeath.reset();
    facing.reset();
    restored.reset();
    done = false;
}

std::unique_ptr<PreparedLevel> PlaySession::prepare(const LevelSource& next, std::optional<uint64_t>& checksum)
{
    try {
        auto level = std::make_unique<PreparedLevel>(next, *setup.world.engine);
        checksum = level->checksum();
        if (!checksum)
            warnings.push_back("Runs will not be kept: " + next.path + ": " + level->checksumProblem());
        noteTextureProblems(level->textureProblems());
        return level;
    } catch (const LevelRefused& error) {
        refused = "Level not loaded: " + std::string(error.what());
        warnings.push_back(refused);
        return nullptr;
    }
}

void PlaySession::noteTextureProblems(const std::vector<std::string>& problems)
{
    if (problems.empty())
        return;
    warnings.insert(warnings.end(), problems.begin(), problems.end());
    refused = problems.front();
    if (problems.size() > 1)
        refused += " (and " + std::to_string(problems.size() - 1) + " more)";
}

void PlaySession::install(PreparedLevel& level, std::optional<uint64_t> checksum)
{
    // The step's hooks belong to the old engine: gone before it is.
    simulation.reset();
    setup.levelRoot = replaceLevel(setup.world, *setup.camera, setup.levelRoot, level);
    setup.source = level.source();
    setup.reloadLevel = level.bodies();
    setup.levelChecksum = checksum;
    if (checksum && setup.store) {
        std::string problem;
        takeBest(setup.store->best(*checksum, problem));
        if (!problem.empty())
            warnings.push_back("Personal best ignored: " + problem);
    } else {
        best.forget();
    }
    best.forgetRefused();
    rememberLevel();
    beginRun();
}

bool PlaySession::switchLevel(const LevelSource& next)
{
    std::optional<uint64_t> checksum;
    const std::unique_ptr<PreparedLevel> level = prepare(next, checksum);
    if (!level)
        return false;
    install(*level, checksum);
    return true;
}

bool PlaySession::reload()
{
    if (!setup.source)
        return false;
    std::optional<uint64_t> checksum;
    const std::unique_ptr<PreparedLevel> level = prepare(*setup.source, checksum);
    if (!level)
        return false;
    const glm::vec3 position = simulation->position();
    const glm::vec3 velocity = simulation->velocity();
    install(*level, checksum);
    simulation->placeBody(position, velocity);
    // Nothing of this run can be kept: it did not start where runs start.
    done = true;
    recording = RunFile{};
    track.clear();
    return true;
}

bool PlaySession::restart()
{
    if (setup.source) {
        std::string problem;
        const std::optional<uint64_t> now = velorun::levelChecksum(setup.source->path, problem);
        if (now != setup.levelChecksum) {
            // Edited since it was loaded: played as it is now, under the
            // checksum it has now.
            std::optional<uint64_t> checksum;
            const std::unique_ptr<PreparedLevel> level = prepare(*setup.source, checksum);
            if (!level)
                return false;
            install(*level, checksum);
            return true;
        }
    }
    // Practice's saved state outlives the run, not the level.
    std::optional<PracticeState> saved = simulation->practiceSaved();
    // The step's hooks belong to the old engine: gone before it is.
    simulation.reset();
    setup.levelRoot = restartWorld(setup.world, *setup.camera, setup.levelRoot, setup.reloadLevel);
    // Another game may have kept a faster best meanwhile.
    if (setup.store && setup.levelChecksum) {
        std::string ignored; // reported once, at start-up
        takeBest(setup.store->best(*setup.levelChecksum, ignored));
    }
    beginRun();
    simulation->keepPracticeSaved(std::move(saved));
    return true;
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
    best.continueChecking();
    return {ran, alpha};
}

TickEvents PlaySession::takeEvents()
{
    return std::exchange(heard, TickEvents{});
}

void PlaySession::noteTick()
{
    const TickEvents events = simulation->events();
    heard.add(events);
    if (events.died)
        lastDeath = simulation->simulatedTime();
    if (const std::optional<float> turned = simulation->respawnFacing())
        facing = turned;
    if (const std::optional<ViewAngles> back = simulation->restoredView())
        restored = back;
    const std::vector<double>& splits = simulation->splits();
    if (splits.empty() || (lastSplit && static_cast<std::size_t>(lastSplit->number) == splits.size()))
        return;
    lastSplit = SplitMark{static_cast<int>(splits.size()), splits.back(), std::nullopt};
    splitSeen = simulation->simulatedTime();
    lastSplit->difference = best.splitAgainst(splits.size(), splits.back());
}

std::optional<SplitMark> PlaySession::splitShown() const
{
    if (!lastSplit || simulation->simulatedTime() - splitSeen >= SPLIT_SHOWN_SECONDS)
        return std::nullopt;
    return lastSplit;
}

std::string PlaySession::timerText() const
{
    return formatRunTime(simulation->clockTime());
}

std::optional<double> PlaySession::sinceDeath() const
{
    if (!lastDeath)
        return std::nullopt;
    return simulation->simulatedTime() - *lastDeath;
}

double PlaySession::drawnTime() const
{
    if (simulation->finished())
        return simulation->finishMoment();
    // Bodies are drawn between the last two ticks: a tick behind, plus alpha.
    const double behind = (1.0 - static_cast<double>(alpha)) * clock.tickLength();
    return std::max(0.0, simulation->simulatedTime() - behind);
}

void PlaySession::tick(const RunTick& input)
{
    simulation->tick(input);
    noteTick();
    if (done)
        return;
    // A run a file cannot hold could never be kept or replayed; recording
    // on would only grow without bound.
    if (recording.ticks.size() >= RUN_FILE_MAX_TICKS) {
        warnings.push_back("This run is longer than a run file holds; it will not be kept (Backspace starts a new one)");
        done = true;
        recording = RunFile{};
        track = {};
        return;
    }
    recording.ticks.push_back(input);
    track.push_back({simulation->simulatedTime(), simulation->position()});
    if (simulation->finished())
        finishRun();
}

void PlaySession::legacyFrame(const RunFrame& input)
{
    simulation->step(input);
    noteTick();
    done = done || simulation->finished();
}

void PlaySession::finishRun()
{
    done = true;
    recording.recorded = simulation->outcome();
    const double time = simulation->finishTime();
    if (simulation->helped() || !setup.store || !setup.levelChecksum) {
        difference = best.against(time);
        return; // a run with help is never a record; without a store there are no bests
    }

    std::string keepProblem;
    std::string bestProblem;
    const bool kept = setup.store->keep(recording, std::time(nullptr), keptPath, keepProblem);
    BestOffer offer;
    const bool offered = setup.store->offerBest(recording, offer, bestProblem,
                                                [this](const RunFile& run) { return best.refuses(run); });
    if (!offer.setAside.empty())
        warnings.push_back("Personal best set aside: " + offer.setAsideReason + "; it is now " + offer.setAside);
    // A folder that takes no run takes no best either: one line says so.
    if (kept && onKept)
        onKept(recording);
    if (!kept)
        warnings.push_back("Run not kept: " + keepProblem);
    else if (!offered)
        warnings.push_back("Personal best not kept: " + bestProblem);
    // Measured against the best on disk when the run was offered, which may
    // be another game's.
    if (offered)
        takeBest(offer.previous);
    difference = best.against(time);
    // The player did it, whether or not the disk took it: the ghost follows.
    if (offered ? offer.improved : (!best.time() || time < *best.time()))
        best.set(recording, time, track, simulation->splits());
}

} // namespace velorun
