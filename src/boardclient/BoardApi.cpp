/*
 * Turns each call on a leaderboard into one HTTP request and its JSON answer into plain structs. A
 * BoardClient method sends the request, has answered() check transport and status, and only then
 * hands the body to the matching parse function, which fills the result or writes the problem's
 * text. The parsers refuse an answer without its essential fields, but skip a bad list entry and
 * let a lesser field stay empty. runFile takes raw bytes instead and checks them by hash. The
 * methods are const and write to the caller's BoardProblem only on failure.
 */
#include "boardclient/BoardApi.h"

#include "framework/BoundedJson.h"
#include "framework/Sha256.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace velorun {
namespace {

// Answers the game reads whole: a board's lists are paged, so far below this.
constexpr std::size_t MAX_ANSWER_BYTES = 4u << 20;

// Any JSON value passes, an array or a bare number too, so each caller checks the kind it needs
// itself.
bool parseObject(const std::string& body, nlohmann::json& document, std::string& problem)
{
    try {
        document = parseBoundedJson(body, "the board's answer");
    } catch (const nlohmann::json::exception&) {
        problem = "the board's answer is not JSON";
        return false;
    }
    return true;
}

// The field as text: strings as they are, numbers in decimal (ids may come
// either way); false when it is missing or of another kind.
bool textField(const nlohmann::json& object, const char* key, std::string& value)
{
    if (!object.is_object() || !object.contains(key))
        return false;
    const nlohmann::json& field = object[key];
    if (field.is_string())
        value = field.get<std::string>();
    else if (field.is_number_integer())
        value = std::to_string(field.get<long long>());
    else
        return false;
    return true;
}

// Stricter than textField, which also takes strings: 7 is a count here, "7" and 7.0 are not.
bool countField(const nlohmann::json& object, const char* key, long long& value)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return false;
    value = object[key].get<long long>();
    return true;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool parseJoined(const std::string& body, std::string& token, std::string& problem)
{
    nlohmann::json document;
    if (!parseObject(body, document, problem))
        return false;
    // The token is assigned inside the condition so that the later tests can look at it; after a
    // failure it may hold the refused text. The empty test stands apart because all_of is true for
    // an empty string. Hex digits alone also mean that no line break can reach a request header.
    if (!document.is_object() || !document.contains("token") || !document["token"].is_string()
        || (token = document["token"].get<std::string>()).empty()
        || !std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        problem = "the board's answer holds no token";
        return false;
    }
    return true;
}

bool parseSubmitted(const std::string& body, BoardSubmitted& submitted, std::string& problem)
{
    nlohmann::json document;
    if (!parseObject(body, document, problem))
        return false;
    // run and runFile turn away an id that fails isRunId, so an answer with such an id is refused
    // here already.
    if (!textField(document, "id", submitted.id) || !isRunId(submitted.id)
        || !textField(document, "state", submitted.state)) {
        problem = "the board's answer names no run";
        return false;
    }
    return true;
}

bool parseRun(const std::string& body, BoardRun& run, std::string& problem)
{
    nlohmann::json document;
    if (!parseObject(body, document, problem))
        return false;
    if (!textField(document, "id", run.id) || !textField(document, "state", run.state)) {
        problem = "the board's answer is not a run";
        return false;
    }
    // These fields may be missing: a string not found stays as the caller passed it, which is
    // empty for the fresh BoardRun in run().
    textField(document, "player", run.player);
    textField(document, "level", run.level);
    textField(document, "time", run.time);
    textField(document, "reason", run.reason);
    return true;
}

bool parseLevels(const std::string& body, std::vector<BoardLevel>& levels, std::string& problem)
{
    nlohmann::json document;
    if (!parseObject(body, document, problem))
        return false;
    if (!document.is_array()) {
        problem = "the board's list of courses is not a list";
        return false;
    }
    levels.clear();
    for (const nlohmann::json& entry : document) {
        BoardLevel level;
        // An entry without a checksum is passed over, so one bad entry does not cost the whole
        // list. Past this test the entry is known to be an object.
        if (!textField(entry, "checksum", level.checksum))
            continue;
        if (entry.contains("retired") && entry["retired"].is_boolean() && entry["retired"].get<bool>())
            continue;
        level.checksum = lowerCase(level.checksum);
        textField(entry, "name", level.name);
        // The record is all or nothing: without a player, a time and a valid run id the level is
        // still listed, but with no record.
        if (entry.contains("record") && entry["record"].is_object()) {
            BoardLevel::Record record;
            if (textField(entry["record"], "player", record.player) && textField(entry["record"], "time", record.time)
                && textField(entry["record"], "run", record.run) && isRunId(record.run))
                level.record = record;
        }
        levels.push_back(std::move(level));
    }
    return true;
}

bool parseAround(const std::string& body, BoardAround& around, std::string& problem)
{
    nlohmann::json document;
    if (!parseObject(body, document, problem))
        return false;
    if (!countField(document, "total", around.total) || !document.contains("runs") || !document["runs"].is_array()) {
        problem = "the board's answer is not a board";
        return false;
    }
    around.runs.clear();
    for (const nlohmann::json& entry : document["runs"]) {
        BoardStanding standing;
        // A standing needs a rank and a player; an entry without them is skipped, so runs can end
        // up shorter than the list sent. total is the board's own count and is not compared with
        // it.
        if (!countField(entry, "rank", standing.rank) || !textField(entry, "player", standing.player))
            continue;
        textField(entry, "time", standing.time);
        textField(entry, "run", standing.run);
        around.runs.push_back(std::move(standing));
    }
    return true;
}

// A body that is not JSON, such as a proxy's HTML page, falls through to the status: 502 gives
// "the board answered 502".
std::string errorText(long status, const std::string& body)
{
    try {
        const nlohmann::json document = parseBoundedJson(body, "the board's answer");
        if (document.is_object() && document.contains("error") && document["error"].is_string()
            && !document["error"].get<std::string>().empty())
            return document["error"].get<std::string>();
    } catch (const nlohmann::json::exception&) {
    }
    return "the board answered " + std::to_string(status);
}

bool isRunId(const std::string& id)
{
    // Digits alone let an id go into a URL path unescaped. The empty test is needed because all_of
    // accepts an empty range.
    return !id.empty() && id.size() <= 20
        && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool isPlayerName(const std::string& name)
{
    return name.size() >= 3 && name.size() <= 24 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.';
           });
}

