// Checks what the game played while the reference run was watched, from the
// WAV file that OpenAL Soft's wave-file output recorded (e2e.sh sound):
//
//     sound_check heard WAV TRACE   the goal's chime, and the jump's blip at
//                                   every jump of the run (velorun-sim's trace)
//     sound_check silent WAV        nothing at all, and for long enough
//     sound_check still-end WAV     nothing in the last second: once a
//                                   watched run has ended and its chime
//                                   has rung out, no loop plays on
//
// The recording starts when the game opens its device, some seconds before
// the run's first tick, and a frame longer than the game catches up loses
// time it never makes good (a slow build, a busy machine): the blips are
// matched to the jumps by their number and their spacing, not by clock
// time. The sounds are told apart by their bands (the jump sweeps below the
// chime's first note, the wind and the landings are lower still).
#include "WavFile.h"
#include "audio/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace velorun;

namespace {

constexpr double HOP = 0.01;         // seconds between looks at the recording
constexpr std::size_t WINDOW = 1024; // samples in each look
// Between two blips, the recording may run this much shorter (seconds) than
// the run between their jumps: a frame's sounds play at its end, and frames
// under a software GL are long and uneven.
constexpr double EARLY = 0.3;
// ... and this much longer: the time that long frames lost in between.
constexpr double LATE = 2.0;
// One blip's rise lasts a few looks; the next begins after this (seconds).
constexpr double BLIP_GAP = 0.25;
// A blip is a rise in the jump's band of this much over the band just before
// it (power ratio: 17 dB). The game's blips rise 200 to 2000 times; with the
// jump sound left out, the same run recorded none above this.
constexpr double JUMP_RISE = 50.0;
// A jump in the trace: after a press of Space, the body rising at close to
// the jump's speed (15 units/s; +y is down) from one tick to the next. A
// hard landing also changes the speed that fast, downwards.
constexpr double JUMP_RISING_SPEED = -14.0;
constexpr double JUMP_FROM_SPEED = -10.0;
constexpr int KEY_SPACE = 1 << 2;
constexpr int KEY_SPACE_PRESSED = 1 << 3;
// Muted, the recording is silent throughout, and lasts at least this long
// (seconds): the game ran.
constexpr double SILENT_AT_LEAST = 5.0;
// Below this peak a second counts as silent: 80 dB under full scale.
constexpr float STILL_PEAK = 1e-4f;

// The power of a few frequencies in each look at the recording (Goertzel,
// Hann window).
std::vector<double> bandPower(const test::WavFile& wav, const std::vector<double>& frequencies)
{
    const std::size_t hop = static_cast<std::size_t>(HOP * wav.rate);
    std::vector<double> window(WINDOW);
    for (std::size_t i = 0; i < WINDOW; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (WINDOW - 1));
    std::vector<double> power;
    for (std::size_t start = 0; start + WINDOW <= wav.mono.size(); start += hop) {
        double sum = 0.0;
        for (double hz : frequencies) {
            const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / wav.rate);
            double s1 = 0.0;
            double s2 = 0.0;
            for (std::size_t i = 0; i < WINDOW; ++i) {
                const double s0 = window[i] * wav.mono[start + i] + coefficient * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            sum += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        }
        power.push_back(sum);
    }
    return power;
}

struct Trace {
    std::vector<double> jumps; // seconds of run time
    double goal = -1.0;        // the last tick's time: the run ends at the goal
};

bool readTrace(const std::string& path, Trace& trace)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return false;
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');)
        names.push_back(name);
    const auto column = [&names](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const std::size_t timeAt = column("time");
    const std::size_t vyAt = column("vy");
    const std::size_t keysAt = column("keys");
    if (timeAt >= names.size() || vyAt >= names.size() || keysAt >= names.size())
        return false;
    double previousVy = 0.0;
    int previousKeys = 0;
    bool pressed = false;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        if (cells.size() != names.size())
            return false;
        const double time = std::stod(cells[timeAt]);
        const double vy = std::stod(cells[vyAt]);
        const int keys = std::stoi(cells[keysAt]);
        pressed = pressed || (keys & KEY_SPACE_PRESSED) || ((keys & KEY_SPACE) && !(previousKeys & KEY_SPACE));
        if (pressed && vy <= JUMP_RISING_SPEED && previousVy > JUMP_FROM_SPEED) {
            trace.jumps.push_back(time);
            pressed = false;
        }
        previousVy = vy;
        previousKeys = keys;
        trace.goal = time;
    }
    // A jump on the goal's own tick is lost in the chime.
    if (!trace.jumps.empty() && trace.jumps.back() >= trace.goal)
        trace.jumps.pop_back();
    return trace.goal > 0.0;
}

