#pragma once
// The game's audio output: one device, the sounds of Sounds.h made at start,
// a few voices that play them. One backend file each: Audio.cpp over OpenAL
// Soft (Linux), Audio_sdl.cpp over SDL2's audio with our own Mixer
// (Windows), Audio_silent.cpp; nothing outside this layer includes their
// headers. Positions and directions are in world units and axes (+y down,
// as everywhere); the listener is set once a frame.
//
//     Audio audio;
//     std::string problem;
//     if (!audio.start(problem))
//         std::cerr << "No sound: " << problem << '\n'; // every call below then does nothing
//     audio.setVolume(0.8f);
//     audio.setListener(camera, forward, up);
//     audio.play(Effect::jump);
//
// A machine without an audio device is an ordinary case: start says so, and
// the game plays on in silence.
#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace velorun {

enum class Effect { jump, landing, death, goal };

// Moving hazards heard at once; the nearest, when there are more.
inline constexpr std::size_t MAX_HUMS = 4;

class Audio {
public:
    Audio();
    // Stops every sound and closes the device.
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the default output device and fills the buffers. False, with the
    // reason in one line, when there is no device, it refuses a context or
    // it does not answer within 2 seconds (the attempt goes on unwatched on
    // a thread of its own); the library's own chatter on standard error
    // while waiting is held back.
    bool start(std::string& problem);
    bool started() const { return device != nullptr; }

    // The gain of everything, 0 to 1.
    void setVolume(float gain);
    // Where the sounds are heard from, looking along forward with up up.
    void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up);
    // One effect, heard at the listener, at this gain (0 to 1). A quiet or
    // muted output skips it.
    void play(Effect effect, float gain = 1.0f);
    // The wind loop: gain 0 pauses it, pitch is its playback rate.
    void setWind(float gain, float pitch);
    // The hum of each moving hazard at these positions, nearest first: the
    // first MAX_HUMS are heard, the hums of the rest stop.
    void setHums(std::span<const glm::vec3> positions);

private:
    struct Device;
    std::unique_ptr<Device> device;
    float volume = 1.0f;
};

} // namespace velorun
