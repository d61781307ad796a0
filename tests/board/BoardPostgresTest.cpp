// Several servers and workers on one PostgreSQL: two `serve` processes (one
// worker each) and two `worker` processes share a board; every run is
// decided exactly once, by one replay, also across a restart of the
// database server under them (they reconnect; no answered run is lost).
#include "BoardHttp.h"
#include "BoardStore.h"
#include "BoardTestSupport.h"
#include "PostgresTestSupport.h"
#include "RenderTestSupport.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace velorun::board {
namespace {

namespace fs = std::filesystem;
using testing::madeRunBytes;
using testing::readBytes;
using testing::sharedPostgres;
using testing::sourceRoot;

// A verdict by another process is told to a server that keeps the boards'
// answers (PostgreSQL's notification at the commit): its next answers
// follow, long before what it kept would be dropped for its age.
TEST(BoardPostgresTest, KeptBoardAnswersGiveWayToAVerdictToldByTheDatabase)
{
    const std::string url = sharedPostgres().newDatabase();
    BoardStore store(url);
    LevelRecord course;
    course.checksum = "0000000000001234";
    course.name = "Told";
    course.courseOrder = 1;
    course.physics = 1;
    course.model = "level.obj";
    store.addLevel(course);
    BoardService service(store);
    BoardPages pages(service);
    HttpSettings settings;
    settings.port = 0;
    settings.keptAnswerMs = 600'000;
    std::ostringstream log;
    BoardHttp http(service, pages, settings, log);
    ASSERT_TRUE(http.bind());
    std::thread serving([&] { http.serve(); });
    httplib::Client client("127.0.0.1", http.boundPort());
    const auto total = [&] {
        const httplib::Result got = client.Get("/api/levels/0000000000001234/runs");
        return got && got->status == 200 ? nlohmann::json::parse(got->body)["total"].get<int64_t>() : -1;
    };
    // Its listening connection is made in a moment (before it, versions
    // are read from the database, and the answers follow as well).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(total(), 0);
    {
        BoardStore worker(url);
        std::string problem;
        worker.addPlayer("ada", problem, 0);
        RunOutcome recorded;
        recorded.finishFrame = 100;
        const Submission sent = worker.submitRun(worker.playerByName("ada")->id, worker.levelByChecksum(course.checksum)->id,
                                                 madeRunBytes(0x1234, 100, 0.0f), recorded, 0, 1);
        ASSERT_TRUE(worker.finishJob(sent.run, Verdict{true, "", "[]", "test"}));
    }
    int64_t seen = 0;
    for (int i = 0; i < 500 && seen != 1; ++i) {
        seen = total();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(seen, 1);
    http.stop();
    serving.join();
}

// A velorun-board process with its own data folder, its output in files.
class BoardProcess {
public:
    BoardProcess(const fs::path& folder, const std::string& url, const std::vector<std::string>& arguments)
        : out(folder / "out"), log(folder / "log")
    {
        fs::create_directories(folder);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            // Ends with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            setenv("VELORUN_BOARD_DB", url.c_str(), 1);
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(outFd, 1);
            dup2(logFd, 2);
            std::vector<const char*> argv{VELORUN_BOARD_PROGRAM};
            for (const std::string& argument : arguments)
                argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            execv(VELORUN_BOARD_PROGRAM, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
    }
    ~BoardProcess() { stop(); }
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }

    // The port a serve says it listens on; 0 when it did not within 30 s.
    int port() const
    {
        const std::string line = "serving http://127.0.0.1:";
        for (int i = 0; i < 300; ++i) {
            const std::string text = contents(out);
            const std::size_t at = text.find(line);
            if (at != std::string::npos && text.find('/', at + line.size()) != std::string::npos)
                return std::stoi(text.substr(at + line.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    std::string logText() const { return contents(log); }

private:
    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path out;
    fs::path log;
    pid_t pid = 0;
};

struct Sent {
    int64_t id = 0;
    bool reference = false; // a shipped reference run, to be verified
};

TEST(BoardPostgresTest, TwoServersAndTwoWorkersDecideEveryRunOnceAcrossADatabaseRestart)
{
    test::TempFolder folder;
    const std::string url = sharedPostgres().newDatabase();
    // Both servers start at once: one of them migrates, and each registers
    // the shipped courses (the second finds them registered).
    BoardProcess serveA(folder.path / "serve-a", url, {"serve", "--listen", "127.0.0.1:0", "--workers", "1"});
    BoardProcess serveB(folder.path / "serve-b", url, {"serve", "--listen", "127.0.0.1:0", "--workers", "1"});
    const int portA = serveA.port();
    const int portB = serveB.port();
    ASSERT_NE(portA, 0) << serveA.logText();
    ASSERT_NE(portB, 0) << serveB.logText();
    // Workers on machines of their own: their store folders start empty.
    BoardProcess workerA(folder.path / "worker-a", url, {"worker"});
    BoardProcess workerB(folder.path / "worker-b", url, {"worker"});

    httplib::Client a("127.0.0.1", portA);
    httplib::Client b("127.0.0.1", portB);
    std::map<std::string, std::string> tokens;
    for (const std::string name : {"ada", "bob"}) {
        const httplib::Result made = (name == "ada" ? a : b).Post("/api/players", "{\"name\": \"" + name + "\"}", "application/json");
        ASSERT_TRUE(made);
        ASSERT_EQ(made->status, 201) << made->body;
        tokens[name] = nlohmann::json::parse(made->body)["token"];
    }
    const httplib::Result levels = a.Get("/api/levels");
    ASSERT_TRUE(levels);
    const uint64_t firstCourse = std::stoull(nlohmann::json::parse(levels->body)[0]["checksum"].get<std::string>(), nullptr, 16);

    std::vector<Sent> sent;
    int made = 0;
    const auto submit = [&](httplib::Client& to, const std::string& player, const std::vector<uint8_t>& bytes, bool reference) {
        const httplib::Headers headers{{"Authorization", "Bearer " + tokens[player]}};
        const httplib::Result answer =
            to.Post("/api/runs", headers, reinterpret_cast<const char*>(bytes.data()), bytes.size(), "application/octet-stream");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 202) << answer->body;
        sent.push_back(Sent{std::stoll(nlohmann::json::parse(answer->body)["id"].get<std::string>()), reference});
    };
    // A batch: forged runs (idle ticks that claim a finish) from both
    // players through both servers.
    const auto forgedBatch = [&](int count) {
        for (int i = 0; i < count; ++i, ++made)
            submit(made % 2 ? a : b, made % 2 ? "ada" : "bob", madeRunBytes(firstCourse, 50 + made, 0.25f), false);
    };
    for (const std::string run : {"first-steps", "frost-ledges", "void-circuit", "level"})
        submit(run == "level" ? b : a, "ada", readBytes(sourceRoot() / "assets/runs" / (run + ".vrun")), true);
    forgedBatch(10);

    // The database goes away under them, with jobs leased and pending.
    sharedPostgres().restart();
    forgedBatch(10);

    BoardStore store(url);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool decided = false;
    while (!decided && std::chrono::steady_clock::now() < deadline) {
        decided = true;
        for (const Sent& run : sent)
            decided = decided && store.run(run.id)->state != "pending";
        if (!decided)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string logs = serveA.logText() + serveB.logText() + workerA.logText() + workerB.logText();
    ASSERT_TRUE(decided) << logs;
    for (const Sent& run : sent) {
        EXPECT_EQ(store.run(run.id)->state, run.reference ? "verified" : "rejected") << run.id << "\n" << logs;
        // One verdict line for each run, whichever process gave it.
        int lines = 0;
        for (const std::string verdict : {" verified", " rejected"}) {
            const std::string line = "worker: run " + std::to_string(run.id) + verdict;
            for (std::size_t at = logs.find(line); at != std::string::npos; at = logs.find(line, at + 1))
                ++lines;
        }
        EXPECT_EQ(lines, 1) << run.id << "\n" << logs;
    }
    EXPECT_EQ(logs.find("decided by another worker"), std::string::npos) << logs;
    EXPECT_EQ(store.boardSize(store.levelByChecksum(nlohmann::json::parse(levels->body)[0]["checksum"])->id), 1);
}

} // namespace
} // namespace velorun::board
