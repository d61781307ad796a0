/*
 * Plays the game's synthesized sounds through one OpenAL device and context. start opens them on a
 * helper thread, fills one buffer per sound and creates the sources; until it succeeds, device
 * stays null and the playback calls return early. Effects share a ring of voices at the listener,
 * the wind has one looping source there, and hums loop at world positions and fade with distance.
 * The stored volume gates play, setWind and setHums, and reaching zero halts the loops, which
 * later calls start again.
 */
#include "audio/Audio.h"

#include "audio/OpenWithinBound.h"
#include "audio/QuietStderr.h"
#include "audio/Sounds.h"

#include <al.h>
#include <alc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velorun {

namespace {

// These values index Device::buffers, so a new sound goes before BUFFER_COUNT and needs its own
// fill in make.
enum Buffer : std::size_t { JUMP, LANDING, DEATH, GOAL, WIND, HUM, BUFFER_COUNT };

std::size_t bufferOf(Effect effect)
{
    switch (effect) {
    case Effect::jump:
        return JUMP;
    case Effect::landing:
        return LANDING;
    case Effect::death:
        return DEATH;
    case Effect::goal:
        return GOAL;
    }
    return JUMP;
}

// 16-bit samples: every OpenAL takes them, not every one takes floats.
void fill(ALuint buffer, const Samples& samples)
{
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
        // Clamping first keeps the scaled value within int16_t: 1.5 becomes 1.0 and then 32767,
        // while 0.5 gives 16384.
        return static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    // The size is in bytes, not samples. OpenAL copies the data, so pcm may go when this returns.
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 AUDIO_SAMPLE_RATE);
}

bool playing(ALuint source)
{
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// A source heard as if at the listener, whichever way it turns.
void atListener(ALuint source)
{
    // With a relative source the position is an offset from the listener, so zero keeps it there
    // as the listener moves.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
}

// A device and its context on it (either may be null).
struct Opened {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

// Runs on the helper thread, so it leaves making the context current to start. Without a device,
// both handles are null.
Opened openDefault()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    return {device, device != nullptr ? alcCreateContext(device, nullptr) : nullptr};
}

// Used when an open finishes after start stopped waiting. The context goes first, as a device
// cannot be closed while it still has one.
void closeOpened(const Opened& opened)
{
    if (opened.context != nullptr)
        alcDestroyContext(opened.context);
    if (opened.device != nullptr)
        alcCloseDevice(opened.device);
}

} // namespace

struct Audio::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::array<ALuint, BUFFER_COUNT> buffers{};
    std::array<ALuint, EFFECT_VOICES> voices{};
    std::size_t oldestVoice = 0;
    ALuint wind = 0;
    std::array<ALuint, MAX_HUMS> hums{};
    bool made = false; // the buffers and sources above exist

    ~Device()
    {
        // Sources go before buffers, because a buffer still attached to a source cannot be
        // deleted.
        if (made) {
            alDeleteSources(static_cast<ALsizei>(voices.size()), voices.data());
            alDeleteSources(1, &wind);
            alDeleteSources(static_cast<ALsizei>(hums.size()), hums.data());
            alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
        }
        alcMakeContextCurrent(nullptr);
        if (context != nullptr)
            alcDestroyContext(context);
        if (device != nullptr)
            alcCloseDevice(device);
    }

    // The buffers and sources; false when the device could not hold them.
    bool make()
    {
        // Clears any earlier error, so the check below speaks only for the generating calls.
        alGetError();
        alGenBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
        alGenSources(static_cast<ALsizei>(voices.size()), voices.data());
        alGenSources(1, &wind);
        alGenSources(static_cast<ALsizei>(hums.size()), hums.data());
        made = alGetError() == AL_NO_ERROR;
        if (!made)
            return false;
        fill(buffers[JUMP], makeJumpSound());
        fill(buffers[LANDING], makeLandingSound());
        fill(buffers[DEATH], makeDeathSound());
        fill(buffers[GOAL], makeGoalSound());
        fill(buffers[WIND], makeWindLoop());
        fill(buffers[HUM], makeHumLoop());
        for (ALuint voice : voices)
            atListener(voice);
        atListener(wind);
        alSourcei(wind, AL_BUFFER, static_cast<ALint>(buffers[WIND]));
        alSourcei(wind, AL_LOOPING, AL_TRUE);
        // A hum at twice HUM_NEAR_DISTANCE has half its gain, if that is still within
        // HUM_FAR_DISTANCE. Sources set by atListener have no rolloff and are unaffected.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        for (ALuint hum : hums) {
            alSourcei(hum, AL_BUFFER, static_cast<ALint>(buffers[HUM]));
            alSourcei(hum, AL_LOOPING, AL_TRUE);
            alSourcef(hum, AL_GAIN, HUM_GAIN);
            alSourcef(hum, AL_REFERENCE_DISTANCE, HUM_NEAR_DISTANCE);
            alSourcef(hum, AL_MAX_DISTANCE, HUM_FAR_DISTANCE);
        }
        // Covers the fills and source settings. On failure made stays true, so the destructor
        // still deletes everything.
        return alGetError() == AL_NO_ERROR;
    }

    // An idle voice, else the one that started longest ago.
    ALuint voice()
    {
        // The search wraps from oldestVoice: with four voices, oldestVoice 2 and voices 2 and 3
        // busy, an idle voice 0 is returned and oldestVoice becomes 1.
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const std::size_t at = (oldestVoice + i) % voices.size();
            if (!playing(voices[at])) {
                oldestVoice = (at + 1) % voices.size();
                return voices[at];
            }
        }
        const ALuint taken = voices[oldestVoice];
        oldestVoice = (oldestVoice + 1) % voices.size();
        // A source's buffer can't be changed while it plays, and play attaches a new one next.
        alSourceStop(taken);
        return taken;
    }

    void stopLoops()
    {
        // Pausing keeps the wind's place in its loop; a stopped hum starts from its beginning.
        alSourcePause(wind);
        for (ALuint hum : hums)
            alSourceStop(hum);
    }
};

