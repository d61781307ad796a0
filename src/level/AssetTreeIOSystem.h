#pragma once
// The file access Assimp gets while it reads a level. Level files are shared
// between players, so what a level names (an OBJ's "mtllib", any file another
// format pulls in) must not reach outside the game's asset tree: every path
// is resolved (".." and symbolic links included) and opened only when it lies
// inside the root folder, for reading. Anything else does not exist. Names
// are read as portableLevelPath reads them ("mtllib .\level.mtl" from a model
// exported on Windows), before the fence.
#include <assimp/DefaultIOSystem.h>

#include <filesystem>
#include <map>
#include <string>

namespace velorun {

class AssetTreeIOSystem final : public Assimp::DefaultIOSystem {
public:
    explicit AssetTreeIOSystem(const std::filesystem::path& root);
    // Files held in memory, by name: only these exist and nothing is read
    // from disk (made-up levels fed to the importer). The map must outlive
    // the import.
    explicit AssetTreeIOSystem(const std::map<std::string, std::string>& memoryFiles);

    // The folder a level may read from: the nearest enclosing folder named
    // "assets", or the level's own folder when none encloses it.
    static std::filesystem::path rootFor(const std::string& levelPath);

    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

    bool allows(const std::string& file) const;

private:
    std::filesystem::path root; // resolved
    const std::map<std::string, std::string>* memoryFiles = nullptr;

    const std::string* memoryFile(const char* file) const;
};

} // namespace velorun
