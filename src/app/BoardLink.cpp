/*
 * Joins the game to a leaderboard: the command line joins or leaves one and fetches a run for
 * replay, while BoardLink sends kept runs and shows the course's record during play. BoardLink
 * works through its sync object, and without one its calls do nothing or return empty functions.
 * Each frame drives followRecord, which asks for the record and replays it in slices. The finished
 * track then moves the ghost, and the record's splits feed splitShown.
 */
#include "app/BoardLink.h"

#include "app/CommandLine.h"
#include "app/Settings.h"
#include "boardclient/BoardAccount.h"
#include "boardclient/BoardApi.h"
#include "boardclient/BoardSync.h"
#include "boardclient/Outbox.h"
#include "framework/AtomicFile.h"
#include "framework/PrintableText.h"
#include "framework/XdgFolder.h"
#include "physics/StartupBodies.h"
#include "render/GhostNode.h"
#include "run/BestReplay.h"
#include "run/PlaySession.h"
#include "run/RunFile.h"
#include "run/RunTime.h"
#include "scene/GameNode.h"
#include "text/ConditionalText.h"
#include "text/TextManager.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace velorun {
namespace {

constexpr const char* BOARD_RUN_PREFIX = "board:";
// Under the finish difference, smaller than it.
constexpr glm::vec2 WORLD_ANCHOR{0.5f, 0.35f};
constexpr float WORLD_SCALE = 0.6f;
constexpr glm::vec4 WORLD_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 WORLD_BEST_COLOUR{0.35f, 1.0f, 0.45f, 1.0f};   // the faster time's green
constexpr glm::vec4 WORLD_RECORD_COLOUR{1.0f, 0.78f, 0.15f, 1.0f}; // gold
constexpr glm::vec4 WORLD_REJECTED_COLOUR{1.0f, 0.4f, 0.35f, 1.0f};
// The record's run replayed a slice a frame, as the best's is.
constexpr std::size_t RECORD_TICKS_PER_FRAME = 600;
// Closer than this to the player's body the ghost steps aside, as the
// best's does: seen from inside, it would only veil the view.
constexpr float RECORD_OVERLAP_DISTANCE = 2.0f * (PLAYER_RADIUS + PLAYER_HALF_HEIGHT); // units

// Joining, fetching and syncing all build their settings here, so the CA file and the plain HTTP
// choice apply to each connection alike.
HttpSettings httpSettings(const Settings& settings)
{
    HttpSettings http;
    http.caFile = settings.boardCaFile;
    http.allowPlainHttp = settings.boardAllowHttp;
    return http;
}

// Lines may hold text from the board or the command line, so they pass through printableText
// before they reach the terminal. The result serves directly as the exit status.
int failWith(const std::string& line)
{
    std::cerr << "velorun: " << printableText(line) << std::endl;
    return 1;
}

// Why a call to the board failed, for the player.
std::string boardProblem(const std::string& board, const BoardProblem& problem)
{
    switch (problem.failure) {
    case HttpFailure::certificate:
        return board + ": the board's TLS certificate was refused: " + problem.text;
    case HttpFailure::unreachable:
        return board + ": cannot reach the board: " + problem.text;
    default:
        return board + ": " + problem.text;
    }
}

} // namespace

// An empty result means no board command was given and the game should go on, while a value is the
// exit status to end with. Leaving is looked at first, so it wins over --board and --join given
// with it.
std::optional<int> runBoardCommand(const Options& options, const Settings& settings)
{
    const std::string path = defaultAccountPath();
    if (options.boardLeave) {
        std::string problem;
        if (path.empty())
            return failWith(std::string("no data folder: ") + dataFolderVariables());
        if (!forgetAccount(path, problem))
            return failWith(problem);
        return 0;
    }
    if (options.board.empty() && options.join.empty())
        return std::nullopt;
    if (options.board.empty() || options.join.empty())
        return failWith("--board and --join go together: velorun --board URL --join NAME");
    if (path.empty())
        return failWith(std::string("no data folder: ") + dataFolderVariables());
    // Address and name are checked before the client is made, so a bad argument is reported
    // without any request being sent.
    if (const std::string refused = checkBoardUrl(options.board, settings.boardAllowHttp); !refused.empty())
        return failWith(options.board + ": " + refused);
    if (!isPlayerName(options.join))
        return failWith(options.join + ": a name is 3 to 24 of A-Z a-z 0-9 - _ .");
    const BoardClient client(options.board, {}, httpSettings(settings));
    BoardProblem problem;
    const std::optional<std::string> token = client.join(options.join, problem);
    if (!token)
        return failWith(boardProblem(options.board, problem));
    std::string written;
    // What is stored is the client's own form of the address, not the typed one. If the token
    // cannot be written, the join counts as failed although the board has accepted it.
    if (!writeAccount(path, BoardAccount{client.base(), options.join, *token}, written))
        return failWith("the board's answer could not be kept: " + written);
    std::cout << "Joined " << printableText(client.base()) << " as " << printableText(options.join) << std::endl;
    return 0;
}

