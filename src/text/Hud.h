#pragma once
// The four HUD texts of a run, in drawing order: the title and the credits
// line (shown for 5 s, then faded out over 0.5 s), the timer near the bottom
// left, and the win message shown once the run is finished. All white, in
// the HUD font (id 0).
#include "AnimatedText.h"
#include "ConditionalText.h"
#include "TextNode.h"
#include "run/RunTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velorun {

constexpr const char* HUD_TITLE_TEXT = "VELORUN";
constexpr const char* HUD_CREDITS_TEXT = "A game by the Velorun team";
constexpr const char* HUD_TIMER_INITIAL_TEXT = "00:00";
constexpr const char* HUD_WIN_TEXT = "You win!";
// Shown until the run's clock starts with the first strafe or jump.
constexpr const char* HUD_START_HINT_TEXT = "Turn to look, A/D to strafe, Space to jump";
// Shown while practice mode is on, or the run has had practice: it will not be kept.
constexpr const char* HUD_PRACTICE_TEXT = "PRACTICE";
constexpr float HUD_INTRO_HOLD_TIME = 5.0f; // seconds the title and credits stay fully visible
constexpr float HUD_INTRO_FADE_TIME = 0.5f; // seconds they take to fade out

struct Hud {
    AnimatedText* title;
    AnimatedText* credits;
    TextNode* timer;            // its text is replaced every frame (the run's clock, formatRunTime)
    ConditionalText* winMessage;
};

// What the player's runs add below the design's four texts, drawn after them
// and hidden with them by F3: the speedometer above the timer, the personal
// best and the death count above that, and the finish time against the best
// beside "You win!".
struct RunHud {
    TextNode* speed;            // "57 u/s", horizontal speed
    TextNode* best;             // "PB 00:29.017", empty until a best exists
    ConditionalText* difference; // "-1.250" (faster, green) or "+0.412" (red), while finished
    TextNode* split;            // "CP 2  00:07.533" for a few seconds after a checkpoint
    TextNode* splitDifference;  // "-0.212" (green) or "+0.107" (red) under it, against the best's split
    TextNode* deaths;           // "Deaths 3", empty until the first death
    TextNode* startHint;        // HUD_START_HINT_TEXT until the clock starts, else empty
};

// What a player may add to the HUD, each off until asked for: the keys
// display at the bottom right (A, D, Space, lit while held), the frame
// rate at the top right and, in practice, PRACTICE at the top left.
struct ExtrasHud {
    TextNode* keyA;
    TextNode* keyD;
    TextNode* keySpace;
    TextNode* frameRate; // "60 fps"
    TextNode* practice;  // HUD_PRACTICE_TEXT at the top left, while practiceShown
    bool keysShown = false;
    bool frameRateShown = false;
    bool practiceShown = false;
    // Frames and seconds since the counter last changed: it shows the rate
    // over about half a second, steadier than one frame's.
    int frames = 0;
    double seconds = 0.0;
};

// The run's keys held in this frame.
struct ShownKeys {
    bool a = false;
    bool d = false;
    bool space = false;
};

ExtrasHud createExtrasHud(GameNode& parent);
// This frame's: the run's keys and how long the frame before it took (seconds).
void updateExtrasHud(ExtrasHud& hud, ShownKeys keys, double frameSeconds);

// How red the picture is washed (0 to DEATH_FLASH_STRENGTH) this long after a
// death (seconds of run time; none: no death yet): fading out over
// DEATH_FLASH_SECONDS.
constexpr float DEATH_FLASH_SECONDS = 0.3f;
constexpr float DEATH_FLASH_STRENGTH = 0.55f;
float deathFlash(std::optional<double> sinceDeath);

// What F5 shows for RELOADED_NOTICE_SECONDS once the level's file at path was
// loaded again: "Reloaded <file>", the file's name made printable.
constexpr float RELOADED_NOTICE_SECONDS = 2.0f;
std::string reloadedNotice(const std::string& path);

// Creates the four nodes on the heap (never freed, like the rest of the
// scene), sets their alignment and positioning, and appends them to parent in
// drawing order. The win message watches *finished (the game's flag).
Hud createHud(GameNode& parent, const bool* finished);

RunHud createRunHud(GameNode& parent, const bool* finished);
// Texts for this frame: the horizontal speed in units/s, the best time in
// seconds (none: no text), and the finish against the previous best in
// milliseconds (none: no text).
void updateRunHud(RunHud& hud, float speed, std::optional<double> best, std::optional<int64_t> difference);
// The checkpoint split to show now (none: no text) and the run's deaths (0:
// no text).
void updateRunMarks(RunHud& hud, const std::optional<SplitMark>& split, uint32_t deaths);

} // namespace velorun
