#include "audio/Audio.h"

// The audio layer over SDL2's audio output (the Windows build: WASAPI, else
// DirectSound or the older waveOut; SDL_AUDIODRIVER=disk writes what would
// play to a file instead). SDL only asks for samples, so our own Mixer makes
// them, on SDL's audio thread, under one lock shared with the game's calls.

#include "audio/Mixer.h"
#include "audio/OpenWithinBound.h"
#include "audio/QuietStderr.h"
#include "audio/Sounds.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace velorun {

namespace {

// Frames SDL asks for at a time: 23 ms, about what OpenAL Soft buffers.
constexpr Uint16 CALLBACK_FRAMES = 1024;

// What the game's thread and SDL's audio thread share.
struct Voices {
    std::mutex mutex;
    Mixer mixer{AUDIO_SAMPLE_RATE};
};

void fillFrom(void* userdata, Uint8* stream, int bytes)
{
    auto& voices = *static_cast<Voices*>(userdata);
    const std::lock_guard lock(voices.mutex);
    voices.mixer.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

// Opens the default device, paused; 0 when there is none.
SDL_AudioDeviceID openDefault(Voices* voices)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    // Floats at the sounds' own rate, in stereo: SDL converts to what the
    // device takes.
    SDL_AudioSpec wanted{};
    wanted.freq = AUDIO_SAMPLE_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = CALLBACK_FRAMES;
    wanted.callback = fillFrom;
    wanted.userdata = voices;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
}

void closeOpened(SDL_AudioDeviceID device)
{
    if (device != 0) {
        // Waits for a callback under way; none comes after.
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

} // namespace

struct Audio::Device {
    std::shared_ptr<Voices> voices = std::make_shared<Voices>();
    SDL_AudioDeviceID id = 0;

    ~Device() { closeOpened(id); }
};

Audio::Audio() = default;

Audio::~Audio() = default;

bool Audio::start(std::string& problem)
{
    auto opened = std::make_unique<Device>();
    {
        const QuietStderr quiet;
        // The helper keeps the voices alive, for a device it opens late.
        auto open = [voices = opened->voices] { return openDefault(voices.get()); };
        if (std::string unanswered = openWithinBound<SDL_AudioDeviceID>(open, closeOpened, opened->id);
            !unanswered.empty()) {
            problem = std::move(unanswered);
            return false;
        }
    }
    if (opened->id == 0) {
        problem = "no audio output device could be opened";
        return false;
    }
    device = std::move(opened);
    setVolume(volume);
    SDL_PauseAudioDevice(device->id, 0);
    return true;
}

void Audio::setVolume(float gain)
{
    volume = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
    if (!device)
        return;
    const std::lock_guard lock(device->voices->mutex);
    device->voices->mixer.setVolume(volume);
}

void Audio::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up)
{
    if (!device)
        return;
    const std::lock_guard lock(device->voices->mutex);
    device->voices->mixer.setListener(position, forward, up);
}

void Audio::play(Effect effect, float gain)
{
    if (!device || volume <= 0.0f || !(gain > 0.0f))
        return;
    const std::lock_guard lock(device->voices->mutex);
    device->voices->mixer.play(effect, gain);
}

void Audio::setWind(float gain, float pitch)
{
    if (!device || volume <= 0.0f)
        return;
    const std::lock_guard lock(device->voices->mutex);
    device->voices->mixer.setWind(gain, pitch);
}

void Audio::setHums(std::span<const glm::vec3> positions)
{
    if (!device || volume <= 0.0f)
        return;
    const std::lock_guard lock(device->voices->mutex);
    device->voices->mixer.setHums(positions);
}

} // namespace velorun
