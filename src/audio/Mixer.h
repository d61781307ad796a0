#pragma once
// Our own mixer, for an output that only takes samples (SDL's audio): the
// game's few voices mixed into interleaved stereo floats, with what OpenAL
// Soft does for the other backend: an effect plays at the listener at its
// gain, the wind loops at its gain and playback rate, and each hum loops
// where its hazard is, fading with distance as OpenAL's inverse distance
// clamped between HUM_NEAR_DISTANCE and HUM_FAR_DISTANCE, panned by its
// direction from the view as OpenAL Soft's stereo output pans (measured).
//
//     Mixer mixer(44100);
//     mixer.play(Effect::jump, 1.0f);
//     mixer.mix(out, frames);         // out holds 2 * frames floats, left first
//
// Gains move to their new values over one mix() call, so a change is never a
// click. Nothing here is locked: the backend calls mix() from its audio
// thread and the rest from the game's, under one lock of its own.
#include "audio/Audio.h"
#include "audio/Sounds.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <span>

namespace velorun {

class Mixer {
public:
    // Mixes for an output taking outputRate frames a second (the sounds are
    // made at AUDIO_SAMPLE_RATE).
    explicit Mixer(int outputRate);

    // Everything's gain, 0 to 1; 0 also stops the loops.
    void setVolume(float gain);
    void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up);
    void play(Effect effect, float gain);
    // gain 0 pauses the wind where it is; pitch is its playback rate.
    void setWind(float gain, float pitch);
    // The first MAX_HUMS positions hum; a hum beyond them stops (and starts
    // from its beginning when it is heard again).
    void setHums(std::span<const glm::vec3> positions);

    // The next frames of the output, 2 * frames floats, each in [-1, 1].
    void mix(float* out, std::size_t frames);

private:
    struct Voice {
        const Samples* sound = nullptr;
        double position = 0.0; // in the sound's samples
        double rate = 1.0;     // sound samples a frame of the output
        bool looping = false;
        bool playing = false;
        float gain = 0.0f;
        glm::vec3 at{0.0f};    // a hum's place
        float left = 0.0f;     // the gains of the last mix() call's end
        float right = 0.0f;
        bool fresh = true;     // just started: its gains need no ramp
    };

    // The ears' gains of a voice now, volume included.
    void earGains(const Voice& voice, float& left, float& right) const;
    void mixVoice(Voice& voice, float* out, std::size_t frames);
    void stopLoops();

    Samples jump, landing, death, goal, windLoop, humLoop;
    double baseRate;
    float volume = 1.0f;
    glm::vec3 listener{0.0f};
    glm::vec3 rightward{1.0f, 0.0f, 0.0f};
    glm::vec3 facing{0.0f, 0.0f, -1.0f};
    std::array<Voice, EFFECT_VOICES> effects{};
    std::size_t oldestEffect = 0;
    Voice wind;
    std::array<Voice, MAX_HUMS> hums{};
};

} // namespace velorun
