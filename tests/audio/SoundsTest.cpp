// The game's sounds as made at start-up, checked as numbers: heard at all,
// never beyond full scale, no click at their ends or seams, and the
// speed-driven levels rising with speed.
#include "audio/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace velorun {
namespace {

struct Made {
    const char* name;
    Samples (*make)();
    bool loop;
};

void PrintTo(const Made& m, std::ostream* os)
{
    *os << m.name;
}

class EverySound : public testing::TestWithParam<Made> {};

float rms(const Samples& samples, std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max())
{
    to = std::min(to, samples.size());
    double power = 0.0;
    for (std::size_t i = from; i < to; ++i)
        power += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(power / static_cast<double>(std::max<std::size_t>(1, to - from))));
}

// The largest step between neighbouring samples.
float largestStep(const Samples& samples)
{
    float step = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i)
        step = std::max(step, std::abs(samples[i] - samples[i - 1]));
    return step;
}

// The share of a sound's energy between two frequencies: its discrete
// Fourier transform's bins there (each also has a mirror image above half
// the sample rate), against all of its energy.
double shareBetween(const Samples& samples, double lowHz, double highHz)
{
    const double n = static_cast<double>(samples.size());
    const double binHz = AUDIO_SAMPLE_RATE / n;
    double band = 0.0;
    for (double k = std::ceil(lowHz / binHz); k * binHz <= highHz; k += 1.0) {
        // Goertzel's recurrence for bin k.
        const double coefficient = 2.0 * std::cos(2.0 * 3.141592653589793 * k / n);
        double s1 = 0.0;
        double s2 = 0.0;
        for (float x : samples) {
            const double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        band += (k == 0.0 ? 1.0 : 2.0) * (s1 * s1 + s2 * s2 - coefficient * s1 * s2);
    }
    double total = 0.0;
    for (float x : samples)
        total += static_cast<double>(x) * x;
    return band / (n * total);
}

} // namespace

TEST_P(EverySound, IsHeardWithinFullScaleAndHasNoClick)
{
    const Made& made = GetParam();
    const Samples samples = made.make();
    ASSERT_GT(samples.size(), static_cast<std::size_t>(AUDIO_SAMPLE_RATE / 20)) << "at least 50 ms";
    EXPECT_LT(samples.size(), static_cast<std::size_t>(3 * AUDIO_SAMPLE_RATE)) << "a short sound";
    EXPECT_GT(rms(samples), 0.05f);
    for (float s : samples)
        ASSERT_TRUE(std::isfinite(s) && std::abs(s) <= 1.0f) << s;
    // A jump in the wave is heard as a click: an effect starts and ends at
    // rest, a loop's end leads into its start like any two samples inside it.
    if (made.loop) {
        EXPECT_LE(std::abs(samples.front() - samples.back()), 1.5f * largestStep(samples));
    } else {
        EXPECT_LT(std::abs(samples.front()), 0.02f);
        EXPECT_LT(std::abs(samples.back()), 0.02f);
    }
    // The same sound at every start: no clock, no unseeded noise.
    EXPECT_EQ(made.make(), samples);
}

INSTANTIATE_TEST_SUITE_P(Sounds, EverySound,
                         testing::Values(Made{"Jump", makeJumpSound, false}, Made{"Landing", makeLandingSound, false},
                                         Made{"Death", makeDeathSound, false}, Made{"Goal", makeGoalSound, false},
                                         Made{"Wind", makeWindLoop, true}, Made{"Hum", makeHumLoop, true}),
                         [](const testing::TestParamInfo<Made>& info) { return std::string(info.param.name); });

// The first part of a sound: the bins of a long one cost too much.
Samples opening(Samples samples, double seconds)
{
    samples.resize(std::min(samples.size(), static_cast<std::size_t>(seconds * AUDIO_SAMPLE_RATE)));
    return samples;
}

// Overlapping effects stay apart, and a recording can tell them apart, by
// their bands: the jump's sweep stays below the goal's chime, the wind and
// the landing well below both.
TEST(Sounds, EffectsKeepToTheirBands)
{
    const Samples jump = makeJumpSound();
    EXPECT_GT(shareBetween(jump, 0.8 * JUMP_LOW_HZ, 1.1 * JUMP_HIGH_HZ), 0.95);
    EXPECT_GT(shareBetween(jump, 0.0, 0.95 * GOAL_FIRST_HZ), 0.99);
    // Its four strikes, each begun.
    EXPECT_LT(shareBetween(opening(makeGoalSound(), 0.4), 0.0, 0.95 * GOAL_FIRST_HZ), 0.01);
    EXPECT_GT(shareBetween(opening(makeWindLoop(), 0.5), 0.0, 0.8 * JUMP_LOW_HZ), 0.8);
    EXPECT_GT(shareBetween(makeLandingSound(), 0.0, 0.8 * JUMP_LOW_HZ), 0.98);
}

TEST(Sounds, LandingLoudnessFollowsTheImpactSpeed)
{
    EXPECT_EQ(landingGain(0.0f), 0.0f);
    EXPECT_EQ(landingGain(LANDING_QUIET_SPEED), 0.0f) << "a step down is silent";
    EXPECT_EQ(landingGain(LANDING_LOUDEST_SPEED), 1.0f);
    EXPECT_EQ(landingGain(10.0f * LANDING_LOUDEST_SPEED), 1.0f) << "never beyond full";
    EXPECT_EQ(landingGain(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    float previous = 0.0f;
    for (float speed = LANDING_QUIET_SPEED + 1.0f; speed <= LANDING_LOUDEST_SPEED; speed += 1.0f) {
        const float gain = landingGain(speed);
        EXPECT_GT(gain, previous) << speed << " u/s";
        previous = gain;
    }
}

TEST(Sounds, WindRisesInLevelAndPitchWithSpeed)
{
    EXPECT_EQ(windLevel(0.0f).gain, 0.0f);
    EXPECT_EQ(windLevel(WIND_CALM_SPEED).gain, 0.0f);
    EXPECT_EQ(windLevel(std::numeric_limits<float>::quiet_NaN()).gain, 0.0f);
    WindLevel previous = windLevel(WIND_CALM_SPEED);
    for (float speed = WIND_CALM_SPEED + 2.0f; speed <= WIND_TOP_SPEED; speed += 2.0f) {
        const WindLevel wind = windLevel(speed);
        EXPECT_GT(wind.gain, previous.gain) << speed << " u/s";
        EXPECT_GT(wind.pitch, previous.pitch) << speed << " u/s";
        previous = wind;
    }
    // The speed is uncapped; the wind is not.
    const WindLevel fastest = windLevel(std::numeric_limits<float>::infinity());
    EXPECT_EQ(fastest.gain, WIND_MAX_GAIN);
    EXPECT_EQ(fastest.pitch, WIND_MAX_PITCH);
}

} // namespace velorun
