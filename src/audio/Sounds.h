#pragma once
// The game's sounds, made by our own code at start-up (there are no sample
// files): four short effects and two loops, as mono samples in [-1, 1] at
// AUDIO_SAMPLE_RATE, and how loud and how high the speed-driven ones play.
// Nothing here touches a device, so every sound can be checked without
// speakers.
//
//     const Samples jump = makeJumpSound();          // played as it is
//     const WindLevel wind = windLevel(speed);       // the wind loop's gain and pitch now
//
// Each effect keeps to a band of its own, so the sounds stay apart when they
// overlap (a landing and the next jump), and a recording can tell them apart:
// the landing and the hum are low, the wind is low-passed noise, the jump
// sweeps through JUMP_LOW_HZ..JUMP_HIGH_HZ and the goal is a chime from
// GOAL_FIRST_HZ up.
#include <cstddef>
#include <vector>

namespace velorun {

inline constexpr int AUDIO_SAMPLE_RATE = 44100; // samples per second

inline constexpr float JUMP_LOW_HZ = 500.0f;
inline constexpr float JUMP_HIGH_HZ = 900.0f;
inline constexpr float GOAL_FIRST_HZ = 1046.5f; // C6, the chime's first note

// Falls slower than this land without a sound (a step down), a fall this
// fast lands at full loudness; units per second.
inline constexpr float LANDING_QUIET_SPEED = 3.0f;
inline constexpr float LANDING_LOUDEST_SPEED = 45.0f;
// Below this horizontal speed there is no wind; units per second. Past
// WIND_TOP_SPEED it neither grows louder nor higher: the speed is uncapped,
// a pitch is not.
inline constexpr float WIND_CALM_SPEED = 4.0f;
inline constexpr float WIND_TOP_SPEED = 80.0f;
inline constexpr float WIND_MAX_GAIN = 0.45f;
inline constexpr float WIND_MIN_PITCH = 0.6f;
inline constexpr float WIND_MAX_PITCH = 2.2f;

// Effects that may sound at once (a landing, the jump off it, the goal);
// a further one takes the place of the oldest.
inline constexpr std::size_t EFFECT_VOICES = 6;
// A hum is at full loudness this close (units) and fades with distance
// beyond it; past HUM_FAR_DISTANCE it fades no further.
inline constexpr float HUM_NEAR_DISTANCE = 6.0f;
inline constexpr float HUM_FAR_DISTANCE = 80.0f;
inline constexpr float HUM_GAIN = 0.8f;

using Samples = std::vector<float>;

// A rising blip.
Samples makeJumpSound();
// A low thud, at full loudness (landingGain scales it).
Samples makeLandingSound();
// A falling buzz.
Samples makeDeathSound();
// A rising four-note chime.
Samples makeGoalSound();
// Loops: the last sample runs on into the first without a click.
Samples makeWindLoop();
// A low machine hum, for a moving deadly body.
Samples makeHumLoop();

// The landing's gain, 0 to 1, for a body coming down at this speed.
float landingGain(float fallSpeed);

struct WindLevel {
    float gain = 0.0f;  // 0 to WIND_MAX_GAIN
    float pitch = 1.0f; // playback rate of the loop
};
// The wind for a body moving this fast across the ground.
WindLevel windLevel(float horizontalSpeed);

} // namespace velorun
