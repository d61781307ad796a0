#include "Autopilot.h"

#include "framework/SameMath.h"
#include "run/Simulation.h"
#include "physics/PlayerView.h"
#include "physics/FilterData.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsShape.h"
#include "physics/Player.h"
#include "physics/StartupBodies.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velorun {

namespace {

constexpr float PROFILE_STEP = 0.25f;        // units along the route between ground samples
constexpr float PROFILE_LOOK_FROM = 3.0f;    // units above the route the ground is looked for from
constexpr float PROFILE_LOOK_DEPTH = 30.0f;  // units down from there
constexpr float LANDING_MARGIN = 2.0f;       // units of solid ground wanted on both sides of a landing
constexpr float PLAN_STEP = 0.5f;            // units between landing points tried
constexpr float MAX_HOP_BACK = 8.0f;         // units; a landing point may be this far behind
constexpr float MAX_HOP = 50.0f;             // units; landing points are looked for this far ahead
constexpr float REACHABLE_ACCELERATION = 90.0f; // units/s^2 a hop may ask for at most
constexpr float REPLAN_ACCELERATION = 130.0f; // units/s^2; a hop asking for more is planned again
constexpr float AIR_ACCELERATION_PLANNED = 35.0f; // units/s^2 the next hop is expected to add
constexpr float FLAT_HOP_TIME = 0.667f;      // seconds in the air on the flat
constexpr float LANDING_SPEED_LOSS = 8.0f;   // units/s friction takes at a landing
constexpr float CRUISE_SPEED = 22.0f;        // units/s wanted at landings where nothing asks for more or less
constexpr float MAX_LANDING_SPEED = 40.0f;   // units/s
constexpr float TURN_SPEED = 12.0f;          // units/s; a turn by angle a is taken at TURN_SPEED / sin(a / 2)
constexpr float TURN_BRAKING = 40.0f;        // units/s^2 planned for slowing down before a turn
constexpr float HEADING_SPAN = 3.0f;         // units before and after a point that give the route's heading there
constexpr float FINAL_APPROACH_TIME = 0.1f;  // seconds before a landing when only its point still counts
constexpr float MAX_CORNER_CUT = 1.5f;       // units a hop may stray from the route
constexpr float SETTLED_FALL_SPEED = 3.0f;   // units/s; slower than this (against the ground) the body has landed
constexpr float SLOPE_SPAN = 0.5f;           // units before and after a point that give the ground's slope there
constexpr float RECOVERY_GAIN = 4.0f;        // per second, back to the route when no landing is in reach
constexpr float KEY_SWITCH_MARGIN = 0.2f;    // how much better the other key's view must face the travel
constexpr float LOOK_DOWN = 0.15f;           // radians below level
constexpr float GRAVITY_STEP = GRAVITY * AUTOPILOT_TICK_LENGTH * AUTOPILOT_TICK_LENGTH;

glm::vec2 flat(const glm::vec3& v)
{
    return {v.x, v.z};
}

// Seconds until the centre, now at height y moving at vy (+y is down), comes
// down through targetY, with gravity applied per step as the physics does.
// Negative when it never does (the target is above the jump's top).
float fallTime(float y, float vy, float targetY)
{
    // y(n) = y + vy n dt + g dt^2 n (n + 1) / 2 after n steps.
    const float a = GRAVITY_STEP * 0.5f;
    const float b = vy * AUTOPILOT_TICK_LENGTH + GRAVITY_STEP * 0.5f;
    const float c = y - targetY;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return -1.0f;
    const float steps = (-b + std::sqrt(disc)) / (2.0f * a);
    return steps * AUTOPILOT_TICK_LENGTH;
}

// The largest push the smoothest path from (p, v) to (target,
// targetVelocity) in time t asks for: that push changes linearly in time, so
// it is largest at one end.
float peakAcceleration(glm::vec2 p, glm::vec2 v, glm::vec2 target, glm::vec2 targetVelocity, float t)
{
    const glm::vec2 ep = target - p - v * t;
    const glm::vec2 ev = targetVelocity - v;
    const glm::vec2 start = 6.0f * ep / (t * t) - 2.0f * ev / t;
    const glm::vec2 end = -6.0f * ep / (t * t) + 4.0f * ev / t;
    return std::max(glm::length(start), glm::length(end));
}

float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b)
{
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

} // namespace

