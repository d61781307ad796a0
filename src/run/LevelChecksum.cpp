#include "run/LevelChecksum.h"

#include "run/Fnv1a.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace velorun {

namespace {

std::optional<std::string> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The names after "mtllib" keywords, in file order. Only plain file names
// count: a level is shared between players, and its text must not steer
// what this tool reads.
std::vector<std::string> materialLibraries(const std::string& model)
{
    std::vector<std::string> names;
    std::istringstream lines(model);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword != "mtllib")
            continue;
        std::string name;
        while (words >> name) {
            const std::filesystem::path path(name);
            if (path.has_parent_path() || path.is_absolute() || name == "." || name == "..")
                continue;
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

std::optional<uint64_t> levelChecksum(const std::string& modelPath, std::string& error)
{
    const std::optional<std::string> model = readBytes(modelPath);
    if (!model) {
        error = "cannot read the level file";
        return std::nullopt;
    }
    uint64_t hash = fnv1a64(model->data(), model->size());
    const std::filesystem::path folder = std::filesystem::path(modelPath).parent_path();
    for (const std::string& name : materialLibraries(*model)) {
        if (const std::optional<std::string> library = readBytes(folder / name))
            hash = fnv1a64(library->data(), library->size(), hash);
    }
    return hash;
}

} // namespace velorun
