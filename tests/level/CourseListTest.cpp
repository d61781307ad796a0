// The list of shipped courses as the game reads it: what it offers, and what
// it leaves out with a line saying why.
#include "level/CourseList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

TEST(CourseListTest, CoursesComeInTheListsOrderAndWhatCannotBeOneIsNamed)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("velorun_courses_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string list = (folder / "courses.json").string();
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> files; // offered, in order
        // How many lines are reported: one per refused course, so two bad paths give 2, or one for
        // a list that cannot be read at all.
        std::size_t problems;
    } cases[] = {
        {"two courses", R"({"courses":[{"file":"b.obj","name":"B"},{"file":"a.obj","name":"A"}]})", {"b.obj", "a.obj"}, 0},
        {"a sub-folder", R"({"courses":[{"file":"pack/c.obj","name":"C"}]})", {"pack/c.obj"}, 0},
        {"no name", R"({"courses":[{"file":"a.obj"},{"file":"b.obj","name":"B"}]})", {"b.obj"}, 1},
        {"leaves the folder", R"({"courses":[{"file":"../x.obj","name":"X"},{"file":"/etc/x.obj","name":"Y"}]})", {}, 2},
        {"not a list", R"({"courses":{"file":"a.obj","name":"A"}})", {}, 1},
        {"not JSON", R"({"courses":[)", {}, 1},
        {"empty", "", {}, 1},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before readCourseList opens it.
        std::ofstream(list, std::ios::trunc) << c.text;
        std::vector<std::string> problems;
        const std::vector<Course> courses = readCourseList(list, problems);
        std::vector<std::string> files;
        // Paths come back with the folder in front; taking it off lets them match the table's
        // entries.
        for (const Course& course : courses)
            files.push_back(fs::path(course.path).lexically_relative(folder).generic_string());
        EXPECT_EQ(files, c.files) << c.name;
        EXPECT_EQ(problems.size(), c.problems) << c.name;
        // Searching backwards from position 0 can match only at the start, so each line must open
        // with the list's path.
        for (const std::string& problem : problems)
            EXPECT_EQ(problem.rfind(list + ": ", 0), 0u) << c.name << ": " << problem;
    }
    std::vector<std::string> problems;
    EXPECT_TRUE(readCourseList((folder / "missing.json").string(), problems).empty());
    EXPECT_EQ(problems.size(), 1u);
    fs::remove_all(folder);
}

} // namespace
} // namespace velorun
