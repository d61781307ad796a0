/*
 * Turns a command line into one operation on the board and an exit code. The serve and worker
 * commands open the board themselves, while the administrative ones share a single opening and a
 * single handler for store errors. A server listens in the calling thread and forks workers that
 * exec this same program, which find the database through the environment. Its stop signals have
 * to be blocked before its threads start, so that one thread can wait for them and stop the
 * listener; the worker pool is stopped after that.
 */
#include "BoardApp.h"

#include "BoardHttp.h"
#include "BoardLevels.h"
#include "BoardPages.h"
#include "BoardService.h"
#include "BoardStore.h"
#include "BoardTime.h"
#include "Postgres.h"
#include "Reverify.h"
#include "VerifyWorker.h"

#include "framework/XdgFolder.h"
#include "run/PhysicsVersion.h"

#include <CLI/CLI.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

namespace velorun::board {

namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = "velorun-board";
// The loopback address: other machines reach the board only when --listen names another one.
constexpr const char* DEFAULT_LISTEN = "127.0.0.1:8421";

// Set by the signal handlers of worker and polled through the reference given to runWorker. It is
// global because a signal handler cannot capture anything.
std::atomic<bool> stopWorker{false};

// Where a --db keeps the board: the database (an SQLite file's absolute
// path, or the PostgreSQL URL as given) and the folder of level files beside
// it (for PostgreSQL, this machine's data folder). None, with a line in
// problem, when it names nothing we can use.
struct Location {
    std::string database;
    std::string storeFolder;
};

std::optional<Location> locate(const std::string& url, std::string& problem)
{
    if (isPostgresUrl(url)) {
        const std::string store = dataFolder("velorun-board/store");
        if (store.empty()) {
            problem = std::string("no folder for the board's level files: set ") + dataFolderVariables() + " or HOME";
            return std::nullopt;
        }
        return Location{url, store};
    }
    std::string path = url;
    if (url.empty()) {
        path = dataFolder("velorun-board/board.db");
        if (path.empty()) {
            problem = std::string("no folder for the board's data: set ") + dataFolderVariables() + " or HOME";
            return std::nullopt;
        }
    }
    const std::string prefix = "sqlite:";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // For example, sqlite:/srv/b.db becomes /srv/b.db, and its level files go to /srv/store.
    if (path.rfind(prefix, 0) == 0)
        path = path.substr(prefix.size());
    std::error_code error;
    // A relative path is resolved here, once, so that the child processes given the result do not
    // depend on their working folder.
    const fs::path absolute = fs::absolute(fs::path(path), error);
    return Location{absolute.string(), (absolute.parent_path() / "store").string()};
}

// An open board. It owns the store, so it must outlive everything that holds a reference to it.
struct Opened {
    std::unique_ptr<BoardStore> store;
    std::string storeFolder;
    std::string database;
};

// Opens (creating) the board's database and its store folder.
std::optional<Opened> openBoard(const std::string& url, std::ostream& err)
{
    std::string problem;
    const std::optional<Location> location = locate(url, problem);
    if (!location) {
        err << PROGRAM << ": " << problem << std::endl;
        return std::nullopt;
    }
    std::error_code error;
    // SQLite can create a missing file but not the folder it lies in. The error is not looked at
    // here: whether the store opens decides.
    if (!isPostgresUrl(location->database))
        fs::create_directories(fs::path(location->database).parent_path(), error);
    try {
        Opened opened{std::make_unique<BoardStore>(location->database), location->storeFolder, location->database};
        return opened;
    } catch (const std::exception& failure) {
        err << PROGRAM << ": " << withoutPassword(location->database) << ": " << failure.what() << std::endl;
        return std::nullopt;
    }
}

// This program again, on the same board (a worker, one board to reverify).
// The database travels in the environment (VELORUN_BOARD_DB, set while the
// process has one thread), not on the command line, which every user can
// read: a PostgreSQL URL may hold a password.
void shareDatabase(const std::string& database) { setenv("VELORUN_BOARD_DB", database.c_str(), 1); }

// Replaces the running process, so it returns in no case. /proc/self/exe is the binary being run,
// whatever name or path it was started by. If execv fails, _exit ends the process without running
// exit handlers or flushing buffers copied from the parent by fork.
[[noreturn]] void execSelf(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv{"velorun-board"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv("/proc/self/exe", const_cast<char* const*>(argv.data()));
    _exit(127);
}

// Splits at the last colon, so that an address with colons keeps them: [::1]:8421 gives the host
// [::1] and port 8421. The settings are written only once the whole text is accepted.
bool parseListen(const std::string& text, HttpSettings& settings)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    try {
        std::size_t used = 0;
        const int port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops quietly at the first character that does not belong to the number, so the
        // length used is compared too: for 80x it is 2 of 3, and the text is refused.
        if (used != text.size() - colon - 1 || port < 0 || port > 65535)
            return false;
        settings.host = text.substr(0, colon);
        settings.port = port;
        return true;
    } catch (const std::exception&) {
        // stoi throws when there is no number at all or when it does not fit an int.
        return false;
    }
}

// The worker processes of a serve: this program again, `worker` on the
// server's database, each started anew when it ends, all stopped with the
// server.
class WorkerPool {
public:
    // The first workers are started before the watcher thread exists, so the map needs no lock
    // yet.
    WorkerPool(int count, std::ostream& log) : log(log)
    {
        for (int i = 0; i < count; ++i)
            start();
        watcher = std::thread([this] { watch(); });
    }
    ~WorkerPool()
    {
        {
            // The flag and the signals go under one lock: the watcher can then neither start a
            // replacement after the flag is set nor add a worker that this loop misses.
            std::lock_guard lock(mutex);
            stopping = true;
            for (const auto& [pid, started] : running)
                kill(pid, SIGTERM);
        }
        // A worker ends after the replay it is in; one that takes longer is
        // killed, and its job is taken again once its lease runs out.
        const auto deadline = std::chrono::steady_clock::now() + STOP_GRACE;
        // Only the watcher reaps workers and empties the map. This loop just looks, and lets the
        // lock go between looks so that the watcher can take it.
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (running.empty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        {
            std::lock_guard lock(mutex);
            for (const auto& [pid, started] : running)
                kill(pid, SIGKILL);
        }
        // SIGKILL cannot be caught, so the watcher sees the last workers end and returns. It uses
        // the members, so it must be gone before they are.
        watcher.join();
    }

private:
    static constexpr std::chrono::seconds STOP_GRACE{5};

    // Called with the lock held, or from the constructor while there is no watcher. The start time
    // is kept so that watch can tell a worker that died at once.
    void start()
    {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            // This setting outlives execv: the worker gets SIGTERM when the server goes, even if
            // the server is killed and its destructors never run.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before the call above, no signal will come; a changed parent pid
            // shows that case.
            if (getppid() != parent)
                _exit(127);
            // The server's threads leave the stop signals to one of theirs;
            // a worker takes them itself.
            sigset_t all;
            sigfillset(&all);
            // The mask is inherited through fork and kept by execv. With SIGTERM still blocked,
            // the worker's handler would not run and each stop would last the whole grace period.
            pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
            execSelf({"worker"});
        }
        if (pid > 0)
            running[pid] = std::chrono::steady_clock::now();
    }

