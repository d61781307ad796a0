#pragma once
// Answers made of the boards, kept a moment: a board's page or JSON is asked
// for far more often than the board changes, and making one reads the
// database several times. Each is kept with the version of what it was made
// from (a level's count of changes, the boards' version, or the count of
// the database's word of changes), which every change of a best moves on,
// whichever server or worker made it: an answer is served again only while
// its version stands, and for at most maxAge all the same. One request
// makes a missing answer; the others asking for it meanwhile wait for that
// one rather than all making it at once.
//
//   const std::shared_ptr<const KeptAnswer> answer = cache.answer(url, version, [&] { return make(); });
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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

    // The answer kept for the key at this version, else the one `make`
    // gives (kept when it is a 200). When full, what was kept goes (the keys
    // are the clients' URLs: their number has no bound of its own).
    std::shared_ptr<const KeptAnswer> answer(const std::string& key, const std::string& version,
                                             const std::function<KeptAnswer()>& make);

private:
    struct Entry {
        std::string version;
        std::chrono::steady_clock::time_point made;
        std::shared_ptr<const KeptAnswer> answer;
    };
    // An answer being made.
    struct Making {
        std::string version;
        bool done = false;
        std::shared_ptr<const KeptAnswer> answer; // none when it is not kept
    };

    void finish(const std::string& key, const std::shared_ptr<Making>& making, std::shared_ptr<const KeptAnswer> answer);

    std::chrono::milliseconds maxAge;
    std::size_t capacity;
    std::mutex mutex;
    std::condition_variable made;
    std::unordered_map<std::string, Entry> entries;
    std::unordered_map<std::string, std::shared_ptr<Making>> making;
};

} // namespace velorun::board
