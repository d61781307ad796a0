// The level the game plays, and its load into the world at start-up.
#include "app/Shell.h"

#include "framework/AssetPath.h"
#include "framework/PrintableText.h"
#include "level/AssetTreeIOSystem.h"
#include "level/LevelImporter.h"
#include "leveldraw/LevelDraw.h"
#include "world/World.h"

#include <iostream>

namespace velorun {

LevelSource levelToPlay(const Options& options)
{
    // The path is passed on unchecked; a wrong one shows up as a failed load in loadLevelInto.
    if (!options.level.empty())
        return {options.level, AssetTreeIOSystem::finderFor(options.level), drawLevel};
    return {findAssetPath(LEVEL_FILE), findAssetPath, drawLevel};
}

std::string loadLevelInto(const World& world, GameNode*& root, const LevelSource& source, bool oneLine,
                          LevelFiles& files, std::vector<std::string>& textureProblems)
{
    // From levelToPlay only the shipped level can come with an empty path, so the message can name
    // LEVEL_FILE.
    if (source.path.empty())
        return std::string("Could not find level file: ") + LEVEL_FILE;
    std::string problem;
    try {
        LevelLoadOptions options;
        options.drawing = source.drawing;
        options.findAsset = source.findAsset;
        // With oneLine the caller gets the problem as the return value, so the catch below prints
        // nothing.
        options.problem = oneLine ? &problem : nullptr;
        options.files = &files;
        options.problems = oneLine ? &textureProblems : nullptr;
        root = loadLevel(source.path, *world.engine, options);
    } catch (const LevelLoadError& error) {
        problem = error.what();
        if (!oneLine)
            std::cerr << printableText(problem) << std::endl;
    }
    // Covers a throw as well as a null result: a throw leaves root as the caller passed it, so it
    // must be null on entry.
    if (root == nullptr)
        return oneLine ? problem : "Failed to load level: " + source.path;
    attachLevel(world, root);
    return {};
}

} // namespace velorun
