/*
 * Turns the board's requests into a status and JSON: text arguments are checked, the store is
 * asked, and its records are shaped into the body. The two requests that write pass a rate limiter
 * before their payload is looked at, and a submission must also carry a known player's token
 * before it uses any allowance. Run ids go out as text and come back in through parseRunId. The
 * store still returns hidden runs when asked for one run or a player's list, so they are dropped
 * here.
 */
#include "BoardService.h"

#include "BoardTime.h"
#include "RunAdmission.h"
#include "Tokens.h"

#include "run/LevelChecksum.h"
#include "run/RunClock.h"

#include <charconv>

namespace velorun::board {

namespace {

// std::from_chars accepts no leading space or plus sign and reports overflow through status, and
// stop has to reach the end of the text. So "12x", " 12" and "" give none, while "007" gives 7. A
// minus sign does parse, which is why negative values are refused separately.
std::optional<int64_t> parseCount(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    if (text.empty() || status != std::errc{} || stop != end || value < 0)
        return std::nullopt;
    return value;
}

// The splits are stored as JSON text and parsed here so that they nest in the answer as data, not
// as a quoted string. With exceptions turned off, text that doesn't parse gives a discarded value
// instead of a throw.
nlohmann::json entryJson(const BoardEntry& entry)
{
    return {
        {"rank", entry.rank},
        {"player", entry.player},
        {"time", boardTimeText(entry.start, entry.ticks, entry.fraction)},
        {"run", std::to_string(entry.run)},
        {"submitted", utcText(entry.submitted)},
        {"splits", nlohmann::json::parse(entry.splits, nullptr, false)},
    };
}

} // namespace

Answer errorAnswer(int status, const std::string& message) { return {status, {{"error", message}}, 0}; }

std::optional<int64_t> parseRunId(const std::string& text)
{
    // Eighteen digits always fit in an int64_t, whose largest value has nineteen, so longer text
    // is refused before it is parsed.
    if (text.size() > 18)
        return std::nullopt;
    const std::optional<int64_t> id = parseCount(text);
    // parseCount lets zero through because an offset may be 0; as an id it is refused.
    if (!id || *id == 0)
        return std::nullopt;
    return id;
}

BoardService::BoardService(BoardStore& store_, BoardLimits limits)
    : store(store_), registrations(limits.registrationsPerAddress), playerSubmissions(limits.submissionsPerPlayer),
      addressSubmissions(limits.submissionsPerAddress)
{
}

Answer BoardService::registerPlayer(const std::string& requestBody, const std::string& address)
{
    // The allowance is taken before the body is parsed, so malformed requests and refused names
    // use it up too. A result of 0 lets the caller through; anything else is the wait that goes
    // out as retryAfter.
    if (const int64_t wait = registrations.tryTake(address, std::chrono::steady_clock::now())) {
        Answer answer = errorAnswer(429, "too many registrations from this address; try again later");
        answer.retryAfter = wait;
        return answer;
    }
    const nlohmann::json request = nlohmann::json::parse(requestBody, nullptr, false);
    // The order of these tests matters: request is const, and operator[] on a const object may
    // only be used for a key that exists.
    if (request.is_discarded() || !request.is_object() || !request.contains("name") || !request["name"].is_string())
        return errorAnswer(400, "the body must be JSON: {\"name\": \"...\"}");
    const std::string name = request["name"].get<std::string>();
    std::string problem;
    const std::optional<std::string> token = store.addPlayer(name, problem, unixMsNow());
    if (!token) {
        if (problem == "taken")
            return errorAnswer(409, "that name is taken");
        return errorAnswer(400, "a name is 3 to 24 letters, digits, '-', '_' or '.'");
    }
    // The answer carries the token itself while the store keeps its SHA-256, so the token can't be
    // looked up again later.
    return {201, {{"name", name}, {"token", *token}}, 0};
}

Answer BoardService::submitRun(const std::string& authorization, const std::vector<uint8_t>& bytes,
                               const std::string& address)
{
    const std::optional<PlayerRecord> player = store.playerByToken(bearerToken(authorization));
    if (!player)
        return errorAnswer(401, "a submission needs a player's token: Authorization: Bearer TOKEN");
    if (player->banned)
        return errorAnswer(403, "this player may not submit runs");
    const auto now = std::chrono::steady_clock::now();
    // The address is charged first and the player's limiter is asked only if that passes, so a
    // refusal by address leaves the player's allowance alone.
    int64_t wait = addressSubmissions.tryTake(address, now);
    if (wait == 0)
        wait = playerSubmissions.tryTake(player->name, now);
    if (wait) {
        Answer answer = errorAnswer(429, "too many submissions; try again later");
        answer.retryAfter = wait;
        return answer;
    }
    // levelByChecksum falls back to a retired board when the level has no live one, so finding a
    // level isn't enough to admit the run.
    Admission admission = admitRun(bytes, [&](const std::string& checksum) {
        const std::optional<LevelRecord> level = store.levelByChecksum(checksum);
        return level && !level->retired;
    });
    if (admission.status)
        return errorAnswer(admission.status, admission.error);
    const std::optional<LevelRecord> level = store.levelByChecksum(checksumText(admission.run.levelChecksum));
    const Submission sent = store.submitRun(player->id, level->id, bytes, admission.run.recorded,
                                            firstMoveTick(admission.run), unixMsNow());
    if (sent.kind == Submission::Kind::takenByAnother)
        return errorAnswer(409, "this run was submitted by another player");
    // The same player sending the same file again also ends here, with the earlier run's id. That
    // run may have been decided already, so its state is read back and not assumed to be pending.
    const std::optional<RunRecord> stored = store.run(sent.run);
    return {202, {{"id", std::to_string(sent.run)}, {"state", stored ? stored->state : "pending"}}, 0};
}

Answer BoardService::run(const std::string& id)
{
    const std::optional<int64_t> number = parseRunId(id);
    const std::optional<RunRecord> found = number ? store.run(*number) : std::nullopt;
    // A hidden run is gone from every public view.
    if (!found || found->hidden)
        return errorAnswer(404, "no such run");
    const RunRecord& r = *found;
    nlohmann::json body = {
        {"id", std::to_string(r.id)},
        {"player", r.player},
        {"level", r.level},
        {"state", r.state},
        {"time", boardTimeText(r.start, r.ticks, r.fraction)},
        {"start", r.start},
        {"ticks", r.ticks},
        {"fraction", r.fraction},
        {"deaths", r.deaths},
        {"top_speed", r.topSpeed},
        {"splits", nlohmann::json::parse(r.splits, nullptr, false)},
        {"submitted", utcText(r.submitted)},
        {"physics", r.physics},
        {"retired", r.retired},
    };
    if (r.state == "rejected")
        body["reason"] = r.reason.value_or("");
    // The verified replay's path, decimated: what the run's pictures draw.
    body["path"] = nlohmann::json::parse(r.path, nullptr, false);
    return {200, body, 0};
}

std::optional<std::vector<uint8_t>> BoardService::runFile(const std::string& id, std::string& sha256)
{
    const std::optional<int64_t> number = parseRunId(id);
    const std::optional<RunRecord> found = number ? store.run(*number) : std::nullopt;
    if (!found || found->hidden)
        return std::nullopt;
    // Written only once a visible run is found; on the early return the caller's string keeps what
    // it held.
    sha256 = found->sha256;
    return store.runBytes(found->id);
}

Answer BoardService::levels()
{
    nlohmann::json list = nlohmann::json::array();
    for (const LevelRecord& level : store.levels()) {
        // Stays JSON null when the store has no first entry for the level, so the key is present
        // either way.
        nlohmann::json record = nullptr;
        if (const std::optional<BoardEntry> top = store.record(level.id))
            record = {{"player", top->player}, {"time", boardTimeText(top->start, top->ticks, top->fraction)},
                      {"run", std::to_string(top->run)}};
        list.push_back({{"checksum", level.checksum}, {"name", level.name}, {"record", record},
                        {"physics", level.physics}, {"retired", level.retired}});
    }
    return {200, list, 0};
}

std::optional<LevelRecord> BoardService::board(const std::string& checksum, const std::string& physics)
{
    if (physics.empty())
        return store.levelByChecksum(checksum);
    const std::optional<int64_t> version = parseCount(physics);
    if (!version)
        return std::nullopt;
    // Retired boards are searched as well, since the caller named an exact version. The checksum
    // alone can match several boards; the pair of checksum and physics picks one.
    for (const LevelRecord& level : store.levels())
        if (level.checksum == checksum && level.physics == *version)
            return level;
    return std::nullopt;
}

Answer BoardService::levelRuns(const std::string& checksum, const std::string& offsetText, const std::string& limitText,
                               const std::string& around, const std::string& physics, std::optional<LevelRecord>* found)
{
    // Tested ahead of board(), which returns none both for text that isn't a number and for a
    // version without a board. Here the first is a 400 and the second a 404.
    if (!physics.empty() && !parseCount(physics))
        return errorAnswer(400, "physics must be a whole number");
    const std::optional<LevelRecord> level = board(checksum, physics);
    if (!level)
        return errorAnswer(404, physics.empty() ? "no such level" : "no board of that level and physics");
    const std::optional<int64_t> offset = offsetText.empty() ? 0 : parseCount(offsetText);
    const std::optional<int64_t> limit = limitText.empty() ? BOARD_PAGE_DEFAULT : parseCount(limitText);
    // The upper bound, 2 to the power of 40, keeps huge offsets away from the store.
    if (!offset || offset > int64_t{1} << 40)
        return errorAnswer(400, "offset must be a whole number of at least 0");
    if (!limit || *limit < 1 || *limit > BOARD_PAGE_MAX)
        return errorAnswer(400, "limit must be from 1 to " + std::to_string(BOARD_PAGE_MAX));
    std::vector<BoardEntry> entries;
    // With a player's name the page is placed around that player, and offset and limit go unused,
    // though bad values for them have already been refused above.
    if (!around.empty()) {
        const std::optional<PlayerRecord> player = store.playerByName(around);
        const std::optional<std::vector<BoardEntry>> near = player ? store.boardAround(level->id, player->id) : std::nullopt;
        if (!near)
            return errorAnswer(404, "that player has no verified run on this level");
        entries = *near;
    } else {
        entries = store.boardPage(level->id, *offset, *limit);
    }
    nlohmann::json runs = nlohmann::json::array();
    for (const BoardEntry& entry : entries)
        runs.push_back(entryJson(entry));
    nlohmann::json body = {{"total", store.boardSize(level->id)},
                           {"runs", std::move(runs)},
                           {"physics", level->physics},
                           {"retired", level->retired}};
    // Reached only on success, so after an error the caller's level is unchanged.
    if (found)
        *found = level;
    return {200, std::move(body), 0};
}

Answer BoardService::player(const std::string& name)
{
    const std::optional<PlayerRecord> player = store.playerByName(name);
    if (!player)
        return errorAnswer(404, "no player named " + name);
    nlohmann::json runs = nlohmann::json::array();
    // Pending and rejected runs are listed too, each with its state; only hidden ones are left
    // out.
    for (const RunRecord& r : store.playerRuns(player->id))
        if (!r.hidden)
            runs.push_back({{"id", std::to_string(r.id)}, {"level", r.level}, {"state", r.state},
                        {"time", boardTimeText(r.start, r.ticks, r.fraction)}, {"submitted", utcText(r.submitted)},
                        {"physics", r.physics}, {"retired", r.retired}});
    return {200, {{"name", player->name}, {"runs", runs}}, 0};
}

} // namespace velorun::board
