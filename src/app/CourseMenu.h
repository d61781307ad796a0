#pragma once
// The list of courses over the game (Tab): the shipped courses in their
// list's order, then a level given with --level when it is not one of them,
// each with the personal best kept for it as its file is now. Up and Down
// move, Enter loads the chosen one, Tab or Escape closes; nothing of it is
// made until it is first opened, so a player who never presses Tab draws
// exactly what was drawn before.
#include "run/LevelChecksum.h"
#include "run/Restart.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorun {

class ConditionalText;
class GameNode;
class RunStore;
class TextPanel;

struct CourseChoice {
    std::string name;
    LevelSource source;
};

// The courses the list offers: the shipped ones (findCourseList), drawn as
// played is, then played when it is none of them. Problems reading the list, one line each.
std::vector<CourseChoice> offeredCourses(const LevelSource& played, std::vector<std::string>& problems);

// The best each course of the list shows, worked out a little at a time. A
// course's checksum reads all of its level, so it is worked out again only
// when the model file's size or modification time changed since the last
// time (a material library edited alone keeps the old checksum until then);
// its best is read again only when the best's own file changed. A large
// model is checksummed on a thread of its own, one at a time, so that no
// frame waits for it.
class CourseBests {
public:
    using Checksum = std::function<std::optional<uint64_t>(const std::string& modelPath, std::string& error)>;
    using Clock = std::function<double()>; // seconds, never going back
    // The game's own: levelChecksum over the model's files as they are now.
    static std::optional<uint64_t> checksumOnDisk(const std::string& modelPath, std::string& error)
    {
        return levelChecksum(modelPath, error);
    }
    // Models of this size and more are checksummed beside the game: about
    // as long as a frame's budget.
    static constexpr std::uintmax_t BACKGROUND_BYTES = std::uintmax_t(1) << 20;

    // checksum may be called on another thread than the one that works.
    explicit CourseBests(Checksum checksum = checksumOnDisk, Clock clock = {},
                         std::uintmax_t backgroundBytes = BACKGROUND_BYTES);

    // Starts over on these level files: each one is looked at again, what
    // was worked out before is kept for those whose files did not change.
    void start(std::vector<std::string> modelPaths, const RunStore* store);
    // Settles courses until budget seconds have gone by (one course at
    // least, so every frame gets on), those from first to first + count
    // before the others. True when it settled any.
    bool work(double budget, std::size_t first, std::size_t count);
    // Course i's best as the list shows it ("PB 00:12.345", or "" without
    // one); null while it is not settled.
    const std::string* best(std::size_t i) const;
    bool done() const { return unsettled == 0; }
    // Course i's checksum once settled (none: its level does not load).
    std::optional<uint64_t> level(std::size_t i) const { return best(i) ? levels[i] : std::nullopt; }

private:
    struct FileStamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        bool operator==(const FileStamp&) const = default;
    };
    struct KnownChecksum {
        FileStamp stamp;
        std::optional<uint64_t> checksum;
    };
    struct KnownBest {
        std::optional<FileStamp> stamp; // none: no best file
        std::string text;
    };

    struct Hashing {
        std::string path;
        FileStamp stamp; // the model's when it was started
        std::future<std::optional<uint64_t>> checksum;
    };

    static std::optional<FileStamp> stampOf(const std::string& path);
    // Settles course i, or leaves it waiting for its model's checksum.
    void settle(std::size_t i);
    void wait(std::size_t i, const FileStamp& stamp);
    void startHashing();
    // Takes in a checksum finished beside the game: its courses can settle.
    void collect();
    std::optional<std::size_t> next(std::size_t first, std::size_t count);

    enum class State : unsigned char { unsettled, waiting, settled };

    Checksum checksum;
    Clock clock;
    std::uintmax_t backgroundBytes;
    const RunStore* store = nullptr;
    std::vector<std::string> paths;
    std::vector<State> states;
    std::vector<std::string> shown; // the settled ones' texts
    std::vector<std::optional<uint64_t>> levels; // the settled ones' checksums
    std::size_t unsettled = 0;      // not settled, waiting included
    std::size_t scan = 0;           // no course before it is unsettled (some may wait)
    std::optional<Hashing> hashing;
    std::vector<std::pair<std::string, FileStamp>> toHash; // large models after the one hashing
    std::map<std::string, KnownChecksum> checksums; // by model path
    std::map<uint64_t, KnownBest> bests;            // by checksum
};

class CourseMenu {
public:
    // The most seconds a frame spends working out the list's bests.
    static constexpr double FRAME_BUDGET = 0.003;
    // Courses shown at once; a longer list scrolls.
    static constexpr std::size_t SHOWN_ROWS = 14;

    // The list's texts go below parent, drawn after what it already holds.
    explicit CourseMenu(GameNode& parent, CourseBests bests = CourseBests()) : parent(parent), bests(std::move(bests)) {}

    // Opens on these courses with the one being played chosen; each shows
    // the best the store keeps for it (store may be null: no bests), worked
    // out over the frames that follow ("..." until then).
    void open(std::vector<CourseChoice> courses, const std::string& playedPath, const RunStore* store);
    // One frame's share of the bests, at most about budget seconds, the
    // courses on screen first.
    void frame(double budget = FRAME_BUDGET);
    void close() { shown = false; }
    bool isOpen() const { return shown; }
    // Moves the choice by steps (down is positive), wrapping round; the
    // list scrolls to keep it on screen.
    void move(int steps);
    const CourseChoice& chosen() const { return courses[selected]; }
    // What a leaderboard says of a course ("WR ada 00:11.000"), shown
    // beside its best; unset or "": nothing.
    std::function<std::string(uint64_t)> records;
    // The texts of the list's lines as drawn, the heading first.
    std::vector<std::string> shownLines() const;

private:
    void showChoice();

    GameNode& parent;
    CourseBests bests;
    std::vector<CourseChoice> courses;
    TextPanel* panel = nullptr;          // behind the lines, made with them
    std::vector<ConditionalText*> lines; // the heading, the rows, then where the rows are in a longer list
    std::size_t selected = 0;
    std::size_t firstShown = 0;
    bool shown = false;
};

} // namespace velorun
