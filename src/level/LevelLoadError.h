#pragma once
// Why a level file that Assimp could read still cannot become a level: a
// metadata element of the wrong kind, a mesh with point or line faces, a mesh
// that does not cook, a name longer than Assimp keeps, textures over the
// level's pixel budget. what() is one line naming the
// level file and the object; start-up prints it and stops in order.
#include <stdexcept>
#include <string>

namespace velorun {

class LevelLoadError : public std::runtime_error {
public:
    LevelLoadError(const std::string& levelPath, const std::string& objectName, const std::string& reason)
        : std::runtime_error("Could not load object '" + objectName + "' of level " + levelPath + ": " + reason)
    {
    }
};

} // namespace velorun
