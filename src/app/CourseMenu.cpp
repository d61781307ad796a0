#include "app/CourseMenu.h"

#include "framework/AssetPath.h"
#include "level/CourseList.h"
#include "run/RunFile.h"
#include "run/RunStore.h"
#include "text/ConditionalText.h"
#include "text/TextManager.h"
#include "text/TextPanel.h"
#include "text/TimerText.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace velorun {

namespace fs = std::filesystem;

namespace {

constexpr glm::vec4 HEADING_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 COURSE_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 CHOSEN_COLOUR{1.0f, 0.85f, 0.35f, 1.0f}; // the best's colour on the HUD
// Fractions of the window from the bottom: the top of the screen, clear of
// the title of the first seconds and of the win text.
constexpr float HEADING_Y = 0.93f;
constexpr float FIRST_COURSE_Y = 0.86f;
constexpr float COURSE_SPACING = 0.055f;
constexpr float HEADING_SCALE = 1.0f;
constexpr float COURSE_SCALE = 0.7f;
// Dark and translucent behind the list, so that white rows read over the
// bright sky; wider than the rows, with room for another column.
constexpr glm::vec4 PANEL_COLOUR{0.0f, 0.0f, 0.0f, 0.55f};
constexpr float PANEL_LEFT = 0.18f;
constexpr float PANEL_RIGHT = 0.82f;
constexpr float PANEL_TOP = 0.975f;
constexpr const char* HEADING_TEXT = "COURSES   Up/Down  Enter  Tab";
constexpr const char* UNSETTLED_TEXT = "...";

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A course's name as the HUD font draws it. Its glyphs are those of
// printable ASCII, so each other character of the UTF-8 name (two to four
// bytes) or a control code shows as one '?': a name of other letters keeps
// its length and is never blank.
std::string drawableName(const std::string& name)
{
    std::string drawn;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0u) == 0x80u)
            continue; // within a character already shown
        drawn += byte >= 0x20u && byte < 0x7Fu ? c : '?';
    }
    return drawn;
}

// The first of courses that is the file at path: the same text, or else
// the same file by another name.
std::optional<std::size_t> findFile(const std::vector<CourseChoice>& courses, const std::string& path)
{
    for (std::size_t i = 0; i < courses.size(); ++i) {
        if (courses[i].source.path == path)
            return i;
    }
    for (std::size_t i = 0; i < courses.size(); ++i) {
        std::error_code error;
        if (fs::equivalent(courses[i].source.path, path, error))
            return i;
    }
    return std::nullopt;
}

} // namespace

std::vector<CourseChoice> offeredCourses(const LevelSource& played, std::vector<std::string>& problems)
{
    std::vector<CourseChoice> offered;
    if (const std::string list = findCourseList(); !list.empty()) {
        for (const Course& course : readCourseList(list, problems))
            offered.push_back({course.name, LevelSource{course.path, findAssetPath, played.drawing}});
    }
    if (!findFile(offered, played.path))
        offered.push_back({fs::path(played.path).filename().string(), played});
    return offered;
}

CourseBests::CourseBests(Checksum checksum, Clock clock, std::uintmax_t backgroundBytes)
    : checksum(std::move(checksum)), clock(clock ? std::move(clock) : Clock(steadySeconds)),
      backgroundBytes(backgroundBytes)
{
}

void CourseBests::start(std::vector<std::string> modelPaths, const RunStore* runStore)
{
    store = runStore;
    paths = std::move(modelPaths);
    states.assign(paths.size(), State::unsettled);
    shown.assign(paths.size(), std::string());
    levels.assign(paths.size(), std::nullopt);
    unsettled = paths.size();
    scan = 0;
    // The one hashing goes on: its courses are likely in the list again.
    toHash.clear();
}

