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
#include "run/RunFile.h"
#include "scene/GameNode.h"
#include "text/ConditionalText.h"
#include "text/TextManager.h"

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

HttpSettings httpSettings(const Settings& settings)
{
    HttpSettings http;
    http.caFile = settings.boardCaFile;
    http.allowPlainHttp = settings.boardAllowHttp;
    return http;
}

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
    if (!writeAccount(path, BoardAccount{client.base(), options.join, *token}, written))
        return failWith("the board's answer could not be kept: " + written);
    std::cout << "Joined " << printableText(client.base()) << " as " << printableText(options.join) << std::endl;
    return 0;
}

bool fetchBoardReplay(std::string& replay, const Settings& settings)
{
    if (!replay.starts_with(BOARD_RUN_PREFIX))
        return true;
    const std::string id = replay.substr(std::string(BOARD_RUN_PREFIX).size());
    const auto fail = [&](const std::string& problem) {
        failWith(replay + ": " + problem);
        return false;
    };
    if (!isRunId(id))
        return fail("not a run of the board (board:ID, the id a run's page gives)");
    std::string problem;
    const std::optional<BoardAccount> account = readAccount(defaultAccountPath(), problem);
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
    std::filesystem::create_directories(folder, code);
    const std::string path = (std::filesystem::path(folder) / (id + ".vrun")).string();
    if (!writeFileAtomically(path, std::vector<uint8_t>(file->begin(), file->end()), problem))
        return fail(problem);
    replay = path;
    return true;
}

BoardLink::BoardLink(const Settings& settings, bool watching)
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
                                       Outbox(outbox));
}

BoardLink::~BoardLink() = default;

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

void BoardLink::frame()
{
    if (!sync || worldLine == nullptr)
        return;
    const WorldStatus status = sync->status();
    worldLine->setText(printableText(worldText(status)));
    worldLine->color = status.record                                     ? WORLD_RECORD_COLOUR
                     : status.newBest                                    ? WORLD_BEST_COLOUR
                     : status.kind == WorldStatus::Kind::rejected        ? WORLD_REJECTED_COLOUR
                                                                         : WORLD_COLOUR;
}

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
