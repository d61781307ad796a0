#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <unistd.h>

namespace velorun::test {

TempFolder::TempFolder()
    : path(std::filesystem::temp_directory_path()
           / ("velorun_render_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
{
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void writePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels), 0) << path;
}

MeshData cubeMesh()
{
    MeshData mesh;
    const glm::vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes spanning the face, chosen so the corners wind counter-clockwise
        // seen from outside.
        const glm::vec3 u = glm::vec3(n.y, n.z, n.x);
        const glm::vec3 v = glm::cross(n, u);
        const auto base = std::uint32_t(mesh.positions.size());
        const glm::vec2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            mesh.positions.push_back(0.5f * (n + c.x * u + c.y * v));
            mesh.normals.push_back(n);
            mesh.texcoords.push_back(0.5f * (c + 1.0f));
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh.indices.push_back(base + i);
    }
    return mesh;
}

void routeConsoleFatalToStderr()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (!std::freopen("/dev/null", "r", stdin))
        std::abort();
}

std::vector<std::uint8_t> readPixelsRgba(int width, int height)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace velorun::test