// replay is both input and output: text without the prefix is left alone and counts as success,
// while board:ID is replaced by the path of the fetched file. On failure it keeps its old value.
bool fetchBoardReplay(std::string& replay, const Settings& settings)
{
    if (!replay.starts_with(BOARD_RUN_PREFIX))
        return true;
    const std::string id = replay.substr(std::string(BOARD_RUN_PREFIX).size());
    const auto fail = [&](const std::string& problem) {
        failWith(replay + ": " + problem);
        return false;
    };
    // The id becomes part of a request and of a file name below, so its form is checked before
    // either use.
    if (!isRunId(id))
        return fail("not a run of the board (board:ID, the id a run's page gives)");
    std::string problem;
    const std::optional<BoardAccount> account = readAccount(defaultAccountPath(), problem);
    // An empty problem tells an account that was never made from one that could not be read, and
    // the player gets a different line for each.
    if (!account)
        return fail(problem.empty() ? "no board joined (velorun --board URL --join NAME)" : problem);
    const std::string folder = cacheFolder("velorun/board-runs");
    if (folder.empty())
        return fail("no cache folder: neither XDG_CACHE_HOME nor HOME is set");
    const BoardClient client(account->board, {}, httpSettings(settings));
    BoardProblem fetched;
    const std::optional<std::string> file = client.runFile(id, fetched);
    if (!file)
        return fail(boardProblem(account->board, fetched));
    std::error_code code;
    // The error code is not looked at: without the folder, the write below fails and gives the
    // reason.
    std::filesystem::create_directories(folder, code);
    const std::string path = (std::filesystem::path(folder) / (id + ".vrun")).string();
    if (!writeFileAtomically(path, std::vector<uint8_t>(file->begin(), file->end()), problem))
        return fail(problem);
    replay = path;
    return true;
}

// sync is made only when the player is not watching, has joined a board and has an outbox folder.
// Not having joined is normal and prints nothing, while an account that cannot be read is
// reported.
BoardLink::BoardLink(const Settings& settings, bool watching) : splitsAgainstRecord(settings.splitsAgainstRecord)
{
    if (watching)
        return;
    std::string problem;
    const std::optional<BoardAccount> account = readAccount(defaultAccountPath(), problem);
    if (!problem.empty())
        std::cerr << printableText(problem) << std::endl;
    const std::string outbox = Outbox::defaultFolder();
    if (!account || outbox.empty())
        return;
    sync = std::make_unique<BoardSync>(account->board, account->token, httpSettings(settings), account->name,
                                       Outbox(outbox), cacheFolder("velorun/board-runs"));
}

BoardLink::~BoardLink() = default;

// Needed before frame can show the status line. The node hangs in the HUD tree while frame goes on
// using the pointer, so the tree must not be destroyed before the last call to frame.
void BoardLink::attachHud(GameNode& hudRoot, const bool* finished)
{
    if (!sync)
        return;
    worldLine = new ConditionalText("", HUD_FONT_ID, WORLD_ANCHOR, WORLD_SCALE, WORLD_COLOUR, finished);
    worldLine->setHorizontalAlignment(HorizontalAlignment::Center);
    worldLine->setVerticalAlignment(VerticalAlignment::Center);
    worldLine->setRelativePosition(TEXT_POSITION_RELATIVE);
    hudRoot.addChild(worldLine);
}

// The returned function captures this, so it must not be called after the BoardLink is gone.
// Without a board it is empty and has to be tested before a call. A run that cannot be handed over
// only prints a line, and play continues.
std::function<void(const RunFile&)> BoardLink::keptRuns()
{
    if (!sync)
        return {};
    return [this](const RunFile& run) {
        std::string problem;
        if (!sync->runKept(encodeRunFile(run), run.levelChecksum, problem))
            std::cerr << "Run not sent to the board: " << printableText(problem) << std::endl;
    };
}

