// A level object's name carries its metadata, and the route tool reads the
// same names: the input is one mesh name, read by the game and, inside a
// small level root, by the route finder.
#include "level/Route.h"
#include "level/ObjectMetadata.h"
#include "scene/GameNode.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velorun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    try {
        const ObjectMetadata metadata = readObjectMetadata(name);
        (void)filterDataForFlags(metadata.flags);
    } catch (const nlohmann::json::type_error&) {
        // Documented: the importer turns it into an orderly stop.
    }

    PlainNode root;
    PlainNode object;
    object.name = name;
    PlainNode goal;
    goal.name = "Goal||{\"ft\":[\"GOAL\"]}";
    root.addChild(&object);
    root.addChild(&goal);
    std::vector<glm::vec3> route;
    std::string error;
    if (findRoute(root, route, error)) {
        if (route.size() < 2)
            std::abort();
        for (const glm::vec3& point : route) {
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
                std::abort();
        }
    } else if (error.empty()) {
        std::abort(); // the simulator has nothing to tell the level maker
    }
    return 0;
}
