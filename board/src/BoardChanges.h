#pragma once
// Word of every change of the boards, from PostgreSQL's notifications (the
// levels' trigger tells each commit that changed a board), so that a
// server keeping answers made of the boards need not read a board's version
// on every request. A thread listens on a connection of its own; while it
// is not listening (not connected yet, or the connection lost) there is no
// word, and each time it listens again everything kept before counts as
// changed. SQLite sends no word: its versions are read, cheaply, in process.
//
//   BoardChanges changes(store.databaseUrl());
//   if (const std::optional<uint64_t> seen = changes.generation()) version = std::to_string(*seen);
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace velorun::board {

class BoardChanges {
public:
    explicit BoardChanges(const std::string& databaseUrl);
    ~BoardChanges();
    BoardChanges(const BoardChanges&) = delete;
    BoardChanges& operator=(const BoardChanges&) = delete;

    // A number that moves on with every change of any board; none while
    // no word can come (SQLite, or the listening connection is down).
    std::optional<uint64_t> generation() const;

private:
    void watch();

    std::string url;
    std::atomic<bool> stopping{false};
    std::atomic<bool> listening{false};
    std::atomic<uint64_t> changes{0};
    std::thread watcher;
};

} // namespace velorun::board