// Moves one step per frame: ask for the level's record, wait for it, replay a slice, then keep its
// track and splits. Needs sync to be set, which frame checks first.
void BoardLink::followRecord(const PlaySession& session)
{
    // A new level drops all that belongs to the old one and asks just once. While the session has
    // no checksum, recordAsked stays false, so this repeats each frame until one appears.
    if (session.levelChecksum() != recordLevel || !recordAsked) {
        recordLevel = session.levelChecksum();
        recordAsked = recordLevel.has_value();
        recordRun.clear();
        recordReplay.reset();
        recordTrack.clear();
        recordSplits.clear();
        if (recordLevel)
            sync->requestRecord(*recordLevel);
    }
    if (!recordLevel)
        return;
    if (!recordReplay) {
        const std::optional<RecordRun> record = sync->record(*recordLevel);
        // recordRun names the record last dealt with, so the same one is not replayed again, while
        // a new id starts over and replaces the track.
        if (!record || record->id == recordRun)
            return;
        // Set before the file is decoded: a record that cannot be used is then reported once, not
        // on every frame.
        recordRun = record->id;
        recordTrack.clear();
        recordSplits.clear();
        RunFile run;
        std::string problem;
        if (!decodeRunFile(record->file, run, problem) || run.levelChecksum != *recordLevel || !runTime(run)) {
            std::cerr << "The record's run is not shown: " << printableText(problem.empty() ? "not of this course" : problem)
                      << std::endl;
            return;
        }
        recordReplay = std::make_unique<BestReplay>(std::move(run), session.bodiesLoader());
    }
    switch (recordReplay->advance(RECORD_TICKS_PER_FRAME)) {
    case BestReplay::State::playing:
        return;
    case BestReplay::State::asRecorded:
        // The track can be moved out because the replay object is dropped right after the switch.
        recordTrack = std::move(recordReplay->track());
        recordSplits = recordReplay->splits();
        break;
    case BestReplay::State::notAsRecorded:
    case BestReplay::State::noLevel:
        std::cerr << "The record's run does not replay as recorded here: its ghost is not shown" << std::endl;
        break;
    }
    recordReplay.reset();
}

void BoardLink::frame(const PlaySession& session, bool toggled)
{
    if (!sync)
        return;
    // Flips when toggled is true and stays as it is otherwise.
    recordShown = recordShown != toggled;
    followRecord(session);
    // The ghost is made once, when the first track is ready, and later records reuse it with their
    // own track.
    if (recordGhost == nullptr && !recordTrack.empty()) {
        // Beside the best's ghost, after the level: the HUD is drawn over it.
        GameNode& contentRoot = *session.world().contentRoot;
        recordGhost = new GhostNode(PLAYER_RADIUS, PLAYER_HALF_HEIGHT, true);
        auto& children = contentRoot.children;
        auto after = std::find(children.begin(), children.end(), session.levelRoot());
        // Placed straight into the list to choose its position, right behind the level or at the
        // end if the level is not found. The parent link therefore has to be set by hand.
        children.insert(after == children.end() ? after : after + 1, recordGhost);
        recordGhost->parent = &contentRoot;
    }
    if (recordGhost != nullptr) {
        recordGhost->shown = recordShown;
        const std::optional<glm::vec3> at = positionAt(recordTrack, session.drawnTime());
        // The ghost has no position when the record has none for this time or when it is too near
        // the player. Being switched off is kept apart in shown, so the two do not overwrite each
        // other.
        recordGhost->hasPosition = at && glm::distance(*at, session.run().position()) > RECORD_OVERLAP_DISTANCE;
        if (at)
            recordGhost->setPosition(*at);
    }
    if (worldLine == nullptr)
        return;
    const WorldStatus status = sync->status();
    worldLine->setText(printableText(worldText(status)));
    // Several of these can hold at once, and the first match wins: a record shows gold even if it
    // is also a new best.
    worldLine->color = status.record                                     ? WORLD_RECORD_COLOUR
                     : status.newBest                                    ? WORLD_BEST_COLOUR
                     : status.kind == WorldStatus::Kind::rejected        ? WORLD_REJECTED_COLOUR
                                                                         : WORLD_COLOUR;
}

std::optional<SplitMark> BoardLink::splitShown(std::optional<SplitMark> split) const
{
    if (!split || !splitsAgainstRecord || recordSplits.empty())
        return split;
    // Split numbers start at 1, so split 3 is compared with recordSplits[2]. If the record has
    // only two splits, the difference is emptied rather than left as the one against another run.
    split->difference = recordSplits.size() >= static_cast<std::size_t>(split->number)
                          ? std::optional<int64_t>(shownDifference(split->time, recordSplits[split->number - 1]))
                          : std::nullopt;
    return split;
}

// The function holds a plain pointer to the sync object, so it may be used only while this
// BoardLink lives. An unknown level or one without a record gives an empty string.
std::function<std::string(uint64_t)> BoardLink::records() const
{
    if (!sync)
        return {};
    const BoardSync* board = sync.get();
    return [board](uint64_t checksum) -> std::string {
        const std::optional<BoardLevel> level = board->level(checksum);
        if (!level || !level->record)
            return {};
        return "WR " + level->record->player + " " + level->record->time;
    };
}

} // namespace velorun
