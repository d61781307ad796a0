#pragma once
// Shared pieces of the rendering GL tests: a temporary folder, images written
// on the fly, a unit cube, and reading pixels back.
#include "render/MeshData.h"

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velorun::test {

// A fresh folder named after the running test, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

// channels bytes per pixel, rows top first.
void writePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

// Side 1, centred on the origin, 24 vertices with outward normals and a full
// 0..1 texture square on every face.
MeshData cubeMesh();

// Fatal paths print on standard output and wait for a key; in a death test
// send the line where gtest looks (standard error) and give stdin an end.
void routeConsoleFatalToStderr();

// RGBA8 pixels of the bound read frame buffer's read buffer, rows bottom first.
std::vector<std::uint8_t> readPixelsRgba(int width, int height);

} // namespace velorun::test
