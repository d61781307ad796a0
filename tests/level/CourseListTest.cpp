// The list of shipped courses as the game reads it: what it offers, and what
// it leaves out with a line saying why.
#include "level/CourseList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

// Each test writes a course list into its own temporary folder, reads it back with readCourseList,
// and checks the courses returned and the problem lines appended to the caller's vector. One bad
// entry costs only itself, while a list that cannot be read at all gives no courses and one
// problem. The last test first looks for the list with courseListInTheWay, then reads what it
// found. The fixture's root is a reference to temp's path, so temp must stay declared with it.
class CourseListTest : public testing::Test {
protected:
    test::TempFolder temp;
    const fs::path& root = temp.path;
};

TEST_F(CourseListTest, CoursesComeInTheListsOrderAndWhatCannotBeOneIsNamed)
{
    const fs::path folder = root / "models";
    fs::create_directories(folder / "pack");
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "x.obj") << "o x\n";
    // Links inside the folder: one to a file beside it, two that lead out.
    std::ofstream(folder / "a.obj") << "o a\n";
    // The target is relative, so it resolves against the link's own folder and ends at
    // models/a.obj.
    fs::create_symlink("a.obj", folder / "same.obj");
    fs::create_symlink(root / "elsewhere" / "x.obj", folder / "out.obj");
    // Here the link is a folder in the middle of the path (outside/x.obj), whereas out.obj is
    // itself the link; both must be caught.
    fs::create_directory_symlink(root / "elsewhere", folder / "outside");
    const std::string list = (folder / "courses.json").string();
    const std::string leaves = "'s file is not in the list's folder";
    const std::string linksOut = leaves + ": a link on its way leads out of it";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> files; // offered, in order
        std::vector<std::string> problems; // each after "<list>: "; "" for the parser's own words
    } cases[] = {
        {"two courses", R"({"courses":[{"file":"b.obj","name":"B"},{"file":"a.obj","name":"A"}]})", {"b.obj", "a.obj"}, {}},
        {"a sub-folder", R"({"courses":[{"file":"pack/c.obj","name":"C"}]})", {"pack/c.obj"}, {}},
        {"a link that stays", R"({"courses":[{"file":"same.obj","name":"S"}]})", {"same.obj"}, {}},
        {"no name", R"({"courses":[{"file":"a.obj"},{"file":"b.obj","name":"B"}]})", {"b.obj"},
         {"course 1 has no \"file\" and \"name\" texts"}},
        {"an empty name", R"({"courses":[{"file":"a.obj","name":""},{"file":"b.obj","name":"B"}]})", {"b.obj"},
         {"course 1 has an empty \"name\""}},
        {"leaves the folder", R"({"courses":[{"file":"../x.obj","name":"X"},{"file":"/etc/x.obj","name":"Y"}]})", {},
         {"course 1" + leaves, "course 2" + leaves}},
        {"a link leads out", R"({"courses":[{"file":"out.obj","name":"X"},{"file":"outside/x.obj","name":"Y"}]})", {},
         {"course 1" + linksOut, "course 2" + linksOut}},
        {"not a list", R"({"courses":{"file":"a.obj","name":"A"}})", {}, {"it holds no \"courses\" array"}},
        {"not JSON", R"({"courses":[)", {}, {""}},
        {"empty", "", {}, {""}},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the semicolon, so the text is on disk before
        // readCourseList opens it. Of the files named by offered courses only a.obj and its link
        // exist: b.obj and pack/c.obj are offered without being there.
        std::ofstream(list, std::ios::trunc) << c.text;
        std::vector<std::string> problems;
        const std::vector<Course> courses = readCourseList(list, problems);
        std::vector<std::string> files;
        // lexically_relative compares text and follows no links, so same.obj must come back under
        // its own name, not as a.obj.
        for (const Course& course : courses)
            files.push_back(fs::path(course.path).lexically_relative(folder).generic_string());
        EXPECT_EQ(files, c.files) << c.name;
        // Fatal, because the loop below indexes c.problems by the positions of problems.
        ASSERT_EQ(problems.size(), c.problems.size()) << c.name;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            EXPECT_EQ(problems[i].rfind(list + ": ", 0), 0u) << c.name << ": " << problems[i];
            if (!c.problems[i].empty()) {
                EXPECT_EQ(problems[i], list + ": " + c.problems[i]) << c.name;
            }
        }
    }
    std::vector<std::string> problems;
    EXPECT_TRUE(readCourseList((folder / "missing.json").string(), problems).empty());
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(CourseListTest, ANameIsKeptAsItsUtf8Bytes)
{
    // The characters take 2, 3, 3 and 4 bytes. The space after \xA9 also ends that escape, which
    // would otherwise take in following hex digits.
    const std::string name = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\xB2"; // é, two CJK, a bicycle
    std::ofstream(root / "courses.json") << R"({"courses":[{"file":"a.obj","name":")" << name << R"("}]})";
    std::vector<std::string> problems;
    const std::vector<Course> courses = readCourseList((root / "courses.json").string(), problems);
    ASSERT_EQ(courses.size(), 1u);
    EXPECT_EQ(courses[0].name, name);
    EXPECT_TRUE(problems.empty());
}

TEST_F(CourseListTest, AListThatIsAFolderIsFoundSoItCanSaySo)
{
    // A project root (its CMakeLists.txt) above the game's folder.
    std::ofstream(root / "CMakeLists.txt") << "";
    fs::create_directories(root / "build" / "bin");
    const std::string start = (root / "build" / "bin").string();
    // Has to run before the folder is created below, while the climb from build/bin still meets
    // nothing.
    EXPECT_EQ(courseListInTheWay(start), "") << "nothing of the list's name";
    const fs::path list = root / COURSE_LIST_FILE;
    fs::create_directories(list);
    ASSERT_EQ(courseListInTheWay(start), list.string());
    std::vector<std::string> problems;
    EXPECT_TRUE(readCourseList(list.string(), problems).empty());
    EXPECT_EQ(problems, std::vector<std::string>{list.string() + ": it is a folder, not a regular file"});
}

} // namespace
} // namespace velorun
