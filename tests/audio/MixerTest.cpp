// Our own mixer (the SDL backend's), checked as numbers against what the
// OpenAL backend gets from OpenAL Soft: effects at the listener, the wind's
// gain and playback rate, the hums' inverse distance clamped and their
// panning, the volume, and the loops stopping with it.
#include "audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velorun {
namespace {

// Each ear's share of a sound ahead, and of one behind, as OpenAL Soft's
// stereo output gives them.
constexpr float CENTRE = 0.5956f;
constexpr float BEHIND = 0.4044f;

struct Mixed {
    std::vector<float> left, right;
};

Mixed mixFor(Mixer& mixer, std::size_t frames, std::size_t block = 512)
{
    Mixed mixed;
    std::vector<float> out(2 * block);
    for (std::size_t done = 0; done < frames; done += block) {
        const std::size_t now = std::min(block, frames - done);
        mixer.mix(out.data(), now);
        for (std::size_t i = 0; i < now; ++i) {
            mixed.left.push_back(out[2 * i]);
            mixed.right.push_back(out[2 * i + 1]);
        }
    }
    return mixed;
}

float rms(const std::vector<float>& samples, std::size_t from = 0)
{
    double power = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i)
        power += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(power / static_cast<double>(std::max<std::size_t>(1, samples.size() - from))));
}

float peak(const std::vector<float>& samples)
{
    float most = 0.0f;
    for (float s : samples)
        most = std::max(most, std::abs(s));
    return most;
}

// The listener at the origin looks along -z with up -y (+y is down, as in
// the game); its right is forward x up, as for OpenAL's listener.
const glm::vec3 FORWARD(0.0f, 0.0f, -1.0f);
const glm::vec3 UP(0.0f, -1.0f, 0.0f);
const glm::vec3 RIGHT = glm::cross(FORWARD, UP);

Mixer listening()
{
    Mixer mixer(AUDIO_SAMPLE_RATE);
    mixer.setListener(glm::vec3(0.0f), FORWARD, UP);
    return mixer;
}

TEST(Mixer, AnEffectPlaysOnceAsMadeAtItsGainInBothEars)
{
    Mixer mixer = listening();
    EXPECT_EQ(peak(mixFor(mixer, 4096).left), 0.0f) << "nothing plays yet";
    const Samples jump = makeJumpSound();
    mixer.play(Effect::jump, 0.5f);
    const Mixed mixed = mixFor(mixer, jump.size() + 4096);
    for (std::size_t i = 0; i < jump.size(); i += 97) {
        ASSERT_NEAR(mixed.left[i], jump[i] * 0.5f * CENTRE, 1e-5f) << "sample " << i;
        ASSERT_EQ(mixed.left[i], mixed.right[i]) << "sample " << i;
    }
    EXPECT_EQ(peak({mixed.left.begin() + static_cast<long>(jump.size()), mixed.left.end()}), 0.0f)
        << "the effect ended with its samples";
}

TEST(Mixer, TheWindLoopsAtItsPlaybackRateAndPausesWhereItWas)
{
    const Samples loop = makeWindLoop();
    Mixer mixer = listening();
    mixer.setWind(1.0f, 2.0f);
    const std::size_t frames = loop.size() / 2 + 1000; // past the loop's end
    const Mixed fast = mixFor(mixer, frames);
    for (std::size_t i = 0; i < frames; i += 101)
        ASSERT_NEAR(fast.left[i], loop[(2 * i) % loop.size()] * CENTRE, 1e-5f) << "frame " << i;

    // Paused, it is silent; heard again, it goes on from where it stopped.
    Mixer paused = listening();
    paused.setWind(1.0f, 1.0f);
    mixFor(paused, 1000);
    paused.setWind(0.0f, 1.0f);
    EXPECT_EQ(peak(mixFor(paused, 2000).left), 0.0f);
    paused.setWind(1.0f, 1.0f);
    const Mixed resumed = mixFor(paused, 500);
    for (std::size_t i = 0; i < 500; i += 7)
        ASSERT_NEAR(resumed.left[i], loop[1000 + i] * CENTRE, 1e-5f) << "frame " << i;
}

