#pragma once
// The courses offered in the game's list, easiest first: a JSON file beside
// the shipped course,
//   {"courses": [{"file": "level.obj", "name": "Lava Works"}, ...]}
// where each file is a level in the list's own folder.
#include <string>
#include <vector>

namespace velorun {

inline constexpr const char* COURSE_LIST_FILE = "assets/models/courses.json";

struct Course {
    std::string name;
    std::string path; // the level file
};

// The list's courses in its order. A list that cannot be read, or is not of
// the shape above, gives none and a line in problems; a course without both
// texts, or whose file would leave the list's folder, is left out with a
// line of its own.
std::vector<Course> readCourseList(const std::string& listPath, std::vector<std::string>& problems);

} // namespace velorun