BoardClient::BoardClient(std::string base, std::string token, HttpSettings settings)
    : root(std::move(base)), token(std::move(token)), http(std::move(settings))
{
    // Request paths begin with a slash, so the base must not end in one; a base ending in several
    // loses them all.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
}

bool BoardClient::answered(const HttpAnswer& answer, long wanted, BoardProblem& problem) const
{
    if (!answer.ok()) {
        problem.failure = answer.failure;
        problem.text = answer.problem;
        // Only the board's own answer is its word on a run: nothing heard
        // from it (a refused certificate included) is tried again later.
        problem.transient = true;
        return false;
    }
    if (answer.status == wanted)
        return true;
    problem.text = errorText(answer.status, answer.body);
    // Worth another try: the server failed (5xx), wants fewer requests (429) or timed out waiting
    // (408). Any other status is final, be it a 404 or a 200 where 202 was wanted.
    problem.transient = answer.status >= 500 || answer.status == 429 || answer.status == 408;
    return false;
}

std::optional<std::string> BoardClient::join(const std::string& name, BoardProblem& problem) const
{
    const std::string body = nlohmann::json{{"name", name}}.dump();
    const HttpAnswer answer = http.post(root + "/api/players", "application/json", body, MAX_ANSWER_BYTES);
    std::string joined;
    if (!answered(answer, 201, problem))
        return std::nullopt;
    if (!parseJoined(answer.body, joined, problem.text))
        return std::nullopt;
    return joined;
}

std::optional<BoardSubmitted> BoardClient::submit(const std::string& file, BoardProblem& problem) const
{
    // Only this request carries the token; the other calls leave the bearer at its empty default.
    const HttpAnswer answer = http.post(root + "/api/runs", "application/octet-stream", file, MAX_ANSWER_BYTES, token);
    if (!answered(answer, 202, problem))
        return std::nullopt;
    BoardSubmitted submitted;
    if (!parseSubmitted(answer.body, submitted, problem.text)) {
        problem.transient = true; // taken, but not understood: sent again, it answers the same run
        return std::nullopt;
    }
    return submitted;
}

std::optional<BoardRun> BoardClient::run(const std::string& id, BoardProblem& problem) const
{
    if (!isRunId(id)) {
        problem.text = "not a run id: " + id;
        return std::nullopt;
    }
    const HttpAnswer answer = http.get(root + "/api/runs/" + id, MAX_ANSWER_BYTES);
    BoardRun run;
    // The || stops at the first failure, so a body is parsed only under status 200 and the parser
    // cannot overwrite the text answered() wrote.
    if (!answered(answer, 200, problem) || !parseRun(answer.body, run, problem.text))
        return std::nullopt;
    return run;
}

std::optional<std::vector<BoardLevel>> BoardClient::levels(BoardProblem& problem) const
{
    const HttpAnswer answer = http.get(root + "/api/levels", MAX_ANSWER_BYTES);
    std::vector<BoardLevel> levels;
    if (!answered(answer, 200, problem) || !parseLevels(answer.body, levels, problem.text))
        return std::nullopt;
    return levels;
}

std::optional<BoardAround> BoardClient::around(const std::string& checksum, const std::string& name,
                                               BoardProblem& problem) const
{
    // Neither value is checked here, so both are escaped: a slash or an & inside one would
    // otherwise change the path or the query.
    const HttpAnswer answer = http.get(
        root + "/api/levels/" + HttpClient::escape(checksum) + "/runs?around=" + HttpClient::escape(name),
        MAX_ANSWER_BYTES);
    BoardAround around;
    if (!answered(answer, 200, problem) || !parseAround(answer.body, around, problem.text))
        return std::nullopt;
    return around;
}

std::optional<std::string> BoardClient::runFile(const std::string& id, BoardProblem& problem) const
{
    if (!isRunId(id)) {
        problem.text = "not a run id: " + id;
        return std::nullopt;
    }
    // Not const, unlike the other answers, so that the body can be moved out at the end instead of
    // copied: a run is allowed up to BOARD_MAX_RUN_BYTES, far more than MAX_ANSWER_BYTES.
    HttpAnswer answer = http.get(root + "/api/runs/" + id + "/file", BOARD_MAX_RUN_BYTES);
    if (!answered(answer, 200, problem))
        return std::nullopt;
    // The ETag is taken as the SHA-256 of the body. An answer without one is refused as well,
    // since its bytes could not be compared with anything.
    if (answer.etag.empty() || lowerCase(answer.etag) != sha256Hex(answer.body)) {
        problem.text = "the run's file does not match the checksum the board gives for it";
        return std::nullopt;
    }
    return std::move(answer.body);
}

} // namespace velorun