TEST(Mixer, AHumFadesAsOpenAlsInverseDistanceClampedAndSitsOnItsSide)
{
    const auto heard = [](glm::vec3 at) {
        Mixer mixer = listening();
        mixer.setHums({&at, 1});
        mixFor(mixer, 1024); // past the first gains
        return mixFor(mixer, 44100);
    };
    const float ahead = rms(heard(FORWARD * HUM_NEAR_DISTANCE).left);
    ASSERT_GT(ahead, 0.0f);
    // Closer than the near distance it is no louder; twice as far, half as loud.
    EXPECT_NEAR(rms(heard(FORWARD).left) / ahead, 1.0f, 1e-3f);
    EXPECT_NEAR(rms(heard(FORWARD * (2.0f * HUM_NEAR_DISTANCE)).left) / ahead, 0.5f, 1e-3f);
    // Past the far distance it fades no further.
    EXPECT_NEAR(rms(heard(FORWARD * (4.0f * HUM_FAR_DISTANCE)).left) / rms(heard(FORWARD * HUM_FAR_DISTANCE).left),
                1.0f, 1e-3f);
    // To the right of the view: the right ear alone; to the left, the left.
    const Mixed right = heard(RIGHT * HUM_NEAR_DISTANCE);
    EXPECT_NEAR(rms(right.right) / ahead, 1.0f / CENTRE, 1e-3f);
    EXPECT_LT(rms(right.left), 1e-6f);
    const Mixed left = heard(-RIGHT * HUM_NEAR_DISTANCE);
    EXPECT_LT(rms(left.right), 1e-6f);
    EXPECT_NEAR(rms(left.left) / ahead, 1.0f / CENTRE, 1e-3f);
    // Behind, quieter in both ears; straight above counts as ahead.
    const Mixed behind = heard(-FORWARD * HUM_NEAR_DISTANCE);
    EXPECT_NEAR(rms(behind.left) / ahead, BEHIND / CENTRE, 1e-3f);
    EXPECT_NEAR(rms(behind.right) / ahead, BEHIND / CENTRE, 1e-3f);
    EXPECT_NEAR(rms(heard(UP * HUM_NEAR_DISTANCE).right) / ahead, 1.0f, 1e-3f);
}

TEST(Mixer, TheVolumeScalesEverythingAndZeroStopsTheLoops)
{
    const glm::vec3 hum(0.0f, 0.0f, -1.0f);
    const auto playing = [&](float volume) {
        Mixer mixer = listening();
        mixer.setVolume(volume);
        mixer.setWind(0.5f, 1.0f);
        mixer.setHums({&hum, 1});
        mixFor(mixer, 1024);
        return rms(mixFor(mixer, 8192).left);
    };
    EXPECT_NEAR(playing(0.25f) / playing(1.0f), 0.25f, 1e-3f);

    Mixer mixer = listening();
    mixer.setWind(0.5f, 1.0f);
    mixer.setHums({&hum, 1});
    mixFor(mixer, 1024);
    mixer.setVolume(0.0f);
    mixer.setVolume(1.0f);
    mixFor(mixer, 1024); // the gains' ramp down
    EXPECT_EQ(peak(mixFor(mixer, 8192).left), 0.0f) << "the loops stopped with the volume at 0";
}

TEST(Mixer, AGainChangeIsRampedAndManyVoicesStayWithinFullScale)
{
    Mixer mixer = listening();
    mixer.setWind(0.05f, 1.0f);
    mixFor(mixer, 1024);
    mixer.setWind(0.7f, 1.0f);
    const Mixed ramp = mixFor(mixer, 1024, 1024);
    // The first frames after the change are still close to the old gain
    // (the ramp's first 64 frames of 1024 reach 0.09).
    const Samples loop = makeWindLoop();
    const std::vector<float> start(ramp.left.begin(), ramp.left.begin() + 64);
    const std::vector<float> made(loop.begin() + 1024, loop.begin() + 1088);
    EXPECT_LT(rms(start) / (rms(made) * CENTRE), 0.1f);

    for (int i = 0; i < 8; ++i)
        mixer.play(Effect::landing, 1.0f);
    const glm::vec3 hums[MAX_HUMS] = {};
    mixer.setHums(hums);
    const Mixed loud = mixFor(mixer, 8192);
    EXPECT_LE(peak(loud.left), 1.0f);
    EXPECT_LE(peak(loud.right), 1.0f);
}

} // namespace
} // namespace velorun
