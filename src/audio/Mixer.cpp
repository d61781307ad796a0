#include "audio/Mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace velorun {

namespace {

// Each ear's gain for a sound this many degrees from straight ahead towards
// the right, every 15 degrees from 0 to 180 (the left mirrors it): OpenAL
// Soft's stereo output measured (a steady hum recorded by its wave-file
// output, RMS of each channel against the hum's own), so both backends put
// a sound in the same place. Ahead each ear gets 0.60, a sound from 60 to
// 90 degrees is in one ear alone, and one behind is quieter than ahead.
constexpr std::array<std::array<float, 2>, 13> EARS = {{
    {0.5956f, 0.5956f}, {0.3971f, 0.7797f}, {0.2141f, 0.9211f}, {0.0747f, 0.9985f}, {0.0f, 1.0f},
    {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.9582f}, {0.0192f, 0.8851f}, {0.0788f, 0.7859f},
    {0.1671f, 0.6672f}, {0.2782f, 0.5370f}, {0.4044f, 0.4044f},
}};

// The ears' gains for a sound in this direction (radians from ahead,
// towards the right), linear between the measured ones.
void pan(float angle, float gain, float& left, float& right)
{
    const float degrees = std::min(std::abs(angle) * 180.0f / std::numbers::pi_v<float>, 180.0f);
    const auto at = std::min(static_cast<std::size_t>(degrees / 15.0f), EARS.size() - 2);
    const float part = degrees / 15.0f - static_cast<float>(at);
    const float near = EARS[at][0] + (EARS[at + 1][0] - EARS[at][0]) * part;
    const float far = EARS[at][1] + (EARS[at + 1][1] - EARS[at][1]) * part;
    left = gain * (angle < 0.0f ? far : near);
    right = gain * (angle < 0.0f ? near : far);
}

} // namespace

Mixer::Mixer(int outputRate)
    : jump(makeJumpSound()), landing(makeLandingSound()), death(makeDeathSound()), goal(makeGoalSound()),
      windLoop(makeWindLoop()), humLoop(makeHumLoop()),
      baseRate(static_cast<double>(AUDIO_SAMPLE_RATE) / std::max(1, outputRate))
{
    wind.sound = &windLoop;
    wind.looping = true;
    for (Voice& hum : hums) {
        hum.sound = &humLoop;
        hum.looping = true;
        hum.gain = HUM_GAIN;
        hum.rate = baseRate;
    }
}

void Mixer::setVolume(float gain)
{
    volume = gain;
    if (volume <= 0.0f)
        stopLoops();
}

void Mixer::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up)
{
    listener = position;
    const glm::vec3 side = glm::cross(forward, up);
    const float length = glm::length(side);
    const float ahead = glm::length(forward);
    if (length > 0.0f && std::isfinite(length) && ahead > 0.0f && std::isfinite(ahead)) {
        rightward = side / length;
        facing = forward / ahead;
    }
}

void Mixer::play(Effect effect, float gain)
{
    // An idle voice, else the one that started longest ago.
    std::size_t at = oldestEffect;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const std::size_t candidate = (oldestEffect + i) % effects.size();
        if (!effects[candidate].playing) {
            at = candidate;
            break;
        }
    }
    oldestEffect = (at + 1) % effects.size();
    const Samples* sounds[] = {&jump, &landing, &death, &goal};
    Voice& voice = effects[at];
    voice = Voice{};
    voice.sound = sounds[static_cast<std::size_t>(effect)];
    voice.rate = baseRate;
    voice.gain = std::min(gain, 1.0f);
    voice.playing = true;
}

void Mixer::setWind(float gain, float pitch)
{
    if (!(gain > 0.0f)) {
        wind.playing = false; // paused: it goes on from here
        return;
    }
    wind.gain = gain;
    wind.rate = baseRate * (std::isfinite(pitch) ? std::max(pitch, 0.0f) : 1.0f);
    if (!wind.playing) {
        wind.playing = true;
        wind.fresh = true;
    }
}

void Mixer::setHums(std::span<const glm::vec3> positions)
{
    for (std::size_t i = 0; i < hums.size(); ++i) {
        Voice& hum = hums[i];
        if (i >= positions.size()) {
            hum.playing = false;
            continue;
        }
        hum.at = positions[i];
        if (!hum.playing) {
            hum.playing = true;
            hum.fresh = true;
            hum.position = 0.0;
        }
    }
}

void Mixer::stopLoops()
{
    wind.playing = false;
    for (Voice& hum : hums)
        hum.playing = false;
}

void Mixer::earGains(const Voice& voice, float& left, float& right) const
{
    const float gain = voice.gain * volume;
    if (voice.sound != &humLoop) {
        pan(0.0f, gain, left, right);
        return;
    }
    const glm::vec3 away = voice.at - listener;
    const float distance = glm::length(away);
    if (!std::isfinite(distance)) {
        left = right = 0.0f;
        return;
    }
    const float clamped = std::clamp(distance, HUM_NEAR_DISTANCE, HUM_FAR_DISTANCE);
    // Straight above, below or at the listener counts as ahead.
    const float angle = std::atan2(glm::dot(away, rightward), glm::dot(away, facing));
    pan(distance > 0.0f ? angle : 0.0f, gain * HUM_NEAR_DISTANCE / clamped, left, right);
}

void Mixer::mixVoice(Voice& voice, float* out, std::size_t frames)
{
    float left = 0.0f;
    float right = 0.0f;
    earGains(voice, left, right);
    if (voice.fresh) {
        voice.left = left;
        voice.right = right;
        voice.fresh = false;
    }
    const Samples& sound = *voice.sound;
    const std::size_t size = sound.size();
    const float stepLeft = (left - voice.left) / static_cast<float>(frames);
    const float stepRight = (right - voice.right) / static_cast<float>(frames);
    float gainLeft = voice.left;
    float gainRight = voice.right;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (voice.position >= static_cast<double>(size)) {
            if (!voice.looping) {
                voice.playing = false;
                break;
            }
            voice.position = std::fmod(voice.position, static_cast<double>(size));
        }
        // Linear between neighbours; a loop's last sample runs on into its first.
        const auto index = static_cast<std::size_t>(voice.position);
        const auto part = static_cast<float>(voice.position - static_cast<double>(index));
        const std::size_t next = index + 1 < size ? index + 1 : (voice.looping ? 0 : index);
        const float sample = sound[index] + (sound[next] - sound[index]) * part;
        gainLeft += stepLeft;
        gainRight += stepRight;
        out[2 * frame] += sample * gainLeft;
        out[2 * frame + 1] += sample * gainRight;
        voice.position += voice.rate;
    }
    voice.left = left;
    voice.right = right;
}

void Mixer::mix(float* out, std::size_t frames)
{
    std::fill(out, out + 2 * frames, 0.0f);
    if (frames == 0)
        return;
    for (Voice& voice : effects)
        if (voice.playing)
            mixVoice(voice, out, frames);
    if (wind.playing)
        mixVoice(wind, out, frames);
    for (Voice& hum : hums)
        if (hum.playing)
            mixVoice(hum, out, frames);
    for (std::size_t i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace velorun