std::optional<CourseBests::FileStamp> CourseBests::stampOf(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.time = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

void CourseBests::settle(std::size_t i)
{
    // Not a regular file (missing, a folder, a pipe): no checksum to look
    // for, and choosing it says what is wrong.
    const std::optional<FileStamp> stamp = store ? stampOf(paths[i]) : std::nullopt;
    std::optional<uint64_t> level;
    if (!stamp) {
        checksums.erase(paths[i]);
    } else {
        auto known = checksums.find(paths[i]);
        if (known == checksums.end() || known->second.stamp != *stamp) {
            if (stamp->size >= backgroundBytes) {
                wait(i, *stamp);
                return;
            }
            std::string problem; // choosing the course says it
            known = checksums.insert_or_assign(paths[i], KnownChecksum{*stamp, checksum(paths[i], problem)}).first;
        }
        level = known->second.checksum;
    }
    states[i] = State::settled;
    --unsettled;
    levels[i] = level;
    if (!level)
        return;
    const std::optional<FileStamp> bestStamp = stampOf(store->bestPath(*level));
    const auto found = bests.find(*level);
    if (found != bests.end() && found->second.stamp == bestStamp) {
        shown[i] = found->second.text;
        return;
    }
    KnownBest& best = bests[*level];
    best.stamp = bestStamp;
    best.text.clear();
    std::string problem; // a damaged best shows as none, as the HUD does
    const std::optional<RunFile> run = bestStamp ? store->best(*level, problem) : std::nullopt;
    if (const std::optional<double> time = run ? runTime(*run) : std::nullopt)
        best.text = "PB " + formatRunTime(*time);
    shown[i] = best.text;
}

void CourseBests::wait(std::size_t i, const FileStamp& stamp)
{
    states[i] = State::waiting;
    const std::string& path = paths[i];
    const bool asked = (hashing && hashing->path == path && hashing->stamp == stamp)
        || std::find_if(toHash.begin(), toHash.end(), [&](const auto& queued) { return queued.first == path; })
            != toHash.end();
    if (!asked)
        toHash.emplace_back(path, stamp);
    startHashing();
}

void CourseBests::startHashing()
{
    if (hashing || toHash.empty())
        return;
    auto [path, stamp] = std::move(toHash.front());
    toHash.erase(toHash.begin());
    // The thread has copies of its own: this object may be moved meanwhile.
    std::future<std::optional<uint64_t>> result = std::async(std::launch::async, [work = checksum, path] {
        std::string problem; // choosing the course says it
        return work(path, problem);
    });
    hashing.emplace(Hashing{std::move(path), stamp, std::move(result)});
}

void CourseBests::collect()
{
    if (!hashing || hashing->checksum.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    checksums.insert_or_assign(hashing->path, KnownChecksum{hashing->stamp, hashing->checksum.get()});
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (states[i] == State::waiting && paths[i] == hashing->path) {
            states[i] = State::unsettled;
            scan = std::min(scan, i);
        }
    }
    hashing.reset();
    startHashing();
}

std::optional<std::size_t> CourseBests::next(std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < std::min(first + count, paths.size()); ++i) {
        if (states[i] == State::unsettled)
            return i;
    }
    while (scan < paths.size() && states[scan] != State::unsettled)
        ++scan;
    return scan < paths.size() ? std::optional<std::size_t>(scan) : std::nullopt;
}

bool CourseBests::work(double budget, std::size_t first, std::size_t count)
{
    const double began = clock();
    collect();
    const std::size_t before = unsettled;
    while (const std::optional<std::size_t> i = next(first, count)) {
        settle(*i);
        if (clock() - began >= budget)
            break;
    }
    return unsettled != before;
}

const std::string* CourseBests::best(std::size_t i) const
{
    return i < states.size() && states[i] == State::settled ? &shown[i] : nullptr;
}

