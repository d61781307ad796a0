// A run's pictures: the path seen from above inside its box, coloured by
// speed, the checkpoints and splits marked; nothing drawn without a path.
#include "BoardPictures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velorun::board {
namespace {

// The numbers of an SVG points list ("x,y x,y ...").
std::vector<std::pair<double, double>> pointsOf(const std::string& text)
{
    std::vector<std::pair<double, double>> points;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        const std::size_t comma = pair.find(',');
        points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    return points;
}

TEST(BoardPicturesTest, ThePathFillsItsBoxColouredBySpeedWithCheckpointsAndSplits)
{
    // Slow along x, then fast along z: far wider than tall, then taller.
    const nlohmann::json path = {
        {"points", {{0.0, -100.0, 0.0, 1.0}, {1.0, 100.0, 0.0, 1.0}, {2.0, 100.0, 50.0, 20.0}, {3.0, 100.0, 100.0, 20.0}}},
        {"checkpoints", {{100.0, 50.0}}},
    };
    const nlohmann::json pictures = runPictures(path, {2.0, 9.0});
    ASSERT_TRUE(pictures.is_object());
    const nlohmann::json& course = pictures["course"];
    const double width = std::stod(course["width"].get<std::string>());
    const double height = std::stod(course["height"].get<std::string>());
    // Two colours: the slow run and the fast one, joined where they meet.
    ASSERT_EQ(course["lines"].size(), 2u);
    EXPECT_NE(course["lines"][0]["colour"], course["lines"][1]["colour"]);
    const auto slow = pointsOf(course["lines"][0]["points"]);
    const auto fast = pointsOf(course["lines"][1]["points"]);
    EXPECT_EQ(slow.back(), fast.front());
    for (const auto& line : {slow, fast})
        for (const auto& [x, y] : line) {
            EXPECT_GE(x, 0.0);
            EXPECT_LE(x, width);
            EXPECT_GE(y, 0.0);
            EXPECT_LE(y, height);
        }
    // One scale for both axes: the slow 200 across is four times the fast
    // colour's last 50 down (the segment into a faster point keeps the
    // slower colour).
    EXPECT_NEAR(slow[1].first - slow[0].first, 4.0 * (fast.back().second - fast.front().second), 0.2);
    ASSERT_EQ(course["checkpoints"].size(), 1u);
    EXPECT_EQ(course["checkpoints"][0]["number"], 1);

    // Speed over time: the split inside the run is marked, the one after is not.
    const nlohmann::json& speed = pictures["speed"];
    EXPECT_EQ(pointsOf(speed["curve"]).size(), 4u);
    ASSERT_EQ(speed["splits"].size(), 1u);
    EXPECT_EQ(speed["top_speed"], "20.0 u/s");
}

TEST(BoardPicturesTest, NoPathNoPictures)
{
    for (const char* text : {"{}", "null", "[]", R"({"points": [[0, 0, 0, 0]]})", R"({"points": [[0, "a"], [1]]})"})
        EXPECT_TRUE(runPictures(nlohmann::json::parse(text), {}).is_null()) << text;
}

} // namespace
} // namespace velorun::board
