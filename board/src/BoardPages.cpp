/*
 * Builds each page by asking the service for its JSON answer, adding what a reader needs, and
 * passing the result to a template. The level, run and player pages first check the answer's
 * status and turn anything but 200 into the error page, so the code after that check may rely on
 * the fields of a good answer. The checks therefore have to stay ahead of the field accesses, many
 * of which throw on a missing or wrongly typed value.
 */
#include "BoardPages.h"

#include "BoardFiles.h"
#include "BoardPictures.h"
#include "PageTemplate.h"

#include "run/RunTime.h"

#include <cstdio>
#include <utility>

namespace velorun::board {

namespace {

// Anything but an array gives an empty list, including the discarded value that a parse without
// exceptions returns for bad text. Callers need no check of their own.
std::vector<double> seconds(const nlohmann::json& splits)
{
    std::vector<double> values;
    if (splits.is_array())
        for (const nlohmann::json& split : splits)
            if (split.is_number())
                values.push_back(split.get<double>());
    return values;
}

} // namespace

Page BoardPages::render(const std::string& name, nlohmann::json data)
{
    return {200, renderTemplate(name, data, boardTemplate)};
}

Page BoardPages::failed(const Answer& answer)
{
    return error(answer.status, answer.body.value("error", std::string("something went wrong")));
}

Page BoardPages::error(int status, const std::string& message)
{
    // render sets status 200, so the real status is put in afterwards.
    Page page = render("error.html", {{"title", std::to_string(status)}, {"status", status}, {"error", message}});
    page.status = status;
    return page;
}

std::string BoardPages::levelName(const std::string& checksum)
{
    const std::optional<LevelRecord> level = service.storage().levelByChecksum(checksum);
    // A checksum with no record stands in for the name, so a page still has something to show.
    return level ? level->name : checksum;
}

Page BoardPages::home()
{
    const Answer levels = service.levels();
    return render("home.html", {{"title", "Courses"}, {"levels", levels.body}});
}

Page BoardPages::level(const std::string& checksum, const std::string& offset, const std::string& physics)
{
    std::optional<LevelRecord> level;
    // The record comes back through the last argument; the code below dereferences it once the
    // status is known to be 200.
    Answer board = service.levelRuns(checksum, offset, "", "", physics, &level);
    if (board.status != 200)
        return failed(board);
    nlohmann::json data = std::move(board.body);
    // Splits against the record's at the same checkpoint.
    std::vector<double> recordSplits;
    // The record is fetched by itself because it is on the first page of the board, while this
    // page may start at a later offset.
    if (const std::optional<BoardEntry> top = service.storage().record(level->id))
        recordSplits = seconds(nlohmann::json::parse(top->splits, nullptr, false));
    for (nlohmann::json& entry : data["runs"]) {
        nlohmann::json differences = nlohmann::json::array();
        const std::vector<double> splits = seconds(entry["splits"]);
        // A split beyond the record's last one has nothing to be compared with and shows its own
        // time: against a record with two splits, a run's third is a plain time.
        for (std::size_t i = 0; i < splits.size(); ++i)
            differences.push_back(i < recordSplits.size()
                                      ? formatTimeDifference(runMilliseconds(splits[i]) - runMilliseconds(recordSplits[i]))
                                      : formatRunTime(splits[i]));
        entry["split_differences"] = differences;
    }
    // Reached only once levelRuns has answered 200 for this same text; stoll throws on text that
    // is not a number.
    const int64_t from = offset.empty() ? 0 : std::stoll(offset);
    // Clamped at the first line: if a page were 50 lines, offset 30 would lead back to 0, not -20.
    if (from > 0)
        data["previous"] = std::to_string(std::max<int64_t>(0, from - BOARD_PAGE_DEFAULT));
    // Strictly less, so a board that ends exactly with this page gets no next link: 50 + 50 < 100
    // is false.
    if (from + BOARD_PAGE_DEFAULT < data["total"].get<int64_t>())
        data["next"] = std::to_string(from + BOARD_PAGE_DEFAULT);
    data["level"] = {
        {"name", level->name}, {"checksum", level->checksum}, {"physics", level->physics}, {"retired", level->retired}};
    data["title"] = level->name;
    return render("level.html", std::move(data));
}

Page BoardPages::run(const std::string& id)
{
    const Answer run = service.run(id);
    if (run.status != 200)
        return failed(run);
    nlohmann::json data = run.body;
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.2f", data["top_speed"].get<double>());
    data["top_speed_text"] = speed;
    nlohmann::json times = nlohmann::json::array();
    for (double split : seconds(data["splits"]))
        times.push_back(formatRunTime(split));
    data["split_times"] = times;
    // Null when the run has no path that can be drawn, so the template has to allow for a run
    // without pictures.
    data["pictures"] = runPictures(data["path"], seconds(data["splits"]));
    data["level_name"] = levelName(data["level"].get<std::string>());
    data["file_name"] = "run-" + data["id"].get<std::string>() + ".vrun";
    data["title"] = "Run " + data["id"].get<std::string>();
    return render("run.html", std::move(data));
}

Page BoardPages::player(const std::string& name)
{
    const Answer player = service.player(name);
    if (player.status != 200)
        return failed(player);
    nlohmann::json data = player.body;
    // Changes the runs in place, in this page's own copy of the answer.
    for (nlohmann::json& run : data["runs"])
        run["level_name"] = levelName(run["level"].get<std::string>());
    data["title"] = data["name"];
    return render("player.html", std::move(data));
}

} // namespace velorun::board
