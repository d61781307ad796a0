#pragma once
// The list of courses over the game (Tab): the shipped courses in their
// list's order, then a level given with --level when it is not one of them,
// each with the personal best kept for it as its file is now. Up and Down
// move, Enter loads the chosen one, Tab or Escape closes; nothing of it is
// made until it is first opened, so a player who never presses Tab draws
// exactly what was drawn before.
#include "run/Restart.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velorun {

class ConditionalText;
class GameNode;
class RunStore;

struct CourseChoice {
    std::string name;
    LevelSource source;
};

// The courses the list offers: the shipped ones (COURSE_LIST_FILE through
// the asset search), then played when it is none of them. Problems reading
// the list, one line each.
std::vector<CourseChoice> offeredCourses(const LevelSource& played, std::vector<std::string>& problems);

class CourseMenu {
public:
    // The list's texts go below parent, drawn after what it already holds.
    explicit CourseMenu(GameNode& parent) : parent(parent) {}

    // Opens on these courses with the one being played chosen; each shows
    // the best the store keeps for it (store may be null: no bests).
    void open(std::vector<CourseChoice> courses, const std::string& playedPath, const RunStore* store);
    void close() { shown = false; }
    bool isOpen() const { return shown; }
    // Moves the choice by steps (down is positive), wrapping round.
    void move(int steps);
    const CourseChoice& chosen() const { return courses[selected]; }

private:
    void showChoice();

    GameNode& parent;
    std::vector<CourseChoice> courses;
    std::vector<std::string> bests; // "PB 00:12.345" or ""
    std::vector<ConditionalText*> lines; // the heading first
    std::size_t selected = 0;
    bool shown = false;
};

} // namespace velorun
