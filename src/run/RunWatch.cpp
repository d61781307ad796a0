/*
 * Plays a recorded run back through a PlaySession and finds the level a run belongs to by its
 * checksum. Playback has one position, next, which both normal frames and seeks move forward;
 * going back means restarting the session and replaying up to the target. Fixed-tick runs let the
 * session pull recorded ticks as time passes, while the others are stepped here by comparing the
 * clocks stepped and shown. LevelFinder looks through the courses first, then the remembered
 * files.
 */
#include "run/RunWatch.h"

#include "run/LevelChecksum.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace velorun {

double stepsLength(const RunFile& run)
{
    if (run.fixedTick())
        return static_cast<double>(run.ticks.size()) * static_cast<double>(run.tickLength);
    double length = 0.0;
    for (const RunFrame& frame : run.frames)
        length += static_cast<double>(frame.dt);
    return length;
}

RunWatch::RunWatch(PlaySession& session_, const RunFile& run_) : session(session_), run(run_)
{
    // A run over the limit is not played through in advance: its length is summed from the
    // recording and no checkpoints are collected here. A shorter one is simulated to its end once,
    // then rewound.
    if (run.stepCount() > WATCH_SURVEY_MAX_STEPS) {
        length = stepsLength(run);
        return;
    }
    while (next < run.stepCount())
        step();
    checkpoints = session.run().splits();
    length = session.run().simulatedTime();
    playFromStart(0);
    session.takeEvents();
}

std::optional<RunTick> RunWatch::Steps::next(const TickSlot&)
{
    // Advances the same next as step(), so playback goes on from wherever a seek stopped; nothing
    // is returned once the recording is used up.
    if (watch.next >= watch.run.ticks.size())
        return std::nullopt;
    return watch.run.ticks[watch.next++];
}

void RunWatch::step()
{
    if (run.fixedTick()) {
        session.tick(run.ticks[next++]);
        return;
    }
    const RunFrame& frame = run.frames[next++];
    session.legacyFrame(frame);
    stepped += static_cast<double>(frame.dt);
}

void RunWatch::frame(double seconds)
{
    if (paused)
        return;
    const double viewed = seconds * rate;
    if (run.fixedTick()) {
        alpha = session.frame(viewed, steps).alpha;
        return;
    }
    shown += viewed;
    // A frame is played only once shown has reached its end: with frames of 0.016 s and shown at
    // 0.040, two are played and the third waits for 0.048.
    while (next < run.frames.size() && stepped + static_cast<double>(run.frames[next].dt) <= shown)
        step();
}

void RunWatch::changeSpeed(int doublings)
{
    rate = std::clamp(rate * std::pow(2.0, doublings), WATCH_MIN_SPEED, WATCH_MAX_SPEED);
}

void RunWatch::playFromStart(std::size_t count)
{
    session.restart();
    next = 0;
    stepped = 0.0;
    while (next < count)
        step();
    // Lines the viewing clock up with the last step played, or frame() would work from the time
    // before the restart.
    shown = stepped;
}

void RunWatch::seek(double seconds)
{
    if (seconds == 0.0)
        return;
    std::size_t target = next;
    if (run.fixedTick()) {
        // Rounded to whole ticks and kept within the recording. next is unsigned, so going back 50
        // ticks from tick 30 subtracts min(30, 50) and lands on 0 instead of wrapping round.
        const auto ticks = static_cast<std::size_t>(std::llround(std::fabs(seconds) / static_cast<double>(run.tickLength)));
        target = seconds < 0.0 ? next - std::min(next, ticks) : std::min(run.ticks.size(), next + ticks);
    } else {
        // The frame whose end is the last at or before the time sought.
        const double wanted = std::max(0.0, stepped + seconds);
        double at = 0.0;
        for (target = 0; target < run.frames.size() && at + static_cast<double>(run.frames[target].dt) <= wanted;
             ++target)
            at += static_cast<double>(run.frames[target].dt);
    }
    if (target < next) {
        playFromStart(target);
    } else {
        while (next < target)
            step();
        // A forward seek must not turn the viewing clock back when it already stands partway into
        // the next frame.
        shown = std::max(shown, stepped);
    }
    // The moving bodies drawn where the seek left them, paused or not.
    if (run.fixedTick())
        alpha = session.frame(0.0, steps).alpha;
    // What happened in the ticks jumped over is not heard all at once.
    session.takeEvents();
}

bool RunWatch::recordedView(float& yaw, float& pitch) const
{
    if (next == 0)
        return false;
    if (!run.fixedTick()) {
        yaw = run.frames[next - 1].yaw;
        pitch = run.frames[next - 1].pitch;
        return true;
    }
    const RunTick& last = run.ticks[next - 1];
    // Blends the last two ticks played by alpha: yaw 10 then 20 at alpha 0.25 gives 12.5. After a
    // single tick both ends are that tick, so the view holds still.
    const RunTick& before = next >= 2 ? run.ticks[next - 2] : last;
    yaw = before.yaw + (last.yaw - before.yaw) * alpha;
    pitch = before.pitch + (last.pitch - before.pitch) * alpha;
    return true;
}

LevelFinder::LevelFinder(std::vector<Course> courses_, std::vector<RememberedLevel> remembered_)
    : courses(std::move(courses_)), remembered(std::move(remembered_))
{
}

std::optional<KnownLevel> LevelFinder::find(uint64_t checksum)
{
    std::string ignored; // a file that cannot be hashed is no match
    // The courses are hashed at the first search only; courseChecksums keeps the order of courses,
    // so one index serves both.
    if (!hashed) {
        for (const Course& course : courses)
            courseChecksums.push_back(levelChecksum(course.path, ignored));
        hashed = true;
    }
    for (std::size_t i = 0; i < courses.size(); ++i) {
        if (courseChecksums[i] == checksum)
            return KnownLevel{courses[i].name, courses[i].path, true};
    }
    for (const RememberedLevel& level : remembered) {
        // The stored checksum is compared first to spare hashing files that cannot match; the file
        // is then hashed again, as it may have changed since it was remembered.
        if (level.checksum == checksum && levelChecksum(level.path, ignored) == checksum)
            return KnownLevel{std::filesystem::path(level.path).filename().string(), level.path, false};
    }
    return std::nullopt;
}

LevelFinder gameLevelFinder(const RunStore& store, std::vector<std::string>& problems)
{
    std::vector<Course> courses;
    if (const std::string list = findCourseList(); !list.empty())
        courses = readCourseList(list, problems);
    std::string problem;
    std::vector<RememberedLevel> remembered = store.rememberedLevels(problem);
    if (!problem.empty())
        problems.push_back(problem);
    return LevelFinder(std::move(courses), std::move(remembered));
}

} // namespace velorun