    // Runs in the watcher thread, reaping children and replacing them until the pool stops.
    // waitpid is called without the lock, because it can block for as long as the workers live and
    // the destructor needs the lock to signal them.
    void watch()
    {
        while (true) {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, 0);
            std::lock_guard lock(mutex);
            if (pid < 0) {
                // With nothing running there is no child left to wait for. Otherwise the call is
                // tried again after a pause, rather than spinning on the error.
                if (stopping || running.empty())
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            const auto found = running.find(pid);
            // waitpid(-1) reports any child of the process; one that the pool did not start is
            // passed over.
            if (found == running.end())
                continue;
            const bool quick = std::chrono::steady_clock::now() - found->second < std::chrono::seconds(1);
            running.erase(found);
            if (stopping) {
                if (running.empty())
                    return;
                continue;
            }
            // The status is the raw word from waitpid, not the exit code: a worker that exits with
            // 127 is logged as 32512, which is 127 times 256.
            log << "serve: worker " << pid << " ended (status " << status << "); starting another" << std::endl;
            // A worker that dies at once would otherwise be restarted in a tight loop.
            if (quick)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            start();
        }
    }

    std::ostream& log;
    std::mutex mutex;
    // The live workers by pid, each with its start time. The mutex guards this and the stopping
    // flag.
    std::map<pid_t, std::chrono::steady_clock::time_point> running;
    bool stopping = false;
    std::thread watcher;
};

// Runs until a stop signal or a failed listener. The locals are destroyed in reverse order, so the
// pool ends its workers first, then the HTTP objects go, and the store they refer to goes last.
int serve(const std::string& url, const std::string& listen, int workers, std::ostream& out, std::ostream& err)
{
    HttpSettings settings;
    if (!parseListen(listen, settings)) {
        err << PROGRAM << ": --listen " << listen << ": not an ADDRESS:PORT" << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }
    std::optional<Opened> board = openBoard(url, err);
    if (!board)
        return BOARD_EXIT_UNUSABLE;
    std::vector<std::string> problems;
    try {
        addShippedCourses(*board->store, board->storeFolder, problems);
    } catch (const StoreError& error) {
        err << PROGRAM << ": " << error.what() << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }
    // Unlike a StoreError, these do not keep the server from starting.
    for (const std::string& problem : problems)
        err << PROGRAM << ": " << problem << std::endl;

    // SIGINT and SIGTERM end the server in order, through one thread that
    // waits for them; every thread started from here on leaves them to it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A thread inherits the mask of the thread that starts it, so this must precede the first one.
    // sigwait also needs the signals blocked, or their default action would end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The workers get no --db argument, so without this they would open whatever board the
    // environment or the default names.
    shareDatabase(board->database);
    BoardService service(*board->store);
    BoardPages pages(service);
    BoardHttp http(service, pages, settings, err);
    // Bound before any worker is forked, so that an address already in use ends the command with
    // nothing to stop. Port 0 also has its real number by then, for the message below.
    if (!http.bind()) {
        err << PROGRAM << ": cannot listen on " << listen << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }
    // hardware_concurrency may give 0 when the number of cores is unknown; the max keeps at least
    // one worker.
    const int count = workers > 0 ? workers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    WorkerPool pool(count, err);
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        http.stop();
    });
    out << "velorun-board: serving http://" << settings.host << ":" << http.boundPort() << "/ with " << count
        << " verification workers" << std::endl;
    http.serve();
    // Stopped by a signal, or the listener failed: the stopper may still wait.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The stopper uses http and the signal set by reference, so it has to end before they are
    // destroyed.
    stopper.join();
    return BOARD_EXIT_OK;
}

