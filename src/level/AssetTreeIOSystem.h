#pragma once
// The file access Assimp gets while it reads a level. Level files are shared
// between players, so what a level names (an OBJ's "mtllib", any file another
// format pulls in) must not reach outside the game's asset tree: every path
// is resolved (".." and symbolic links included) and opened only when it lies
// inside the root folder, for reading. Anything else does not exist. Names
// are read as portableLevelPath reads them ("mtllib .\level.mtl" from a model
// exported on Windows), before the fence.
//
// Inside the fence every file is read once, whole, by readRegularFile within
// LEVEL_FILE_MAX_BYTES, and kept in the load's snapshot (LevelFiles, which
// later imports of the same load read again from): a named pipe, a device or an
// oversized file is refused at once rather than handed to the model reader,
// which would wait on it or read it without end. With a budget, each open
// also counts the file's bytes against the level's total, the model's own
// file once: the model reader reads a material library again for every
// "mtllib" that names it. A file is served from after a UTF-8 byte-order
// mark: the OBJ reader would take the mark into the first line's keyword.
#include "framework/ReadBudget.h"
#include "level/LevelFiles.h"
#include "level/TextureLookup.h"

#include <assimp/DefaultIOSystem.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velorun {

class AssetTreeIOSystem final : public Assimp::DefaultIOSystem {
public:
    // budget, when given, must outlive the import; model is the level's own
    // file (counted once however often it is opened). files, when given, is
    // the load's snapshot that files are read through (and must outlive the
    // import); else they are read into one of the import's own.
    explicit AssetTreeIOSystem(const std::filesystem::path& root, ReadBudget* budget = nullptr,
                               const std::string& model = {}, LevelFiles* files = nullptr);
    // Files held in memory, by name: only these exist and nothing is read
    // from disk (made-up levels fed to the importer). The map must outlive
    // the import.
    explicit AssetTreeIOSystem(const std::map<std::string, std::string>& memoryFiles);

    // The folder a level may read from: the nearest enclosing folder named
    // "assets", or the level's own folder when none encloses it.
    static std::filesystem::path rootFor(const std::string& levelPath);
    // Resolves "assets/..." names in the tree rootFor gives (a level played
    // from outside the game's own tree finds its textures beside it).
    static AssetFinder finderFor(const std::string& levelPath);
    // A level file's text as the model reader is given it: after a leading
    // UTF-8 byte-order mark, if it has one.
    static std::string_view textOf(std::string_view bytes);

    // True when something is at the path inside the fence: it is not opened
    // (a named pipe would block), so Open may still refuse it.
    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

    bool allows(const std::string& file) const;

    // Why Open refused a file that is there (not a regular file, over
    // LEVEL_FILE_MAX_BYTES, over the budget), "<file>: <problem>", the first
    // one; "" when none was refused.
    const std::string& problem() const { return refusal; }
    // Opens after this are not counted: the model reader opening again what
    // a scan before it has already counted.
    void stopCounting() { counting = false; }

private:
    std::filesystem::path root; // resolved
    const std::map<std::string, std::string>* memoryFiles = nullptr;
    ReadBudget* budget = nullptr;
    std::filesystem::path model; // resolved
    bool modelCounted = false;
    bool counting = true;
    std::unique_ptr<LevelFiles> ownFiles;
    LevelFiles* files = nullptr; // what was read
    std::string refusal;

    const std::string* memoryFile(const char* file) const;
    const std::string* fileBytes(const std::string& path);
    void refuse(const std::string& problem);
};

} // namespace velorun
