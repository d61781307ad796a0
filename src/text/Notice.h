#pragma once
// A line for the player over the game, for a few seconds: why a level they
// asked for (F5, the course list, a restart after an edit) was not loaded,
// in red; or, in white for a shorter while, that F5 loaded it. Made the
// first time there is one, so a game that never shows one draws what it drew
// before.
#include <glm/glm.hpp>

#include <string>

namespace velorun {

class AnimatedText;
class GameNode;

constexpr glm::vec3 NOTICE_COLOUR{1.0f, 0.4f, 0.35f}; // the slower time's red
constexpr float NOTICE_HOLD_TIME = 6.0f;              // seconds

// Shows text as the notice, made below parent the first time (notice null).
void showNotice(AnimatedText*& notice, GameNode& parent, const std::string& text, glm::vec3 colour = NOTICE_COLOUR,
                float holdTime = NOTICE_HOLD_TIME);

} // namespace velorun
