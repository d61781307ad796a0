#pragma once
// A total of bytes that several reads share: a level's model, its material
// libraries and its textures together (LEVEL_FILES_MAX_BYTES). Each file
// bound alone cannot stop a level naming ten thousand files just under it.
//
//     ReadBudget budget(LEVEL_FILES_MAX_BYTES, "the level's files");
//     if (!budget.charge(path, file.bytes.size())) std::cerr << budget.problem() << '\n';
#include <cstddef>
#include <string>

namespace velorun {

class ReadBudget {
public:
    // what names the files in the message ("the level's files").
    ReadBudget(std::size_t maxBytes, std::string what);

    // Counts bytes read from file. False when they would take the total over
    // the budget: the total stays as it was and problem() says so, naming file.
    bool charge(const std::string& file, std::size_t bytes);

    std::size_t used() const { return total; }
    // "<file> takes the level's files to N bytes, over their budget of M bytes",
    // after the first refused charge; "" before.
    const std::string& problem() const { return refusal; }

private:
    std::size_t maxBytes;
    std::string what;
    std::size_t total = 0;
    std::string refusal;
};

} // namespace velorun