// Verifies runs in this process until it is told to stop. A held job is passed when a worker has
// replaced itself through restartFor, and names the job it was started again for.
int worker(const std::string& url, std::optional<int64_t> heldJob, std::ostream& err)
{
    std::optional<Opened> board = openBoard(url, err);
    if (!board)
        return BOARD_EXIT_UNUSABLE;
    signal(SIGTERM, [](int) { stopWorker = true; });
    signal(SIGINT, [](int) { stopWorker = true; });
    WorkerSettings settings;
    settings.storeFolder = board->storeFolder;
    settings.heldJob = heldJob;
    // Replaces this process with a fresh worker for the given job. There is no fork, so the pid
    // stays the same and the pool goes on watching it as the same child. The database is captured
    // by value, so the callback does not lean on the board variable.
    settings.restartFor = [database = board->database](int64_t job) {
        shareDatabase(database);
        execSelf({"worker", "--held-job", std::to_string(job)});
    };
    runWorker(*board->store, settings, stopWorker, err);
    return BOARD_EXIT_OK;
}

// One board, in this process (the world is one per process).
int reverifyBoardHere(BoardStore& store, const std::string& storeFolder, int64_t id, std::ostream& out, std::ostream& err)
{
    const std::optional<LevelRecord> level = store.levelById(id);
    if (!level) {
        err << PROGRAM << ": no board " << id << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }
    std::string problem;
    const std::optional<Reverified> done = reverifyBoard(store, storeFolder, *level, GAME_PHYSICS_VERSION, ReplayLimits{}, problem);
    if (!done) {
        err << PROGRAM << ": " << level->name << " (" << level->checksum << "): " << problem << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }
    // Runs left on the old board are an expected result of a physics change, so they are counted
    // and the exit code still says success.
    out << level->name << " (" << level->checksum << "): " << done->kept << " runs still as recorded on the board of physics "
        << GAME_PHYSICS_VERSION << ", " << done->stale << " left on the retired board of physics " << level->physics << std::endl;
    return BOARD_EXIT_OK;
}

