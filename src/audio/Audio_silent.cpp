#include "audio/Audio.h"

// The audio layer of a Windows build made without SDL2 (its dependencies
// built by hand without it): the game plays as on a machine without an
// audio device, and says so once.

namespace velorun {

struct Audio::Device {};

Audio::Audio() = default;

Audio::~Audio() = default;

bool Audio::start(std::string& problem)
{
    problem = "this build of the game was made without SDL2's audio";
    return false;
}

void Audio::setVolume(float gain)
{
    volume = gain;
}

void Audio::setListener(const glm::vec3&, const glm::vec3&, const glm::vec3&) {}

void Audio::play(Effect, float) {}

void Audio::setWind(float, float) {}

void Audio::setHums(std::span<const glm::vec3>) {}

} // namespace velorun
