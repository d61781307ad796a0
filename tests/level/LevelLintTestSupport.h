#pragma once
// Fixture levels for the level checks and velorun-lint: an OBJ written object
// by object into a temporary asset tree, and the clean level every case adds
// its one problem to.
#include "RenderTestSupport.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velorun::test {

// An OBJ written object by object; faces index the object's own vertices.
class ObjWriter {
public:
    // Every object names its material: Assimp gives one that names none the
    // last material of the library.
    ObjWriter& object(const std::string& name, const std::vector<glm::vec3>& vertices,
                      const std::vector<std::string>& faces, const std::string& material = "plain")
    {
        text << "usemtl " << material << "\n";
        text << "o " << name << "\n";
        for (const glm::vec3& v : vertices)
            text << "v " << v.x << " " << v.y << " " << v.z << "\n";
        for (const std::string& face : faces) {
            std::istringstream corners(face.substr(2));
            text << face.substr(0, 2);
            for (int corner; corners >> corner;)
                text << " " << corner + base;
            text << "\n";
        }
        base += static_cast<int>(vertices.size());
        return *this;
    }
    // An object written as text, with the vertices it adds.
    ObjWriter& raw(const std::string& lines, int vertexCount = 0)
    {
        text << lines << "\n";
        base += vertexCount;
        return *this;
    }
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    int base = 0;
};

// A flat square of side 2*half at height y (its top face, +y down), centred at (x, z).
inline std::vector<glm::vec3> square(float x, float z, float half, float y = 1.0f)
{
    return {{x - half, y, z - half}, {x + half, y, z - half}, {x + half, y, z + half}, {x - half, y, z + half}};
}
inline const std::vector<std::string> SQUARE_FACES{"f 1 2 3", "f 1 3 4"};

inline const std::string ROUTE = R"({"route":[[0,0.1,0],[0,0.1,4]]})";

// What every fixture level needs to be clean: ground under the spawn with
// the route on it, and a goal.
inline ObjWriter cleanLevel(const std::string& floorFlags = "", const std::string& goalFlags = R"({"ft":["GOAL"]})",
                     float floorX = 0.0f)
{
    ObjWriter obj;
    obj.raw("mtllib fixture.mtl");
    std::string floorMetadata = ROUTE;
    if (!floorFlags.empty())
        floorMetadata.insert(1, floorFlags + ",");
    obj.object("Start||" + floorMetadata, square(floorX, 0.0f, 5.0f), SQUARE_FACES);
    obj.object("Goal||" + goalFlags, square(0.0f, 30.0f, 2.0f), SQUARE_FACES);
    return obj;
}

// The fixtures' material: textured, so that only the case at hand is reported.
inline const std::string PLAIN = "newmtl plain\nKa 0.5 0.5 0.5\nmap_Kd plain.png\n";

// A temporary asset tree holding the fixtures' texture, and files written into it.
class LintFixture : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path / "assets/textures");
        writePng((folder.path / "assets/textures/plain.png").string(), 2, 2, 3, std::vector<std::uint8_t>(12, 90));
    }

    // Returns the file's full path.
    std::string write(const std::string& relativePath, const std::string& text) const
    {
        const std::filesystem::path path = folder.path / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    TempFolder folder;
};

} // namespace velorun::test