Autopilot::Autopilot(const std::vector<glm::vec3>& route_, const PhysicsScene& scene) : route(route_)
{
    lengths.push_back(0.0f);
    for (std::size_t i = 1; i < route.size(); ++i)
        lengths.push_back(lengths.back() + glm::length(flat(route[i]) - flat(route[i - 1])));

    // Look down along the route once: where is there ground to land on?
    QueryFilter filter;
    filter.data = FilterData{PLAYER_GROUND_PROBE_FILTER, 0, 0, 0};
    filter.dynamicShapes = false; // crates and hazards move; the ground does not
    const auto count = static_cast<std::size_t>(lengths.back() / PROFILE_STEP) + 1;
    for (std::size_t i = 0; i < count; ++i) {
        const float s = static_cast<float>(i) * PROFILE_STEP;
        const glm::vec2 at = pointAt(s);
        // The route's own height, so that what hangs over it is not taken for ground.
        auto k = static_cast<std::size_t>(std::upper_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
        k = std::clamp<std::size_t>(k, 1, route.size() - 1);
        const float span = lengths[k] - lengths[k - 1];
        const float f = span > 0.0f ? (s - lengths[k - 1]) / span : 0.0f;
        const float routeY = route[k - 1].y + (route[k].y - route[k - 1].y) * f;
        RaycastHit hit;
        Sample sample;
        if (scene.raycast(glm::vec3(at.x, routeY - PROFILE_LOOK_FROM, at.y), glm::vec3(0.0f, 1.0f, 0.0f),
                          PROFILE_LOOK_DEPTH, hit, filter) &&
            hit.shape && !(hit.shape->getQueryFilterData().word0 & CAT_DEATH)) {
            sample.safe = true;
            sample.standingY = hit.position.y - PLAYER_STANDING_HEIGHT;
        }
        samples.push_back(sample);
    }
    planSpeeds();
}

glm::vec2 Autopilot::pointAt(float s) const
{
    s = std::clamp(s, 0.0f, lengths.back());
    auto k = static_cast<std::size_t>(std::upper_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
    k = std::clamp<std::size_t>(k, 1, route.size() - 1);
    const float span = lengths[k] - lengths[k - 1];
    const float f = span > 0.0f ? (s - lengths[k - 1]) / span : 0.0f;
    return flat(route[k - 1]) + (flat(route[k]) - flat(route[k - 1])) * f;
}

const Autopilot::Sample& Autopilot::sampleAt(float s) const
{
    const auto i = static_cast<std::size_t>(std::clamp(std::lround(s / PROFILE_STEP), 0L,
                                                       static_cast<long>(samples.size()) - 1));
    return samples[i];
}

float Autopilot::standingYAt(float s) const
{
    return sampleAt(s).standingY;
}

bool Autopilot::landable(float s) const
{
    if (s < 0.0f || s > lengths.back())
        return false;
    // The last point stands on the goal: landing there ends the run, so the
    // margin beyond it does not matter.
    const float from = std::max(0.0f, s - LANDING_MARGIN);
    const float to = std::min(lengths.back(), s + LANDING_MARGIN);
    // Counted, not summed: a float sum stalls once the step is below its precision.
    const auto steps = static_cast<int>(std::floor((to + 1e-3f - from) / PROFILE_STEP));
    for (int k = 0; k <= steps; ++k)
        if (!sampleAt(from + static_cast<float>(k) * PROFILE_STEP).safe)
            return false;
    return true;
}

std::vector<float> Autopilot::nextLandingStarts() const
{
    // For the sample at each index: where the next stretch of landable ground
    // begins after the stretch of safe ground holding it. Found backwards in
    // one pass over the samples, so the set-up grows with the route's length
    // and not with its square.
    const float end = lengths.back();
    std::size_t last = 0; // the first index at or past the route's end
    while (last < samples.size() && static_cast<float>(last) * PROFILE_STEP < end)
        ++last;
    std::vector<std::size_t> landingFrom(last + 1, last); // first landable index at or after i
    std::vector<std::size_t> unsafeFrom(last + 1, last);  // first unsafe index at or after i
    for (std::size_t i = last; i-- > 0;) {
        landingFrom[i] = landable(static_cast<float>(i) * PROFILE_STEP) ? i : landingFrom[i + 1];
        unsafeFrom[i] = samples[i].safe ? unsafeFrom[i + 1] : i;
    }
    std::vector<float> starts(samples.size(), end);
    for (std::size_t i = 0; i < last; ++i)
        starts[i] = std::min(static_cast<float>(landingFrom[unsafeFrom[i]]) * PROFILE_STEP, end);
    return starts;
}

float Autopilot::project(const glm::vec3& position) const
{
    // The nearest point of the route, among the stretch not far behind the
    // progress so far, so that a route passing near itself does not confuse it.
    const glm::vec2 p = flat(position);
    float best = std::numeric_limits<float>::max();
    float bestS = progressS;
    for (std::size_t k = 1; k < route.size(); ++k) {
        if (lengths[k] < progressS - LANDING_MARGIN)
            continue;
        const glm::vec2 a = flat(route[k - 1]);
        const glm::vec2 b = flat(route[k]);
        const glm::vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const float d = glm::length(p - (a + ab * t));
        const float routeY = route[k - 1].y + (route[k].y - route[k - 1].y) * t;
        const float cost = d + std::abs(position.y - routeY) * 0.25f;
        if (cost < best) {
            best = cost;
            bestS = lengths[k - 1] + (lengths[k] - lengths[k - 1]) * t;
        }
    }
    return bestS;
}

float Autopilot::groundFallSpeed(glm::vec2 velocity) const
{
    // The ground's slope along the route where the player is, from the
    // samples on either side; unknown (flat) where either has no ground.
    const Sample& before = sampleAt(progressS - SLOPE_SPAN);
    const Sample& after = sampleAt(progressS + SLOPE_SPAN);
    if (!before.safe || !after.safe)
        return 0.0f;
    const float slope = (after.standingY - before.standingY) / (2.0f * SLOPE_SPAN);
    return slope * glm::dot(velocity, headingAt(progressS));
}

glm::vec2 Autopilot::headingAt(float s) const
{
    const glm::vec2 ahead = pointAt(s + HEADING_SPAN) - pointAt(s - HEADING_SPAN);
    return glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : glm::vec2(0.0f, 1.0f);
}

void Autopilot::planSpeeds()
{
    // The speed wanted at each landing: a steady cruise, more where the next
    // hop must clear a gap that a cruising hop would not, less before a turn
    // (braking in time for it).
    const float airReach = 0.5f * AIR_ACCELERATION_PLANNED * FLAT_HOP_TIME * FLAT_HOP_TIME;
    const std::vector<float> landingStarts = nextLandingStarts();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float s = static_cast<float>(i) * PROFILE_STEP;
        float speed = CRUISE_SPEED;
        if (!landable(s + CRUISE_SPEED * FLAT_HOP_TIME)) {
            const float gap = landingStarts[i] - s;
            speed = std::max(speed, (gap - airReach) / FLAT_HOP_TIME + LANDING_SPEED_LOSS);
        }
        samples[i].speed = std::min(speed, MAX_LANDING_SPEED);
    }
    for (std::size_t k = 1; k + 1 < route.size(); ++k) {
        const glm::vec2 in = flat(route[k]) - flat(route[k - 1]);
        const glm::vec2 out = flat(route[k + 1]) - flat(route[k]);
        if (glm::length(in) < 1e-3f || glm::length(out) < 1e-3f)
            continue;
        const float cosine = std::clamp(glm::dot(glm::normalize(in), glm::normalize(out)), -1.0f, 1.0f);
        const float halfTurnSine = std::sqrt((1.0f - cosine) * 0.5f);
        if (halfTurnSine < 1e-3f)
            continue;
        const float cornerSpeed = TURN_SPEED / halfTurnSine;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float before = lengths[k] - static_cast<float>(i) * PROFILE_STEP;
            if (before < -HEADING_SPAN)
                continue;
            const float cap = std::sqrt(cornerSpeed * cornerSpeed + 2.0f * TURN_BRAKING * std::max(0.0f, before));
            samples[i].speed = std::min(samples[i].speed, cap);
        }
    }
}

