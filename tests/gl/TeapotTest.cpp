#include "gl/Teapot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

using namespace velorun;

namespace {

using Point = std::array<float, 3>;

// Points rounded to a grid fine enough for the data and coarse enough for
// float evaluation noise.
std::tuple<long, long, long> key(float x, float y, float z)
{
    auto round = [](float v) { return std::lround(v * 1.0e4f); };
    return {round(x), round(y), round(z)};
}

std::set<std::tuple<long, long, long>> keys(const std::vector<Point>& points)
{
    std::set<std::tuple<long, long, long>> result;
    for (const Point& p : points)
        result.insert(key(p[0], p[1], p[2]));
    return result;
}

std::vector<Point> patches(const std::vector<Point>& vertices, std::size_t first, std::size_t count)
{
    return {vertices.begin() + static_cast<long>(first * TEAPOT_POINTS_PER_PATCH),
            vertices.begin() + static_cast<long>((first + count) * TEAPOT_POINTS_PER_PATCH)};
}

float mean(const std::vector<Point>& points, int axis)
{
    float sum = 0.0f;
    for (const Point& p : points)
        sum += p[axis];
    return sum / static_cast<float>(points.size());
}

} // namespace

TEST(Teapot, FillsTheHalfTurnedBox)
{
    const auto vertices = teapotVertices();
    ASSERT_EQ(vertices.size(), 512u);
    const float expectedMin[3] = {-0.949f, -0.483f, -0.560f};
    const float expectedMax[3] = {0.851f, 0.399f, 0.560f};
    for (int axis = 0; axis < 3; ++axis) {
        const auto [low, high] = std::minmax_element(vertices.begin(), vertices.end(), [axis](auto& a, auto& b) {
            return a[axis] < b[axis];
        });
        EXPECT_NEAR((*low)[axis], expectedMin[axis], 0.0006f) << "axis " << axis;
        EXPECT_NEAR((*high)[axis], expectedMax[axis], 0.0006f) << "axis " << axis;
    }
}

// The classic teapot is mirror-symmetric through handle and spout, and its
// rim, body, lid and bottom are four copies of one quarter: a mistyped
// control point breaks one of the two.
TEST(Teapot, SurfaceHasTheTeapotsSymmetries)
{
    const auto vertices = teapotVertices();
    const auto all = keys(vertices);
    for (const Point& p : vertices)
        EXPECT_TRUE(all.count(key(p[0], p[1], -p[2]))) << p[0] << " " << p[1] << " " << p[2];

    // Patches 0 to 23: rim, body, lid, bottom. Their axis is the vertical
    // line through the centre of the lid top's points.
    const auto round = patches(vertices, 0, 24);
    const auto roundKeys = keys(round);
    const auto lidTop = patches(vertices, 12, 4);
    const float axisX = mean(lidTop, 0);
    const float axisZ = mean(lidTop, 2);
    for (const Point& p : round) {
        const float dx = p[0] - axisX;
        const float dz = p[2] - axisZ;
        EXPECT_TRUE(roundKeys.count(key(axisX - dz, p[1], axisZ + dx))) << p[0] << " " << p[1] << " " << p[2];
    }
}

TEST(Teapot, PatchesComeInTheirOrder)
{
    const auto vertices = teapotVertices();
    const float handleX = mean(patches(vertices, 24, 4), 0);
    const float spoutX = mean(patches(vertices, 28, 4), 0);
    const float lidTopY = mean(patches(vertices, 12, 4), 1);
    const float bottomY = mean(patches(vertices, 20, 4), 1);
    const float bodyX = mean(patches(vertices, 4, 8), 0);
    EXPECT_GT(handleX, bodyX + 0.4f);
    EXPECT_LT(spoutX, bodyX - 0.4f);
    EXPECT_GT(lidTopY, mean(patches(vertices, 0, 4), 1)); // lid above rim
    EXPECT_LT(bottomY, mean(patches(vertices, 8, 4), 1)); // bottom below lower body
}

TEST(Teapot, TwoTrianglesPerGridCell)
{
    const auto indices = teapotIndices();
    ASSERT_EQ(indices.size(), 1728u);
    EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [](uint32_t i) { return i < 512; }));
    // First cell of the first patch, the cell after it, and the last cell.
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.begin() + 12),
              (std::vector<uint32_t>{0, 5, 4, 0, 1, 5, 1, 6, 5, 1, 2, 6}));
    EXPECT_EQ(std::vector<uint32_t>(indices.end() - 6, indices.end()),
              (std::vector<uint32_t>{506, 511, 510, 506, 507, 511}));
}
