// Level files are shared between players. The input is an OBJ file and its
// MTL file, split at the first "\n#mtl\n" (a comment line to the OBJ reader,
// so a seed stays a readable level), imported headless from memory as
// "level.obj" and "level.mtl" into the game's world without a window.
#include "world/World.h"
#include "level/LevelImporter.h"
#include "physics/PhysicsNode.h"
#include "scene/FPCamera.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using namespace velorun;

// Actors belong to the physics engine until the process ends, and an object
// that fails to build abandons the nodes before it (start-up stops there):
// both stay allocated by design, so leaks are not this target's findings.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

constexpr std::string_view MTL_SEPARATOR = "\n#mtl\n";

World& headlessWorld()
{
    static FPCamera camera;
    static World world = buildWorld(nullptr, camera, false, false);
    return world;
}

// The nodes are ours once loaded; the actors stay with the engine. The
// importer makes every child a PhysicsNode exactly, so deleting through that
// type is sound although the class could have subclasses.
void release(GameNode* root)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wdelete-non-abstract-non-virtual-dtor"
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    for (GameNode* child : root->children)
        delete static_cast<PhysicsNode*>(child);
#pragma GCC diagnostic pop
    delete static_cast<PlainNode*>(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(MTL_SEPARATOR);
    std::map<std::string, std::string> files;
    files["level.obj"] = std::string(input.substr(0, split));
    if (split != std::string_view::npos)
        files["level.mtl"] = std::string(input.substr(split + MTL_SEPARATOR.size()));

    LevelLoadOptions options;
    options.memoryFiles = &files;
    try {
        if (GameNode* root = loadLevel("level.obj", *headlessWorld().engine, options))
            release(root);
    } catch (const LevelLoadError&) {
        // Documented: the game stops start-up with its one line.
    }
    return 0;
}
