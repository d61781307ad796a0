#pragma once
// The courses offered in the game's list, easiest first: a JSON file beside
// the shipped course,
//   {"courses": [{"file": "level.obj", "name": "Lava Works"}, ...]}
// where each file is a level in the list's own folder and each name, UTF-8,
// is what the list shows.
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
// texts, with an empty name, or whose file would leave the list's folder (by
// "..", an absolute path, or a link that leads out of it) is left out with a
// line of its own.
std::vector<Course> readCourseList(const std::string& listPath, std::vector<std::string>& problems);

// The game's list through the asset search from the executable; when there
// is no readable list, the nearest searched place holding something else of
// its name (a folder, a broken link), so that reading it says what is wrong;
// "" when nothing of that name is there.
std::string findCourseList();
// The fallback of findCourseList from startDirectory: where COURSE_LIST_FILE
// is something that is not a readable file, or "".
std::string courseListInTheWay(const std::string& startDirectory);

} // namespace velorun