void CourseMenu::open(std::vector<CourseChoice> offered, const std::string& playedPath, const RunStore* store)
{
    courses = std::move(offered);
    selected = findFile(courses, playedPath).value_or(0);
    firstShown = 0;
    std::vector<std::string> paths;
    paths.reserve(courses.size());
    for (const CourseChoice& course : courses)
        paths.push_back(course.source.path);
    bests.start(std::move(paths), store);
    // The heading, the rows, and a line under them saying where they are in
    // a longer list; made when the list is first opened and kept (hidden
    // with the list) from then on.
    if (!panel) {
        panel = new TextPanel({PANEL_LEFT, 0.0f}, {PANEL_RIGHT, PANEL_TOP}, PANEL_COLOUR, &shown);
        parent.addChild(panel);
    }
    // Down to the last row in use: the line under the rows when the list scrolls.
    const std::size_t rows = std::min(courses.size(), SHOWN_ROWS) + (courses.size() > SHOWN_ROWS ? 1 : 0);
    panel->lowCorner.y = FIRST_COURSE_Y - COURSE_SPACING * (static_cast<float>(rows) - 0.1f);
    while (lines.size() < SHOWN_ROWS + 2) {
        const bool heading = lines.empty();
        const float y = heading ? HEADING_Y : FIRST_COURSE_Y - COURSE_SPACING * static_cast<float>(lines.size() - 1);
        auto* line = new ConditionalText("", HUD_FONT_ID, glm::vec2(0.5f, y), heading ? HEADING_SCALE : COURSE_SCALE,
                                         heading ? HEADING_COLOUR : COURSE_COLOUR, &shown);
        line->setHorizontalAlignment(HorizontalAlignment::Center);
        line->setVerticalAlignment(VerticalAlignment::Center);
        line->setRelativePosition(TEXT_POSITION_RELATIVE);
        parent.addChild(line);
        lines.push_back(line);
    }
    lines[0]->setText(HEADING_TEXT);
    shown = true;
    showChoice();
}

void CourseMenu::frame(double budget)
{
    if (shown && !bests.done() && bests.work(budget, firstShown, SHOWN_ROWS))
        showChoice();
}

void CourseMenu::move(int steps)
{
    if (courses.empty() || steps == 0)
        return;
    const auto count = static_cast<long long>(courses.size());
    // The remainder keeps its sign, hence the signed type: from 0 up one step among 3 courses
    // gives -1, then 2.
    const long long at = (static_cast<long long>(selected) + steps) % count;
    selected = static_cast<std::size_t>(at < 0 ? at + count : at);
    showChoice();
}

void CourseMenu::showChoice()
{
    if (selected < firstShown)
        firstShown = selected;
    else if (selected >= firstShown + SHOWN_ROWS)
        firstShown = selected + 1 - SHOWN_ROWS;
    for (std::size_t row = 0; row < SHOWN_ROWS; ++row) {
        ConditionalText& line = *lines[row + 1];
        const std::size_t course = firstShown + row;
        if (course >= courses.size()) {
            line.setText("");
            continue;
        }
        const bool chosen = course == selected;
        std::string text = chosen ? "> " : "";
        text += drawableName(courses[course].name);
        const std::string* best = bests.best(course);
        if (!best)
            text += std::string("   ") + UNSETTLED_TEXT;
        else if (!best->empty())
            text += "   " + *best;
        const std::optional<uint64_t> level = bests.level(course);
        if (const std::string record = records && level ? records(*level) : std::string(); !record.empty())
            text += "   " + drawableName(record);
        text += chosen ? " <" : "";
        line.setText(text);
        line.color = chosen ? CHOSEN_COLOUR : COURSE_COLOUR;
    }
    const bool scrolls = courses.size() > SHOWN_ROWS;
    lines.back()->setText(scrolls ? std::to_string(selected + 1) + " / " + std::to_string(courses.size()) : "");
}

std::vector<std::string> CourseMenu::shownLines() const
{
    std::vector<std::string> texts;
    for (const ConditionalText* line : lines)
        texts.push_back(line->text);
    return texts;
}

} // namespace velorun
