/*
 * Adds up accepted byte counts and keeps the message of the first refusal only.
 */
#include "framework/ReadBudget.h"

#include <utility>

namespace velorun {

ReadBudget::ReadBudget(std::size_t maxBytes_, std::string what_) : maxBytes(maxBytes_), what(std::move(what_)) {}

bool ReadBudget::charge(const std::string& file, std::size_t bytes)
{
    // The total never exceeds maxBytes, so this cannot wrap: with 60 of 100 used, 40 passes and 41
    // fails.
    if (bytes <= maxBytes - total) {
        total += bytes;
        return true;
    }
    if (refusal.empty())
        refusal = file + " takes " + what + " to " + std::to_string(total + bytes) + " bytes, over their budget of "
            + std::to_string(maxBytes) + " bytes";
    return false;
}

} // namespace velorun
