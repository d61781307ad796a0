// The course list's bests, worked out once per change of a course's file and
// a few at a time, and the list scrolling to keep the choice on screen and
// drawing each name with the glyphs the font has.
#include "app/CourseMenu.h"

#include "run/RunStore.h"
#include "scene/GameNode.h"
#include "text/TimerText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

class CourseMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "runs");
    }

    std::string level(const std::string& name, const std::string& text = "o x\n")
    {
        std::ofstream(folder / name, std::ios::trunc) << text;
        return (folder / name).string();
    }

    // The checksum of a level, counted: one per file name, so each course's
    // best can be told apart.
    CourseBests::Checksum counted()
    {
        return [this](const std::string& path, std::string&) -> std::optional<uint64_t> {
            const std::lock_guard<std::mutex> lock(hashesLock); // large levels are hashed on a thread
            ++hashes[fs::path(path).filename().string()];
            return std::hash<std::string>{}(fs::path(path).filename().string());
        };
    }

    // Works until every course is settled.
    static void settleAll(CourseBests& bests)
    {
        for (int frame = 0; frame < 100 && !bests.done(); ++frame)
            bests.work(1.0, 0, 0);
        ASSERT_TRUE(bests.done());
    }

    test::TempFolder temp;
    const fs::path& folder = temp.path;
    std::mutex hashesLock;
    std::map<std::string, int> hashes;
};

TEST_F(CourseMenuTest, ALevelIsHashedAgainOnlyWhenItsSizeOrTimeChanged)
{
    const RunStore store((folder / "runs").string());
    const std::vector<std::string> paths{level("a.obj"), level("b.obj"), (folder / "a.obj").string(),
                                         (folder / "missing.obj").string()};
    CourseBests bests(counted());
    bests.start(paths, &store);
    settleAll(bests);
    EXPECT_EQ(hashes, (std::map<std::string, int>{{"a.obj", 1}, {"b.obj", 1}})) << "one file named twice, hashed once";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_NE(bests.best(i), nullptr);
        EXPECT_EQ(*bests.best(i), "") << "no best kept";
    }

    bests.start(paths, &store);
    EXPECT_EQ(bests.best(0), nullptr) << "looked at again on every opening";
    settleAll(bests);
    EXPECT_EQ(hashes, (std::map<std::string, int>{{"a.obj", 1}, {"b.obj", 1}})) << "nothing changed";

    level("a.obj", "o longer\n"); // another size
    const fs::file_time_type bTime = fs::last_write_time(paths[1]);
    level("b.obj", "o y\n"); // the same size, and its time set apart
    fs::last_write_time(paths[1], bTime + std::chrono::seconds(5));
    bests.start(paths, &store);
    settleAll(bests);
    EXPECT_EQ(hashes, (std::map<std::string, int>{{"a.obj", 2}, {"b.obj", 2}}));
}

TEST_F(CourseMenuTest, ABestIsReadAgainWhenItsFileChanged)
{
    const RunStore store((folder / "runs").string());
    const std::vector<std::string> paths{level("a.obj")};
    CourseBests bests(counted());
    const auto offer = [&](int ticks) {
        RunFile run;
        run.levelChecksum = std::hash<std::string>{}("a.obj");
        run.ticks.assign(static_cast<std::size_t>(ticks), RunTick{0.0f, 3.14f, 0});
        run.recorded.finishTick = ticks - 1;
        BestOffer offered;
        std::string error;
        ASSERT_TRUE(store.offerBest(run, offered, error)) << error;
        ASSERT_TRUE(offered.improved);
        bests.start(paths, &store);
        settleAll(bests);
        ASSERT_NE(bests.best(0), nullptr);
        EXPECT_EQ(*bests.best(0), "PB " + formatRunTime(*runTime(run)));
    };
    offer(1200);
    offer(600);
    EXPECT_EQ(hashes["a.obj"], 1);
}

TEST_F(CourseMenuTest, AFrameSettlesCoursesOnlyUntilItsBudgetIsSpent)
{
    const RunStore store((folder / "runs").string());
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i)
        paths.push_back(level("c" + std::to_string(i) + ".obj"));
    // Each checksum takes a second by this clock, nothing else takes any.
    double now = 0.0;
    const CourseBests::Checksum slow = [&, hash = counted()](const std::string& path, std::string& error) {
        now += 1.0;
        return hash(path, error);
    };
    CourseBests bests(slow, [&] { return now; });
    const auto settled = [&] {
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (bests.best(i))
                which.push_back(i);
        }
        return which;
    };
    bests.start(paths, &store);
    EXPECT_TRUE(bests.work(2.5, 10, 4));
    EXPECT_EQ(settled(), (std::vector<std::size_t>{10, 11, 12})) << "those on screen first, three seconds' worth";
    EXPECT_TRUE(bests.work(0.0, 10, 4));
    EXPECT_EQ(settled(), (std::vector<std::size_t>{10, 11, 12, 13})) << "one at least in every frame";
    EXPECT_TRUE(bests.work(2.5, 10, 4));
    EXPECT_EQ(settled(), (std::vector<std::size_t>{0, 1, 2, 10, 11, 12, 13})) << "then the rest in order";
    int frames = 3;
    while (bests.work(2.5, 10, 4))
        ++frames;
    EXPECT_EQ(frames, 8) << "the thirteen left at three a frame";
    EXPECT_TRUE(bests.done());
    EXPECT_EQ(hashes.size(), 20u);
}