std::optional<Autopilot::Target> Autopilot::chooseTarget(const glm::vec3& position, const glm::vec3& velocity,
                                                          float verticalSpeed) const
{
    const glm::vec2 p = flat(position);
    const glm::vec2 v = flat(velocity);
    // Every PLAN_STEP ahead, and the route's end itself. A short hop back on
    // the same ground can set up what the hop ahead could not make.
    const float end = std::min(lengths.back(), progressS + MAX_HOP);
    const float start = std::max(0.0f, progressS - MAX_HOP_BACK);
    constexpr auto MAX_TRIED = static_cast<int>((MAX_HOP_BACK + MAX_HOP) / PLAN_STEP) + 1;
    std::vector<float> tried;
    for (int k = 0; k < MAX_TRIED; ++k) {
        const float s = start + static_cast<float>(k) * PLAN_STEP;
        if (!(s < end))
            break;
        tried.push_back(s);
    }
    tried.push_back(end);

    std::optional<Target> best;
    bool bestReachable = false;
    float bestPeak = 0.0f;
    for (const float s : tried) {
        if (!landable(s))
            continue;
        Target candidate;
        candidate.s = s;
        candidate.point = pointAt(s);
        candidate.y = standingYAt(s);
        const float t = fallTime(position.y, verticalSpeed, candidate.y);
        if (t <= AUTOPILOT_TICK_LENGTH)
            continue;
        // A hop must not cut a corner of the route by much: the route keeps
        // clear of what is dangerous beside it.
        // (Off the route already, the hop may start as far off as it is.)
        const auto offRoute = [&](glm::vec2 q) {
            float nearest = std::numeric_limits<float>::max();
            for (std::size_t k = 1; k < route.size(); ++k)
                if (lengths[k] >= progressS - LANDING_MARGIN && lengths[k - 1] <= s)
                    nearest = std::min(nearest, distanceToSegment(q, flat(route[k - 1]), flat(route[k])));
            return nearest;
        };
        const float startOff = offRoute(p);
        bool strays = false;
        for (int i = 1; i < 8 && !strays; ++i) {
            const float f = static_cast<float>(i) / 8.0f;
            strays = offRoute(p + (candidate.point - p) * f) > MAX_CORNER_CUT + startOff * (1.0f - f);
        }
        if (strays)
            continue;
        // Land along the route at the planned speed, so the next hop starts right.
        candidate.velocity = headingAt(s) * sampleAt(s).speed;
        const float peak = peakAcceleration(p, v, candidate.point, candidate.velocity, t);
        // The farthest within reach; failing that, the least demanding.
        const bool reachable = peak <= REACHABLE_ACCELERATION;
        const bool better = !best || (reachable && (!bestReachable || s > best->s)) ||
                            (!reachable && !bestReachable && peak < bestPeak);
        if (better) {
            best = candidate;
            bestReachable = reachable;
            bestPeak = peak;
        }
    }
    return best;
}

