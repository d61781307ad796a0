#include "audio/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velorun {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Lengths, seconds.
constexpr double JUMP_LENGTH = 0.16;
constexpr double LANDING_LENGTH = 0.3;
constexpr double DEATH_LENGTH = 0.7;
constexpr double GOAL_LENGTH = 1.3;
// A loop's length holds a whole number of every period in it: 2 s of wind
// gusts at 0.5 Hz, 1 s of a hum at whole hertz.
constexpr double WIND_LENGTH = 2.0;
constexpr double HUM_LENGTH = 1.0;
// The wind's noise runs this long past its loop and is faded into the
// loop's start, so the end leads into the start as noise does.
constexpr double WIND_SEAM = 0.25;

// The wind's noise is filtered WIND_POLES times at this frequency: the rush
// stays mostly below the jump's band, so a jump is heard over any wind, and
// falls 24 dB an octave above it, so that played at its top pitch nothing of
// it reaches the hiss above 6 kHz (two poles left it there, 40 to 50 dB
// under the rush).
constexpr double WIND_CUTOFF_HZ = 300.0;
constexpr int WIND_POLES = 4;

// Peaks after normalising, below full scale so that a few sounds at once
// rarely clip.
constexpr float EFFECT_PEAK = 0.6f;
constexpr float LANDING_PEAK = 0.9f; // before landingGain
constexpr float HUM_PEAK = 0.5f;
constexpr float WIND_RMS = 0.3f;

std::size_t sampleCount(double seconds)
{
    return static_cast<std::size_t>(seconds * AUDIO_SAMPLE_RATE);
}

double timeOf(std::size_t sample)
{
    return static_cast<double>(sample) / AUDIO_SAMPLE_RATE;
}

// A quick rise (no click at the start) into an exponential fall that has
// died away by the sound's end (none there either).
double envelope(double t, double length, double attack, double decay)
{
    const double rise = std::min(1.0, t / attack);
    const double fade = std::min(1.0, (length - t) / attack);
    return rise * std::exp(-t / decay) * std::max(0.0, fade);
}

// The same noise on every machine and at every start.
class Noise {
public:
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state = 0x9E3779B9u;
};

// A one-pole low-pass filter.
class LowPass {
public:
    explicit LowPass(double cutoffHz) : k(static_cast<float>(1.0 - std::exp(-TWO_PI * cutoffHz / AUDIO_SAMPLE_RATE))) {}
    float operator()(float in)
    {
        out += k * (in - out);
        return out;
    }

private:
    float k;
    float out = 0.0f;
};

float peakOf(const Samples& samples)
{
    float largest = 0.0f;
    for (float s : samples)
        largest = std::max(largest, std::abs(s));
    return largest;
}

void scaleToPeak(Samples& samples, float peak)
{
    const float largest = peakOf(samples);
    if (largest > 0.0f)
        for (float& s : samples)
            s *= peak / largest;
}

// A tone whose frequency moves exponentially from one value to another over
// the sound, with some of its harmonics; the phase is carried across, so the
// sweep stays smooth.
Samples sweep(double length, double fromHz, double toHz, const std::vector<float>& harmonics, double decay)
{
    Samples samples(sampleCount(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = timeOf(i);
        const double hz = fromHz * std::pow(toHz / fromHz, t / length);
        double value = 0.0;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            value += harmonics[h] * std::sin(static_cast<double>(h + 1) * phase);
        samples[i] = static_cast<float>(value * envelope(t, length, 0.004, decay));
        phase += TWO_PI * hz / AUDIO_SAMPLE_RATE;
    }
    return samples;
}

// Where a speed lies between two speeds, 0 to 1; 0 for a speed that is not a
// number.
float between(float speed, float low, float high)
{
    const float share = (speed - low) / (high - low);
    return share > 0.0f ? std::min(share, 1.0f) : 0.0f;
}

} // namespace

Samples makeJumpSound()
{
    // A pure tone: a harmonic would reach into the goal's band.
    Samples samples = sweep(JUMP_LENGTH, JUMP_LOW_HZ, JUMP_HIGH_HZ, {1.0f}, 0.05);
    scaleToPeak(samples, EFFECT_PEAK);
    return samples;
}

