#include "MovementFigures.h"

#include "run/PlaySession.h"
#include "run/Tick.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velorun::test {

Floor::Floor(glm::vec3 start, glm::vec3 velocity)
{
    world.addStaticMesh(makeGrid(-200.0f, -20.0f, 400, 40, GROUND_Y), PLAIN);
    world.placePlayer(start, velocity);
}

World Floor::asWorld()
{
    return world.built;
}

namespace {

// The game's own per-frame code: frames of 1/fps s, the script's presses
// reaching the next tick, the view turned across the frame's ticks.
class ScriptTicks final : public TickInputs {
public:
    ScriptTicks(const Script& script_, double& frameStart_, double& frameLength_, std::function<void()> afterTick_)
        : script(script_), frameStart(frameStart_), frameLength(frameLength_), afterTick(std::move(afterTick_))
    {
    }
    std::optional<RunTick> next(const TickSlot& slot) override
    {
        // The session asks for a tick once the one before has run, so this call shows the watch
        // that earlier tick's result.
        afterTick();
        // A frame of 0.05 s starting at 1.0 with fraction 0.5 samples the yaw at 1.025 s.
        const double t = frameStart + frameLength * slot.frameFraction;
        RunTick tick{script.yaw(t), 3.14159265f, 0};
        if (script.holdD(frameStart + frameLength))
            tick.keys |= RUN_KEY_D;
        if (pressPending)
            tick.keys |= RUN_KEY_SPACE_PRESSED;
        // Only the first tick of a frame carries the press. A frame that runs no tick never gets
        // here, so its press stays pending.
        pressPending = false;
        return tick;
    }
    bool pressPending = false;

private:
    // References, since runTicks moves the frame on after building this object.
    const Script& script;
    double& frameStart;
    double& frameLength;
    std::function<void()> afterTick;
};

} // namespace

void runVariable(const Script& script, Floor& floor, double fps, const Watch& watch)
{
    Simulation simulation(floor.asWorld(), nullptr, 0.0f);
    const double dt = 1.0 / fps;
    for (double t = 0.0; t < script.length; t += dt) {
        RunFrame frame{static_cast<float>(dt), script.yaw(t), 3.14159265f, 0};
        if (script.holdD(t))
            frame.keys |= RUN_KEY_D;
        if (script.pressBetween(t, t + dt))
            frame.keys |= RUN_KEY_SPACE_PRESSED;
        simulation.step(frame);
        watch(simulation, t + dt);
    }
}

void runTicks(const Script& script, Floor& floor, double fps, float tick, const Watch& watch)
{
    SessionSetup setup;
    setup.world = floor.asWorld();
    setup.camera = &floor.world.camera;
    setup.levelRoot = &floor.world.level;
    setup.tickLength = tick;
    PlaySession session(setup);
    double frameStart = 0.0;
    double frameLength = 1.0 / fps;
    int64_t seen = 0;
    // Every tick is watched, whatever frame it ran in.
    const auto watchTick = [&] {
        if (session.run().tickCount() != seen) {
            seen = session.run().tickCount();
            watch(session.run(), session.run().simulatedTime());
        }
    };
    ScriptTicks inputs(script, frameStart, frameLength, watchTick);
    for (; frameStart < script.length; frameStart += frameLength) {
        inputs.pressPending = inputs.pressPending || script.pressBetween(frameStart, frameStart + frameLength);
        session.frame(frameLength, inputs);
    }
    watchTick();
}

Figures measure(const Runner& run)
{
    Figures figures;
    const auto rise = [&](const Script& script) {
        Floor floor({0.0f, STANDING_Y, 0.0f});
        float top = STANDING_Y;
        // The smallest y is the highest point: a top of -2.4 gives a rise of -0.9 + 2.4 = 1.5.
        run(script, floor, [&](const Simulation& s, double) { top = std::min(top, s.position().y); });
        return STANDING_Y - top;
    };
    Script standing;
    // At 25 frames/s only the frame from 0.48 to 0.52 s holds the press.
    standing.pressBetween = [](double t0, double t1) { return t0 <= SETTLE && SETTLE < t1; };
    figures.standingRise = rise(standing);
    Script stacked;
    stacked.pressBetween = [](double t0, double) { return t0 >= SETTLE && t0 < SETTLE + 0.25; };
    figures.stackedRise = rise(stacked);

    // Hops along +x at 20 u/s with Space pressed in every frame from the
    // start: each landing jumps again at once. The loss is what the second
    // and third take-offs lost on average.
    {
        Floor floor({-150.0f, STANDING_Y, 0.0f}, {20.0f, 0.0f, 0.0f});
        Script hops;
        hops.length = 3.0;
        hops.pressBetween = [](double, double) { return true; };
        std::vector<float> takeOffs;
        bool rising = false;
        run(hops, floor, [&](const Simulation& s, double) {
            const glm::vec3 v = s.velocity();
            // The flag counts a jump once, at the first step seen rising faster than 10 u/s,
            // however many such steps follow.
            if (!rising && v.y < -10.0f)
                takeOffs.push_back(horizontalSpeed(v));
            rising = v.y < -10.0f;
        });
        // Speeds of 20, 19 and 18 give a loss of 1 per landing. With fewer than three take-offs,
        // NaN keeps a failed run from passing as a loss of zero.
        if (takeOffs.size() >= 3)
            figures.landingLoss = (takeOffs[0] - takeOffs[2]) / 2.0f;
        else
            figures.landingLoss = NAN;
    }

    // One second of a strafe turn high in the air: D held, the view turning
    // at 2 rad/s, from 20 u/s along the first strafe direction.
    {
        Floor floor({0.0f, -2000.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
        Script turn;
        turn.length = 1.0;
        turn.holdD = [](double) { return true; };
        turn.yaw = [](double t) { return static_cast<float>(2.0 * t); };
        float speed = 0.0f;
        // Overwritten at every step, so the last step's speed remains.
        run(turn, floor, [&](const Simulation& s, double) { speed = horizontalSpeed(s.velocity()); });
        figures.strafeSpeed = speed;
    }
    return figures;
}

} // namespace velorun::test
