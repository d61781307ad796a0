// The real server on an SQLite board, faulted: killed with SIGKILL while
// submissions are in flight (every answered 202 is there after a restart,
// whole, and nothing half-written is), and with its disk full (writes are
// refused with 507 and one line of log each; reads go on).
#include "BoardProcess.h"
#include "BoardStore.h"
#include "Sqlite.h"
#include "Tokens.h"
#include "BoardTestSupport.h"
#include "RenderTestSupport.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace velorun::board {
namespace {

using testing::BoardProcess;
using testing::BoardProcessOptions;
using testing::madeRunBytes;

const std::vector<std::string> SERVE = {"serve", "--listen", "127.0.0.1:0", "--workers", "1"};

// A started server's client, and the first course's checksum; fails the
// test when the server does not come up.
struct Started {
    std::unique_ptr<httplib::Client> client;
    uint64_t course = 0;
};

Started connect(const BoardProcess& server)
{
    Started started;
    const int port = server.port();
    EXPECT_NE(port, 0) << server.logText();
    if (port == 0)
        return started;
    started.client = std::make_unique<httplib::Client>("127.0.0.1", port);
    started.client->set_read_timeout(30);
    const httplib::Result levels = started.client->Get("/api/levels");
    EXPECT_TRUE(levels && levels->status == 200);
    if (levels && levels->status == 200)
        started.course = std::stoull(nlohmann::json::parse(levels->body)[0]["checksum"].get<std::string>(), nullptr, 16);
    return started;
}

std::string registered(httplib::Client& client, const std::string& name)
{
    const httplib::Result made = client.Post("/api/players", "{\"name\": \"" + name + "\"}", "application/json");
    EXPECT_TRUE(made && made->status == 201) << (made ? made->body : "no answer");
    return made && made->status == 201 ? nlohmann::json::parse(made->body)["token"].get<std::string>() : "";
}

httplib::Result submit(httplib::Client& client, const std::string& token, const std::vector<uint8_t>& bytes)
{
    return client.Post("/api/runs", httplib::Headers{{"Authorization", "Bearer " + token}},
                       reinterpret_cast<const char*>(bytes.data()), bytes.size(), "application/octet-stream");
}

// A distinct run file (each a forged finish of its own, so every one is a
// run of its own); long, so that storing it takes a while.
std::vector<uint8_t> runNumber(uint64_t course, int n, std::size_t ticks)
{
    return madeRunBytes(course, 50 + n, 0.25f, ticks);
}

TEST(BoardFaultTest, AServerKilledMidSubmissionLosesNoAnsweredRunAndKeepsNoHalfOfOne)
{
    test::TempFolder folder;
    std::map<int64_t, std::string> answered; // id: the SHA-256 of the file sent
    std::string token;
    {
        BoardProcess server(folder.path / "board", SERVE);
        const Started started = connect(server);
        ASSERT_TRUE(started.client);
        token = registered(*started.client, "ada");
        ASSERT_FALSE(token.empty());
        // Six senders at once, each on its own connection; the server is
        // killed once a dozen are answered, with the others in flight.
        std::mutex lock;
        std::atomic<int> next{0};
        std::atomic<bool> killed{false};
        std::vector<std::thread> senders;
        const int port = server.port();
        for (int s = 0; s < 6; ++s)
            senders.emplace_back([&] {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(30);
                while (!killed) {
                    const int n = next++;
                    if (n >= 200)
                        return;
                    const std::vector<uint8_t> bytes = runNumber(started.course, n, 20'000);
                    const httplib::Result answer = submit(client, token, bytes);
                    if (answer && answer->status == 202) {
                        const std::lock_guard guard(lock);
                        answered[std::stoll(nlohmann::json::parse(answer->body)["id"].get<std::string>())] =
                            sha256Hex(bytes);
                    }
                }
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard guard(lock);
                if (answered.size() >= 12)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        server.killNow();
        killed = true;
        for (std::thread& sender : senders)
            sender.join();
        ASSERT_GE(answered.size(), 12u) << server.logText();
    }

    // Nothing is half there: the database is whole, every run has its file
    // whole (by its SHA-256) and a job or a verdict.
    const std::string db = (folder.path / "board/data/velorun-board/board.db").string();
    {
        SqliteDatabase sqlite(db);
        Statement whole(sqlite, "PRAGMA integrity_check");
        ASSERT_TRUE(whole.step());
        EXPECT_EQ(whole.text(0), "ok");
        Statement runs(sqlite, "SELECT r.id, r.sha256, f.bytes, r.state, (SELECT count(*) FROM jobs j WHERE j.run = r.id) "
                               "FROM runs r LEFT JOIN run_files f ON f.sha256 = r.sha256");
        std::size_t stored = 0;
        while (runs.step()) {
            ++stored;
            EXPECT_EQ(sha256Hex(runs.blob(2)), runs.text(1)) << "run " << runs.integer(0);
            EXPECT_TRUE(runs.text(3) != "pending" || runs.integer(4) == 1)
                << "run " << runs.integer(0) << " is pending without a job";
        }
        EXPECT_GE(stored, answered.size());
    }

    // Restarted, the board has every answered run, with the very file sent.
    BoardProcess server(folder.path / "board", SERVE);
    const Started started = connect(server);
    ASSERT_TRUE(started.client);
    for (const auto& [id, sha] : answered) {
        const httplib::Result run = started.client->Get("/api/runs/" + std::to_string(id));
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, 200) << id << ": " << run->body;
        const httplib::Result file = started.client->Get("/api/runs/" + std::to_string(id) + "/file");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->status, 200) << id;
        EXPECT_EQ(sha256Hex(file->body), sha) << id;
    }
    // And it takes submissions again.
    const httplib::Result again = submit(*started.client, token, runNumber(started.course, 1000, 16));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 202) << again->body;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(BoardFaultTest, ADiskFullRefusesWritesWith507AndOneLogLineEachWhileReadsGoOn)
{
    test::TempFolder folder;
    std::string token;
    int64_t kept = 0;
    {
        // The board made, a player and a run on it, with room to spare.
        BoardProcess server(folder.path / "board", SERVE);
        const Started started = connect(server);
        ASSERT_TRUE(started.client);
        token = registered(*started.client, "ada");
        const httplib::Result answer = submit(*started.client, token, runNumber(started.course, 0, 16));
        ASSERT_TRUE(answer && answer->status == 202);
        kept = std::stoll(nlohmann::json::parse(answer->body)["id"].get<std::string>());
    }
    // Again with no file of its own to grow past 1 MB: the write-ahead log
    // fills after a few runs (the database file is larger already).
    BoardProcess server(folder.path / "board", SERVE, BoardProcessOptions{"", 1 << 20});
    const Started started = connect(server);
    ASSERT_TRUE(started.client);
    httplib::Client& client = *started.client;
    int refused = 0;
    int taken = 0;
    for (int n = 1; n <= 100 && refused < 3; ++n) {
        const httplib::Result answer = submit(client, token, runNumber(started.course, n, 30'000));
        ASSERT_TRUE(answer) << server.logText();
        if (answer->status == 202) {
            ASSERT_EQ(refused, 0) << "a run was taken after the disk was full";
            ++taken;
            continue;
        }
        EXPECT_EQ(answer->status, 507) << answer->body;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        const nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << answer->body;
        EXPECT_EQ(body["error"], "the board's storage is full; nothing can be added until it has room");
        ++refused;
    }
    ASSERT_EQ(refused, 3) << "the disk never filled; " << taken << " runs taken\n" << server.logText();

    // Reads go on: the API and the pages.
    const std::string id = std::to_string(kept);
    for (const std::string& path : std::vector<std::string>{"/api/levels", "/api/runs/" + id, "/api/runs/" + id + "/file", "/api/players/ada", "/",
                                                            "/runs/" + id, "/players/ada"}) {
        const httplib::Result read = client.Get(path);
        ASSERT_TRUE(read) << path;
        EXPECT_EQ(read->status, 200) << path << ": " << read->body;
    }
    // One line of log for each refusal, naming what failed, and no other.
    const std::string log = server.logText();
    EXPECT_EQ(countOf(log, "POST /api/runs 507: the board's storage is full"), refused) << log;
    EXPECT_EQ(countOf(log, " 507: "), refused) << log;
    EXPECT_NE(log.find("(sqlite: "), std::string::npos) << log;
    EXPECT_EQ(log.find("fault:"), std::string::npos) << log;
}

} // namespace
} // namespace velorun::board