int heard(const test::WavFile& wav, const std::string& tracePath)
{
    Trace trace;
    if (!readTrace(tracePath, trace)) {
        std::cerr << "FAIL: " << tracePath << ": not a trace of a run that reached the goal\n";
        return 1;
    }
    const std::vector<double> goal = bandPower(wav, {GOAL_FIRST_HZ, 1318.5, 1568.0, 2093.0});
    std::vector<double> jumpBand;
    for (double hz = JUMP_LOW_HZ; hz <= 0.8 * JUMP_HIGH_HZ; hz += 50.0)
        jumpBand.push_back(hz);
    const std::vector<double> jump = bandPower(wav, jumpBand);
    if (goal.empty()) {
        std::cerr << "FAIL: the recording is too short to hold anything\n";
        return 1;
    }

    // The chime: far above whatever else reaches its band, and where it
    // first rises to a good part of its peak.
    std::vector<double> sorted = goal;
    std::sort(sorted.begin(), sorted.end());
    const double loudest = sorted.back();
    const double usual = sorted[sorted.size() / 2];
    if (!(loudest > 1e-6 && loudest > 1000.0 * usual)) {
        std::cerr << "FAIL: no goal chime (its band peaks at " << loudest << ", usually " << usual << ")\n";
        return 1;
    }
    const std::size_t chime = static_cast<std::size_t>(
        std::find_if(goal.begin(), goal.end(), [loudest](double p) { return p > 0.25 * loudest; }) - goal.begin());
    const double chimeAt = static_cast<double>(chime) * HOP;

    // The blips: where the jump's band rises far above what it held just
    // before, up to the chime.
    std::vector<double> sortedJump = jump;
    std::sort(sortedJump.begin(), sortedJump.end());
    const double usualJump = std::max(sortedJump[sortedJump.size() / 2], 1e-9);
    std::vector<double> blips;
    for (std::size_t h = 12; h < jump.size() && h < chime; ++h) {
        // Against the quietest look in the tenth of a second before, or the
        // band's usual level: the wind coming up out of silence rises a long
        // way, but only to its usual level.
        const double before = std::max(*std::min_element(jump.begin() + static_cast<long>(h) - 12,
                                                         jump.begin() + static_cast<long>(h) - 2),
                                       usualJump);
        const double at = static_cast<double>(h) * HOP;
        if (jump[h] / before >= JUMP_RISE && (blips.empty() || at - blips.back() > BLIP_GAP))
            blips.push_back(at);
    }

    // One blip a jump, each spaced from the next (the last from the chime)
    // as the run spaces them, give or take a frame and what frames lost.
    bool ok = blips.size() == trace.jumps.size();
    if (!ok)
        std::cerr << "FAIL: " << blips.size() << " jump sounds heard before the goal's chime, for "
                  << trace.jumps.size() << " jumps in the run\n";
    for (std::size_t i = 0; ok && i < blips.size(); ++i) {
        const double nextBlip = i + 1 < blips.size() ? blips[i + 1] : chimeAt;
        const double nextTime = i + 1 < blips.size() ? trace.jumps[i + 1] : trace.goal;
        const double slip = (nextBlip - blips[i]) - (nextTime - trace.jumps[i]);
        std::printf("  jump at %6.3f s of the run: heard at %6.2f s, %+.2f s against the run's spacing\n",
                    trace.jumps[i], blips[i], slip);
        if (slip < -EARLY || slip > LATE) {
            std::cerr << "FAIL: the jump sound at " << blips[i] << " s is " << slip
                      << " s off the run's spacing to the sound after it\n";
            ok = false;
        }
    }
    if (!ok) {
        for (double at : blips)
            std::cerr << "  a jump sound at " << at << " s\n";
        return 1;
    }
    std::printf("goal chime at %.2f s of the recording; %zu jumps heard, spaced as in the run\n", chimeAt,
                blips.size());
    return 0;
}

int silent(const test::WavFile& wav)
{
    const double seconds = static_cast<double>(wav.mono.size()) / wav.rate;
    float peak = 0.0f;
    for (float s : wav.mono)
        peak = std::max(peak, std::abs(s));
    if (seconds < SILENT_AT_LEAST) {
        std::cerr << "FAIL: the recording lasts " << seconds << " s, less than the game ran\n";
        return 1;
    }
    if (peak != 0.0f) {
        std::cerr << "FAIL: sound while muted (peak " << peak << ")\n";
        return 1;
    }
    std::printf("%.1f s of silence\n", seconds);
    return 0;
}

int stillAtTheEnd(const test::WavFile& wav)
{
    const std::size_t second = static_cast<std::size_t>(wav.rate);
    if (wav.mono.size() < 2 * second) {
        std::cerr << "FAIL: the recording is too short to hold a run and a second after it\n";
        return 1;
    }
    float peak = 0.0f;
    for (std::size_t i = wav.mono.size() - second; i < wav.mono.size(); ++i)
        peak = std::max(peak, std::abs(wav.mono[i]));
    if (peak > STILL_PEAK) {
        std::cerr << "FAIL: sound in the last second, after the run ended (peak " << peak << ")\n";
        return 1;
    }
    std::printf("the last second is silent (peak %g)\n", static_cast<double>(peak));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (!((mode == "heard" && argc == 4) || ((mode == "silent" || mode == "still-end") && argc == 3))) {
        std::cerr << "usage: sound_check heard WAV TRACE | sound_check silent WAV | sound_check still-end WAV\n";
        return 2;
    }
    test::WavFile wav;
    std::string problem;
    if (!test::readWavFile(argv[2], wav, problem)) {
        std::cerr << "FAIL: " << argv[2] << ": " << problem << "\n";
        return 1;
    }
    if (mode == "heard")
        return heard(wav, argv[3]);
    return mode == "silent" ? silent(wav) : stillAtTheEnd(wav);
}
