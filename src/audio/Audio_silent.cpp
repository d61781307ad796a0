#include "audio/Audio.h"

// The audio layer of a build made without OpenAL Soft (a Windows build whose
// dependencies could not include it): the game plays as on a machine without
// an audio device, and says so once.

namespace velorun {

struct Audio::Device {};

Audio::Audio() = default;

Audio::~Audio() = default;

bool Audio::start(std::string& problem)
{
    problem = "this build of the game was made without OpenAL Soft";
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
