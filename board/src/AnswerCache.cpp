#include "AnswerCache.h"

namespace velorun::board {

AnswerCache::AnswerCache(std::chrono::milliseconds maxAge_, std::size_t capacity_) : maxAge(maxAge_), capacity(capacity_) {}

std::shared_ptr<const KeptAnswer> AnswerCache::find(const std::string& key, const std::string& version)
{
    std::lock_guard lock(mutex);
    const auto found = entries.find(key);
    if (found == entries.end())
        return nullptr;
    if (found->second.version != version || std::chrono::steady_clock::now() - found->second.made > maxAge) {
        entries.erase(found);
        return nullptr;
    }
    return found->second.answer;
}

void AnswerCache::keep(const std::string& key, const std::string& version, KeptAnswer answer)
{
    std::lock_guard lock(mutex);
    if (entries.size() >= capacity && entries.find(key) == entries.end())
        entries.clear();
    entries[key] = Entry{version, std::chrono::steady_clock::now(), std::make_shared<const KeptAnswer>(std::move(answer))};
}

} // namespace velorun::board