Audio::Audio() = default;

Audio::~Audio() = default;

bool Audio::start(std::string& problem)
{
    // Held locally until every step succeeds, so an early return releases whatever was opened and
    // leaves device as it was.
    auto opened = std::make_unique<Device>();
    {
        const QuietStderr quiet;
        Opened handle;
        if (std::string unanswered = openWithinBound<Opened>(openDefault, closeOpened, handle); !unanswered.empty()) {
            problem = std::move(unanswered);
            return false;
        }
        opened->device = handle.device;
        opened->context = handle.context;
    }
    if (opened->device == nullptr) {
        problem = "no audio output device could be opened";
        return false;
    }
    if (opened->context == nullptr || !alcMakeContextCurrent(opened->context)) {
        problem = "the audio device refused a context";
        return false;
    }
    if (!opened->make()) {
        problem = "the audio device could not take the game's sounds";
        return false;
    }
    device = std::move(opened);
    // Applies a volume that was set before there was a device.
    setVolume(volume);
    return true;
}

void Audio::setVolume(float gain)
{
    // NaN and infinities become silence; 1.5 becomes 1.
    volume = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
    if (!device)
        return;
    alListenerf(AL_GAIN, volume);
    if (volume <= 0.0f)
        device->stopLoops();
}

void Audio::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up)
{
    if (!device)
        return;
    // OpenAL expects forward first, then up, in one array of six.
    const ALfloat orientation[] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

void Audio::play(Effect effect, float gain)
{
    // Written as a negation so that a NaN gain is skipped too.
    if (!device || volume <= 0.0f || !(gain > 0.0f))
        return;
    const ALuint voice = device->voice();
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(device->buffers[bufferOf(effect)]));
    alSourcef(voice, AL_GAIN, std::min(gain, 1.0f));
    alSourcePlay(voice);
}

void Audio::setWind(float gain, float pitch)
{
    if (!device || volume <= 0.0f)
        return;
    const ALuint wind = device->wind;
    if (!(gain > 0.0f)) {
        alSourcePause(wind);
        return;
    }
    alSourcef(wind, AL_GAIN, gain);
    alSourcef(wind, AL_PITCH, pitch);
    // Playing a source that already plays would restart it, so repeated calls only adjust gain and
    // pitch. A paused wind resumes where it was.
    if (!playing(wind))
        alSourcePlay(wind);
}

void Audio::setHums(std::span<const glm::vec3> positions)
{
    if (!device || volume <= 0.0f)
        return;
    // Each source follows the position at its own index: with two positions, hums 0 and 1 sound
    // and the others stop.
    for (std::size_t i = 0; i < MAX_HUMS; ++i) {
        const ALuint hum = device->hums[i];
        if (i >= positions.size()) {
            alSourceStop(hum);
            continue;
        }
        alSource3f(hum, AL_POSITION, positions[i].x, positions[i].y, positions[i].z);
        if (!playing(hum))
            alSourcePlay(hum);
    }
}

} // namespace velorun