Samples makeLandingSound()
{
    // A falling low tone for the body, a short burst of dull noise for the
    // impact.
    Samples samples = sweep(LANDING_LENGTH, 95.0, 45.0, {1.0f, 0.3f}, 0.07);
    Noise noise;
    LowPass dull(220.0);
    LowPass duller(220.0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += 2.5f * duller(dull(noise.next())) *
                      static_cast<float>(envelope(timeOf(i), LANDING_LENGTH, 0.002, 0.03));
    scaleToPeak(samples, LANDING_PEAK);
    return samples;
}

Samples makeDeathSound()
{
    // A buzz falling two octaves: a sawtooth's first harmonics.
    Samples samples = sweep(DEATH_LENGTH, 440.0, 110.0, {1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f}, 0.3);
    scaleToPeak(samples, EFFECT_PEAK);
    return samples;
}

Samples makeGoalSound()
{
    // C6, E6, G6, C7 struck one after the other, each ringing on.
    constexpr double NOTES[] = {GOAL_FIRST_HZ, 1318.5, 1568.0, 2093.0};
    constexpr double NOTE_GAP = 0.09; // seconds between strikes
    Samples samples(sampleCount(GOAL_LENGTH));
    for (std::size_t n = 0; n < std::size(NOTES); ++n) {
        const double start = NOTE_GAP * static_cast<double>(n);
        const double length = GOAL_LENGTH - start;
        for (std::size_t i = sampleCount(start); i < samples.size(); ++i) {
            const double t = timeOf(i) - start;
            const double phase = TWO_PI * NOTES[n] * t;
            samples[i] += static_cast<float>((std::sin(phase) + 0.2 * std::sin(2.0 * phase)) *
                                             envelope(t, length, 0.003, 0.3));
        }
    }
    scaleToPeak(samples, EFFECT_PEAK);
    return samples;
}

Samples makeWindLoop()
{
    const std::size_t length = sampleCount(WIND_LENGTH);
    const std::size_t seam = sampleCount(WIND_SEAM);
    Noise noise;
    std::vector<LowPass> poles(WIND_POLES, LowPass(WIND_CUTOFF_HZ));
    // The filters' own start-up is not part of the loop.
    const std::size_t settle = sampleCount(0.1);
    Samples raw(length + seam);
    for (std::size_t i = 0; i < settle + raw.size(); ++i) {
        float value = noise.next();
        for (LowPass& pole : poles)
            value = pole(value);
        if (i >= settle)
            raw[i - settle] = value;
    }
    Samples samples(length);
    for (std::size_t i = 0; i < length; ++i) {
        float value = raw[i];
        // The noise that would have followed the loop's end fades out over
        // the start as the start fades in: equal power, as both are noise.
        if (i < seam) {
            const double in = static_cast<double>(i) / static_cast<double>(seam);
            value = static_cast<float>(raw[i] * std::sqrt(in) + raw[length + i] * std::sqrt(1.0 - in));
        }
        // Gusts: one slow swell per loop.
        const double gust = 1.0 + 0.25 * std::sin(TWO_PI * timeOf(i) / WIND_LENGTH);
        samples[i] = static_cast<float>(value * gust);
    }
    double power = 0.0;
    for (float s : samples)
        power += static_cast<double>(s) * s;
    const float rms = static_cast<float>(std::sqrt(power / static_cast<double>(length)));
    if (rms > 0.0f)
        for (float& s : samples)
            s *= WIND_RMS / rms;
    // Noise has rare high peaks: those, not the loudness, must stay in range.
    if (peakOf(samples) > 1.0f)
        scaleToPeak(samples, 1.0f);
    return samples;
}

Samples makeHumLoop()
{
    // 55 Hz and its next harmonics, throbbing four times a second.
    Samples samples(sampleCount(HUM_LENGTH));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = timeOf(i);
        const double tone = std::sin(TWO_PI * 55.0 * t) + 0.5 * std::sin(TWO_PI * 110.0 * t) +
                            0.3 * std::sin(TWO_PI * 165.0 * t) + 0.1 * std::sin(TWO_PI * 220.0 * t);
        samples[i] = static_cast<float>(tone * (0.8 + 0.2 * std::sin(TWO_PI * 4.0 * t)));
    }
    scaleToPeak(samples, HUM_PEAK);
    return samples;
}

float landingGain(float fallSpeed)
{
    // Loudness is heard roughly as the root of the gain here: a middling fall
    // still sounds middling rather than faint.
    return std::sqrt(between(fallSpeed, LANDING_QUIET_SPEED, LANDING_LOUDEST_SPEED));
}

WindLevel windLevel(float horizontalSpeed)
{
    const float share = between(horizontalSpeed, WIND_CALM_SPEED, WIND_TOP_SPEED);
    return {WIND_MAX_GAIN * share, WIND_MIN_PITCH + (WIND_MAX_PITCH - WIND_MIN_PITCH) * share};
}

} // namespace velorun
