/*
 * Looks an answer up under the mutex, waits for another request that is already making it, or
 * makes it here with the mutex released. Both maps are touched only under that mutex. Whoever puts
 * a Making into the map must end it with finish, which stores the result and wakes the waiters.
 */
#include "AnswerCache.h"

namespace velorun::board {

AnswerCache::AnswerCache(std::chrono::milliseconds maxAge_, std::size_t capacity_) : maxAge(maxAge_), capacity(capacity_) {}

std::shared_ptr<const KeptAnswer> AnswerCache::answer(const std::string& key, const std::string& version,
                                                      const std::function<KeptAnswer()>& make)
{
    std::shared_ptr<Making> mine;
    {
        std::unique_lock lock(mutex);
        while (true) {
            const auto kept = entries.find(key);
            if (kept != entries.end()) {
                if (kept->second.version == version && std::chrono::steady_clock::now() - kept->second.made <= maxAge)
                    return kept->second.answer;
                entries.erase(kept);
            }
            const auto other = making.find(key);
            if (other == making.end() || other->second->version != version)
                break;
            // This copy keeps the Making alive after finish takes it out of the map, so the waiter
            // can still read its answer.
            const std::shared_ptr<Making> theirs = other->second;
            made.wait(lock, [&] { return theirs->done; });
            if (theirs->answer)
                return theirs->answer;
            // Theirs was not kept (an error): this request makes its own.
        }
        mine = std::make_shared<Making>();
        mine->version = version;
        making[key] = mine;
    }
    std::shared_ptr<const KeptAnswer> answer;
    try {
        answer = std::make_shared<const KeptAnswer>(make());
    } catch (...) {
        // Without this the waiters would sleep on; they wake to a null answer and go round the
        // loop again.
        finish(key, mine, nullptr);
        throw;
    }
    finish(key, mine, answer->status == 200 ? answer : nullptr);
    return answer;
}

void AnswerCache::finish(const std::string& key, const std::shared_ptr<Making>& mine, std::shared_ptr<const KeptAnswer> answer)
{
    // A full store's answers are freed after the lock is let go: a
    // thousand bodies take a while, and every request waits on the lock.
    std::unordered_map<std::string, Entry> dropped;
    std::lock_guard lock(mutex);
    mine->done = true;
    mine->answer = answer;
    const auto found = making.find(key);
    // A request at another version may have put its own Making under this key meanwhile; that one
    // must stay.
    if (found != making.end() && found->second == mine)
        making.erase(found);
    if (answer) {
        if (entries.size() >= capacity && entries.find(key) == entries.end())
            dropped.swap(entries);
        entries[key] = Entry{mine->version, std::chrono::steady_clock::now(), std::move(answer)};
    }
    made.notify_all();
}

} // namespace velorun::board