// Every board of an older physics, each in a process of its own.
int reverify(BoardStore& store, const std::string& database, std::ostream& out, std::ostream& err)
{
    // Must come before the first fork: the children are given only a board's id on their command
    // line.
    shareDatabase(database);
    int result = BOARD_EXIT_OK;
    int boards = 0;
    for (const LevelRecord& level : store.levels()) {
        // With a build of physics 7, boards of physics 5 and 6 are taken, while one of 7 or 8 is
        // passed over, as is a retired one.
        if (level.retired || level.physics >= GAME_PHYSICS_VERSION)
            continue;
        ++boards;
        // The child writes its own lines straight to standard output, so anything still buffered
        // here has to go out first to keep the order.
        out << std::flush;
        const pid_t pid = fork();
        if (pid == 0)
            execSelf({"reverify", "--board", std::to_string(level.id)});
        int status = 0;
        // Each child is waited for before the next starts. It counts as done only if it exited by
        // itself with 0; a signal or a failed exec marks the whole result, but the remaining
        // boards are still tried.
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result = BOARD_EXIT_UNUSABLE;
    }
    if (boards == 0)
        out << "every board is of physics " << GAME_PHYSICS_VERSION << " already" << std::endl;
    return result;
}

} // namespace

// Options are bound to the local variables here and filled in by the parse, after which the first
// matching subcommand decides what is returned.
int runBoard(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app{"The Velorun leaderboard: every submitted run is replayed with the game's physics before it is ranked.",
                 PROGRAM};
    app.require_subcommand(1);
    // --db is the whole program's, given before or after the subcommand.
    app.fallthrough();
    std::string db;
    // The environment variable is read when the option is not given, which is how the children of
    // serve and reverify find their board.
    app.add_option("--db", db, "the board's database: an SQLite file, as PATH or sqlite:PATH, or a postgresql:// URL")->envname("VELORUN_BOARD_DB");

    CLI::App* serveCommand = app.add_subcommand("serve", "serve the board's API and pages, and verify runs");
    std::string listen = DEFAULT_LISTEN;
    int workers = 0;
    serveCommand->add_option("--listen", listen, "ADDRESS:PORT to listen on (port 0: any free one)")->capture_default_str();
    serveCommand->add_option("--workers", workers, "verification workers (0: one per core)")->check(CLI::Range(0, 256));

    CLI::App* workerCommand = app.add_subcommand("worker", "verify pending runs");
    std::optional<int64_t> heldJob;
    // The empty group leaves the option out of the help: a worker passes it to itself when it
    // restarts.
    workerCommand->add_option("--held-job", heldJob)->group("");

    CLI::App* addLevelCommand = app.add_subcommand("add-level", "register a level (its files are copied into the board)");
    std::string levelPath;
    std::string levelName;
    addLevelCommand->add_option("PATH", levelPath, "the level's model file")->required();
    addLevelCommand->add_option("--name", levelName, "the level's name on the board (default: the file's name)");

    CLI::App* playerCommand = app.add_subcommand("player", "add or ban a player");
    playerCommand->require_subcommand(1);
    std::string playerName;
    CLI::App* playerAdd = playerCommand->add_subcommand("add", "register a player and print their token");
    playerAdd->add_option("NAME", playerName)->required();
    CLI::App* playerBan = playerCommand->add_subcommand("ban", "ban a player: their runs leave the boards");
    playerBan->add_option("NAME", playerName)->required();

    CLI::App* reverifyCommand =
        app.add_subcommand("reverify", "after a physics change, replay every verified run with this build (the "
                                       "runs no longer as recorded stay on the old board, retired)");
    std::optional<int64_t> reverifyOne;
    // Left out of the help as well; reverify passes it to the child it starts for each board.
    reverifyCommand->add_option("--board", reverifyOne)->group("");

    CLI::App* runCommand = app.add_subcommand("run", "moderate runs");
    runCommand->require_subcommand(1);
    int64_t runId = 0;
    CLI::App* runHide = runCommand->add_subcommand("hide", "hide a run from every board and page");
    runHide->add_option("ID", runId)->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return BOARD_EXIT_OK;
    } catch (const CLI::ParseError& error) {
        // CLI11 also reports some outcomes that are not errors through this type, with exit code
        // 0, such as a request for the full help.
        if (error.get_exit_code() == 0) {
            out << app.help();
            return BOARD_EXIT_OK;
        }
        err << PROGRAM << ": " << error.what() << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }

    // This command and worker come before the shared opening below, since each opens the board
    // itself.
    if (serveCommand->parsed())
        return serve(db, listen, workers, out, err);
    if (workerCommand->parsed())
        return worker(db, heldJob, err);

    std::optional<Opened> board = openBoard(db, err);
    if (!board)
        return BOARD_EXIT_UNUSABLE;
    BoardStore& store = *board->store;
    try {
        if (addLevelCommand->parsed()) {
            std::string problem;
            const std::optional<LevelRecord> level = addLevel(store, board->storeFolder, levelPath, levelName, problem);
            if (!level) {
                err << PROGRAM << ": " << problem << std::endl;
                return BOARD_EXIT_UNUSABLE;
            }
            out << "level " << level->checksum << " \"" << level->name << "\" is on the board" << std::endl;
            return BOARD_EXIT_OK;
        }
        if (playerAdd->parsed()) {
            std::string problem;
            const std::optional<std::string> token = store.addPlayer(playerName, problem, unixMsNow());
            if (!token) {
                // Only the word taken is told apart; any other problem is answered with the rule
                // for names.
                err << PROGRAM << ": " << (problem == "taken" ? "that name is taken" : "a name is 3 to 24 letters, digits, '-', '_' or '.'")
                    << std::endl;
                // The board works but turned the request down, hence refused rather than unusable.
                // An unknown player or run is answered the same way below.
                return BOARD_EXIT_REFUSED;
            }
            out << *token << std::endl;
            return BOARD_EXIT_OK;
        }
        if (playerBan->parsed()) {
            if (!store.banPlayer(playerName)) {
                err << PROGRAM << ": no player " << playerName << std::endl;
                return BOARD_EXIT_REFUSED;
            }
            return BOARD_EXIT_OK;
        }
        // With a board id this is the child that does the replaying; without one it is the parent
        // that starts such a child for each older board.
        if (reverifyCommand->parsed())
            return reverifyOne ? reverifyBoardHere(store, board->storeFolder, *reverifyOne, out, err)
                               : reverify(store, board->database, out, err);
        if (runHide->parsed()) {
            if (!store.hideRun(runId)) {
                err << PROGRAM << ": no run " << runId << std::endl;
                return BOARD_EXIT_REFUSED;
            }
            return BOARD_EXIT_OK;
        }
    } catch (const StoreError& error) {
        // Store errors of the commands above end here, as a message and an exit code. A child of
        // reverify reports its own in its own process.
        err << PROGRAM << ": " << error.what() << std::endl;
        return BOARD_EXIT_UNUSABLE;
    }
    // The required subcommands are all handled above, so a successful parse does not get this far.
    return BOARD_EXIT_UNUSABLE;
}

} // namespace velorun::board