RunTick Autopilot::nextTick(const Simulation& simulation)
{
    const glm::vec3 position = simulation.position();
    const glm::vec3 velocity = simulation.velocity();
    const bool grounded = simulation.grounded();
    const uint32_t deaths = simulation.outcome().deaths;
    if (deaths != deathsSeen) {
        // Back at the respawn point: start over.
        deathsSeen = deaths;
        progressS = 0.0f;
        target.reset();
    }
    progressS = project(position);
    // Nothing is steered before the first landing: the fall from the spawn
    // point passes close under the start's gate.
    landedOnce = landedOnce || grounded;
    const bool tookOff = !grounded && wasGrounded;
    wasGrounded = grounded;

    // On the ground a jump is on its way (pressed now, or already done);
    // the hop is planned for real on the first frame in the air, when the
    // take-off speed is known.
    const float verticalSpeed = grounded && velocity.y > -PLAYER_JUMP_IMPULSE * 0.5f ? -PLAYER_JUMP_IMPULSE
                                                                                   : velocity.y;
    if (landedOnce && (tookOff || !target || target->s < progressS - LANDING_MARGIN)) {
        const std::optional<Target> previous = target;
        target = chooseTarget(position, velocity, verticalSpeed);
        if (!previous || !target || previous->s != target->s)
            pushOwed = glm::vec2(0.0f);
    }

    glm::vec2 wanted{0.0f};
    for (int attempt = 0; attempt < 2 && target; ++attempt) {
        const float t = fallTime(position.y, verticalSpeed, target->y);
        const glm::vec2 p = flat(position);
        const glm::vec2 v = flat(velocity);
        // The smoothest push that lands on the point at the wanted
        // velocity; asked again every frame, so errors are taken out as
        // they appear. Close to the landing only the point counts.
        if (t > FINAL_APPROACH_TIME)
            wanted = 6.0f * (target->point - p - v * t) / (t * t) - 2.0f * (target->velocity - v) / t;
        else if (t > AUTOPILOT_TICK_LENGTH)
            wanted = 2.0f * (target->point - p - v * t) / (t * t);
        else
            wanted = glm::vec2(0.0f);
        // A landing point that has slipped out of reach (a bump, a slope
        // that took some of the jump) is given up for a better one.
        if (attempt == 0 && !grounded && (t <= 0.0f || glm::length(wanted) > REPLAN_ACCELERATION))
            target = chooseTarget(position, velocity, verticalSpeed);
        else
            break;
    }
    const bool belowRoute = position.y > standingYAt(progressS) + PLAYER_STANDING_HEIGHT;
    if (landedOnce && !target && !belowRoute) {
        // Nowhere to land within reach: stop over the route and wait for the ground.
        wanted = (pointAt(progressS) - flat(position)) * RECOVERY_GAIN * RECOVERY_GAIN -
                 flat(velocity) * 2.0f * RECOVERY_GAIN;
    }

    RunTick frame;
    // Strafing pushes at full strength or not at all: push in the frames
    // that keep the average push at the wanted one.
    pushOwed += wanted * AUTOPILOT_TICK_LENGTH;
    const float fullPush = PLAYER_ACCELERATION * AUTOPILOT_TICK_LENGTH;
    if (glm::length(pushOwed) > 0.5f * fullPush) {
        const glm::vec2 u = glm::normalize(pushOwed);
        pushOwed -= u * fullPush;
        // Strafe right (D) is (cos yaw, -sin yaw) in x, z; strafe left (A) its
        // opposite. Of the two views, keep the one looking nearer the way the
        // body travels, and the key used last when they tie.
        const float yawD = sameAtan2(-u.y, u.x);
        const float yawA = sameAtan2(u.y, -u.x);
        const glm::vec2 travel =
            glm::length(flat(velocity)) > 1.0f ? glm::normalize(flat(velocity)) : headingAt(progressS);
        const auto facing = [&](float y) { return glm::dot(glm::vec2(sameSin(y), sameCos(y)), travel); };
        const float preferD = facing(yawD) - facing(yawA);
        if (std::abs(preferD) > KEY_SWITCH_MARGIN)
            pressD = preferD > 0.0f;
        const float chosen = pressD ? yawD : yawA;
        // Turn the short way from the current yaw, as a mouse would.
        yaw += std::remainder(chosen - yaw, 2.0f * glm::pi<float>());
        frame.keys |= pressD ? RUN_KEY_D : RUN_KEY_A;
    }
    frame.yaw = yaw;
    frame.pitch = std::clamp(glm::pi<float>() - LOOK_DOWN, PITCH_MIN, PITCH_MAX);
    // Jump as soon as the landing has stopped the fall, so little speed is
    // lost to the ground. Not earlier: the ground probe reaches a little
    // below the feet, and a jump fired while the body still falls is wasted.
    // On a slope the body keeps falling with the ground, which is settled too:
    // waiting for the fall to stop there runs off the slope's end unjumped.
    if (landedOnce && !simulation.jumpPending() && grounded &&
        std::abs(velocity.y - groundFallSpeed(flat(velocity))) < SETTLED_FALL_SPEED)
        frame.keys |= RUN_KEY_SPACE_PRESSED;
    return frame;
}

} // namespace velorun
