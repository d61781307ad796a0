#pragma once
// Answers made of the boards, kept a moment: a board's page or JSON is asked
// for far more often than the board changes, and making one reads the
// database several times. Each is kept with the version of what it was made
// from (a level's count of changes, the boards' version), which every
// change of a best moves on in its own transaction, whichever server or
// worker made it: an answer is served again only while its version stands,
// and for at most maxAge all the same.
//
//   if (auto kept = cache.find(request.target, version)) return *kept;
//   cache.keep(request.target, version, made);
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velorun::board {

struct KeptAnswer {
    int status = 200;
    std::string body;
    std::string contentType;
};

class AnswerCache {
public:
    explicit AnswerCache(std::chrono::milliseconds maxAge = std::chrono::seconds(2), std::size_t capacity = 1024);

    std::shared_ptr<const KeptAnswer> find(const std::string& key, const std::string& version);
    // When full, what was kept goes (the keys are the clients' URLs: their
    // number has no bound of its own).
    void keep(const std::string& key, const std::string& version, KeptAnswer answer);

private:
    struct Entry {
        std::string version;
        std::chrono::steady_clock::time_point made;
        std::shared_ptr<const KeptAnswer> answer;
    };

    std::chrono::milliseconds maxAge;
    std::size_t capacity;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
};

} // namespace velorun::board
