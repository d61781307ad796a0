/*
 * Builds the one world the level tests share, holds loaded level roots until the process ends, and
 * writes fixture files together with their folders.
 */
#include "LevelTestSupport.h"

#include "scene/FPCamera.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace velorun::test {

World& levelWorld()
{
    // Declared before the world that is built from it, so it is constructed first and destroyed
    // after it.
    static FPCamera camera;
    static World world = buildWorld(nullptr, camera, false);
    return world;
}

GameNode* keepLevel(GameNode* root)
{
    // Never destroyed: the leak check runs after static destructors.
    static auto* levels = new std::vector<GameNode*>;
    if (root != nullptr)
        levels->push_back(root);
    return root;
}

std::string writeFixture(const TempFolder& folder, const std::string& relativePath, const std::string& text)
{
    const std::filesystem::path path = folder.path / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

} // namespace velorun::test
