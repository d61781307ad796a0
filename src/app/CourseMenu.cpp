/*
 * Gathers the courses a player can pick from and draws them as a column of text lines with one
 * marked as chosen. The offered list is built first and handed to the menu, which looks up a best
 * time for each entry and then rewrites its lines whenever the choice moves. The course list, the
 * best times and the chosen index run in parallel, while the text lines sit one place further on
 * because the heading takes the first. Visibility hangs on a single flag whose address every line
 * receives.
 */
#include "app/CourseMenu.h"

#include "framework/AssetPath.h"
#include "level/CourseList.h"
#include "run/LevelChecksum.h"
#include "run/RunFile.h"
#include "run/RunStore.h"
#include "text/ConditionalText.h"
#include "text/TextManager.h"
#include "text/TimerText.h"

#include <filesystem>
#include <system_error>

namespace velorun {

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
constexpr const char* HEADING_TEXT = "COURSES   Up/Down  Enter  Tab";

// Compares the files themselves, so two spellings of one path match. A path that cannot be
// resolved counts as different instead of throwing.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

// The result is never empty: without a readable list, the played level is still appended.
std::vector<CourseChoice> offeredCourses(const LevelSource& played, std::vector<std::string>& problems)
{
    std::vector<CourseChoice> offered;
    if (const std::string list = findAssetPath(COURSE_LIST_FILE); !list.empty()) {
        for (const Course& course : readCourseList(list, problems))
            offered.push_back({course.name, LevelSource{course.path, findAssetPath, true}});
    }
    bool listed = false;
    for (const CourseChoice& course : offered)
        listed = listed || sameFile(course.source.path, played.path);
    if (!listed)
        offered.push_back({std::filesystem::path(played.path).filename().string(), played});
    return offered;
}

void CourseMenu::open(std::vector<CourseChoice> offered, const std::string& playedPath, const RunStore* store)
{
    courses = std::move(offered);
    bests.assign(courses.size(), std::string());
    // Resets the index left from an earlier, perhaps longer list, and stands if no path matches.
    selected = 0;
    for (std::size_t i = 0; i < courses.size(); ++i) {
        if (sameFile(courses[i].source.path, playedPath))
            selected = i;
        std::string problem;
        // Without a store the level file is not read at all; a failed checksum or lookup just
        // leaves the best blank.
        const std::optional<uint64_t> checksum = store ? levelChecksum(courses[i].source.path, problem) : std::nullopt;
        const std::optional<RunFile> best = checksum ? store->best(*checksum, problem) : std::nullopt;
        if (const std::optional<double> time = best ? runTime(*best) : std::nullopt)
            bests[i] = "PB " + formatRunTime(*time);
    }
    // One line per course below the heading, made as the list first needs
    // them and kept (hidden with the list) from then on.
    while (lines.size() < courses.size() + 1) {
        const bool heading = lines.empty();
        // With three lines made, the next is the third course: 0.86 - 0.055 * 2 = 0.75.
        const float y = heading ? HEADING_Y : FIRST_COURSE_Y - COURSE_SPACING * static_cast<float>(lines.size() - 1);
        // The line is given the address of this menu's flag, so the menu must stay in place while
        // its lines exist.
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
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t course = i - 1;
        // Lines left over from a longer list are blanked, since they are never removed.
        if (course >= courses.size()) {
            lines[i]->setText("");
            continue;
        }
        const bool chosen = course == selected;
        std::string text = chosen ? "> " : "";
        text += courses[course].name;
        if (!bests[course].empty())
            text += "   " + bests[course];
        text += chosen ? " <" : "";
        lines[i]->setText(text);
        lines[i]->color = chosen ? CHOSEN_COLOUR : COURSE_COLOUR;
    }
}

} // namespace velorun
