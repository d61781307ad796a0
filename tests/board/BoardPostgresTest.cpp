// Several servers and workers on one PostgreSQL: two `serve` processes (one
// worker each) and two `worker` processes share a board; every run is
// decided exactly once, by one replay, also across a restart of the
// database server under them (they reconnect; no answered run is lost).
#include "BoardHttp.h"
#include "BoardProcess.h"
#include "BoardStore.h"
#include "BoardTestSupport.h"
#include "PostgresTestSupport.h"
#include "RenderTestSupport.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace velorun::board {
namespace {

using testing::BoardProcess;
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
        recorded.finishTick = 100;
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
    BoardProcess serveA(folder.path / "serve-a", {"serve", "--listen", "127.0.0.1:0", "--workers", "1"}, {url});
    BoardProcess serveB(folder.path / "serve-b", {"serve", "--listen", "127.0.0.1:0", "--workers", "1"}, {url});
    const int portA = serveA.port();
    const int portB = serveB.port();
    ASSERT_NE(portA, 0) << serveA.logText();
    ASSERT_NE(portB, 0) << serveB.logText();
    // Workers on machines of their own: their store folders start empty.
    BoardProcess workerA(folder.path / "worker-a", {"worker"}, {url});
    BoardProcess workerB(folder.path / "worker-b", {"worker"}, {url});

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