TEST_F(CourseMenuTest, ALargeLevelIsHashedBesideTheFramesThatGoOn)
{
    const RunStore store((folder / "runs").string());
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    CourseBests::Checksum held = [hash = counted(), released](const std::string& path, std::string& error) {
        if (fs::path(path).filename() == "large.obj")
            released.wait();
        return hash(path, error);
    };
    // Models of 100 bytes or more count as large here.
    CourseBests bests(held, {}, 100);
    const std::vector<std::string> paths{level("large.obj", std::string(120, '#') + "\n"), level("a.obj"),
                                         (folder / "large.obj").string()};
    bests.start(paths, &store);
    // However long the large one takes, the frames go on and settle the rest.
    EXPECT_TRUE(bests.work(1.0, 0, 3));
    EXPECT_FALSE(bests.work(1.0, 0, 3));
    EXPECT_EQ(bests.best(0), nullptr);
    EXPECT_NE(bests.best(1), nullptr);
    EXPECT_EQ(bests.best(2), nullptr);
    EXPECT_FALSE(bests.done());

    release.set_value();
    for (int frame = 0; frame < 10000 && !bests.done(); ++frame) {
        bests.work(1.0, 0, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(bests.done());
    EXPECT_EQ(*bests.best(0), "");
    EXPECT_EQ(*bests.best(2), "");
    EXPECT_EQ(hashes, (std::map<std::string, int>{{"a.obj", 1}, {"large.obj", 1}}));
    bests.start(paths, &store);
    settleAll(bests);
    EXPECT_EQ(hashes["large.obj"], 1) << "kept like any other";
}

TEST_F(CourseMenuTest, TheListScrollsToKeepTheChoiceOnScreenAndDrawsWhatTheFontHas)
{
    // The list's lines live for the rest of the process, as in the game:
    // held here, so that the leak checker sees them kept, not lost.
    static auto* parent = new PlainNode;
    CourseMenu menu(*parent);
    const auto chosenLine = [&]() -> std::string {
        for (const std::string& line : menu.shownLines()) {
            if (line.rfind("> ", 0) == 0)
                return line;
        }
        return "none";
    };
    const auto open = [&](std::size_t count, std::size_t played) {
        std::vector<CourseChoice> courses;
        for (std::size_t i = 0; i < count; ++i)
            courses.push_back({"Course " + std::to_string(i), LevelSource{level("c" + std::to_string(i) + ".obj")}});
        menu.open(courses, courses[played].source.path, nullptr);
    };

    open(40, 25);
    EXPECT_EQ(chosenLine(), "> Course 25   ... <") << "not settled before the first frame";
    menu.frame();
    EXPECT_EQ(chosenLine(), "> Course 25 <");
    EXPECT_EQ(menu.shownLines().back(), "26 / 40");
    menu.move(14);
    EXPECT_EQ(chosenLine(), "> Course 39 <");
    menu.move(1); // round to the top
    EXPECT_EQ(chosenLine(), "> Course 0 <");
    EXPECT_EQ(menu.shownLines()[1], "> Course 0 <");
    menu.move(-1); // and back to the bottom
    EXPECT_EQ(chosenLine(), "> Course 39 <");
    EXPECT_EQ(menu.shownLines()[CourseMenu::SHOWN_ROWS], "> Course 39 <");
    EXPECT_EQ(menu.shownLines().size(), CourseMenu::SHOWN_ROWS + 2);

    // Names are UTF-8; the font draws printable ASCII, one '?' for each
    // other character.
    menu.open({{"Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\tGo", LevelSource{level("u.obj")}}}, "", nullptr);
    menu.frame();
    EXPECT_EQ(chosenLine(), "> Caf? ???Go <");

    open(3, 1); // a short list shows as it always did
    menu.frame();
    const std::vector<std::string> lines = menu.shownLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
              (std::vector<std::string>{"Course 0", "> Course 1 <", "Course 2", ""}));
    EXPECT_EQ(lines.back(), "");

}

// A leaderboard's record stands beside the best, for the courses it has one for.
TEST_F(CourseMenuTest, ABoardsRecordStandsBesideTheBest)
{
    static auto* parent = new PlainNode;
    const RunStore store((folder / "runs").string());
    CourseMenu menu(*parent, CourseBests(counted()));
    const uint64_t first = std::hash<std::string>{}("a.obj");
    menu.records = [first](uint64_t checksum) { return checksum == first ? "WR ada 00:11.000" : std::string(); };
    menu.open({{"A", LevelSource{level("a.obj")}}, {"B", LevelSource{level("b.obj")}}}, "", &store);
    menu.frame(1.0);
    const std::vector<std::string> lines = menu.shownLines();
    EXPECT_EQ(lines[1], "> A   WR ada 00:11.000 <");
    EXPECT_EQ(lines[2], "B");
}

} // namespace
} // namespace velorun
