/*
 * Works out the coordinates, colours and labels of a run's two pictures from its path and splits.
 * The points are read and checked first, then one pass over them finds the bounds and the top
 * speed, on which both pictures depend. The course picture maps x and z into its box with a shared
 * scale and cuts the path into coloured lines; the speed picture maps time and speed each to its
 * own axis. Coordinates leave as text with one decimal, ready for a template to print.
 */
#include "BoardPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace velorun::board {

namespace {

constexpr double COURSE_WIDTH = 640.0;
constexpr double COURSE_HEIGHT = 420.0;
constexpr double SPEED_WIDTH = 640.0;
constexpr double SPEED_HEIGHT = 220.0;
constexpr double MARGIN = 24.0;
constexpr int SPEED_BANDS = 12; // colours of the path, slow to fast

struct Point {
    double time, x, z, speed;
};

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Slow is blue, fast is red, through green and yellow.
std::string bandColour(int band)
{
    // Dividing by one less than the count puts both ends on the exact hues: band 0 gives 240
    // (blue), band 11 gives 0 (red), and band 5 gives about 130.9 (green).
    const double hue = 240.0 * (1.0 - static_cast<double>(band) / (SPEED_BANDS - 1));
    return "hsl(" + number(hue) + ", 85%, 45%)";
}

} // namespace

nlohmann::json runPictures(const nlohmann::json& path, const std::vector<double>& splits)
{
    // A line needs two points, so a shorter path counts as none. Later code relies on this when it
    // takes the first and last point.
    if (!path.is_object() || !path.contains("points") || !path["points"].is_array() || path["points"].size() < 2)
        return nullptr;
    std::vector<Point> points;
    // at() and get() throw on a short point or a value that is not a number. One such point gives
    // up both pictures, whereas a malformed checkpoint below is just skipped.
    try {
        for (const nlohmann::json& p : path["points"])
            points.push_back({p.at(0).get<double>(), p.at(1).get<double>(), p.at(2).get<double>(), p.at(3).get<double>()});
    } catch (const nlohmann::json::exception&) {
        return nullptr;
    }
    std::vector<std::pair<double, double>> checkpoints;
    if (path.contains("checkpoints") && path["checkpoints"].is_array())
        for (const nlohmann::json& c : path["checkpoints"])
            if (c.is_array() && c.size() == 2 && c[0].is_number() && c[1].is_number())
                checkpoints.emplace_back(c[0].get<double>(), c[1].get<double>());

    // Seen from above: x to the right, z down, one scale for both.
    double minX = points[0].x, maxX = minX, minZ = points[0].z, maxZ = minZ, topSpeed = 0.0;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        topSpeed = std::max(topSpeed, p.speed);
    }
    // Checkpoints widen the bounds too, so that a mark lying off the driven path still falls
    // inside the picture.
    for (const auto& [x, z] : checkpoints) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    // The tighter direction decides. A path 100 wide and 50 deep gets min(592 / 100, 372 / 50) =
    // 5.92, and the offsets then centre it at 24 from the left and 62 from the top. An extent
    // below 1 counts as 1, so a run that stays in place does not divide by zero.
    const double scale =
        std::min((COURSE_WIDTH - 2 * MARGIN) / std::max(maxX - minX, 1.0), (COURSE_HEIGHT - 2 * MARGIN) / std::max(maxZ - minZ, 1.0));
    const double offsetX = (COURSE_WIDTH - (maxX - minX) * scale) / 2.0;
    const double offsetZ = (COURSE_HEIGHT - (maxZ - minZ) * scale) / 2.0;
    const auto px = [&](double x) { return number(offsetX + (x - minX) * scale); };
    const auto pz = [&](double z) { return number(offsetZ + (z - minZ) * scale); };
    // Half the top speed gives 0.5 * 12 = band 6. The top speed itself would give 12, one past the
    // last band, hence the min; a run that never moves is all band 0.
    const auto band = [&](double speed) {
        return topSpeed <= 0.0 ? 0 : std::min(SPEED_BANDS - 1, static_cast<int>(speed / topSpeed * SPEED_BANDS));
    };

    // The path as runs of one colour, each a polyline that starts where the
    // one before ended.
    nlohmann::json runs = nlohmann::json::array();
    std::string line = px(points[0].x) + "," + pz(points[0].z);
    int current = band(points[0].speed);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const int next = band(points[i].speed);
        const std::string at = px(points[i].x) + "," + pz(points[i].z);
        line += " " + at;
        // The segment that reaches a new band is still drawn in the old colour, and its end point
        // opens the next line so that no gap shows. Bands 0, 0, 3, 3 give points 1 to 3 in band 0,
        // then 3 to 4 in band 3. The last point closes whatever line is open.
        if (next != current || i + 1 == points.size()) {
            runs.push_back({{"points", line}, {"colour", bandColour(current)}});
            line = at;
            current = next;
        }
    }
    nlohmann::json marks = nlohmann::json::array();
    for (std::size_t i = 0; i < checkpoints.size(); ++i)
        marks.push_back({{"x", px(checkpoints[i].first)}, {"y", pz(checkpoints[i].second)}, {"number", i + 1}});
    // Swatches stand 14 apart from the margin, the last at 24 + 11 * 14 = 178, and the text beside
    // them starts at 198.
    nlohmann::json legend = nlohmann::json::array();
    for (int b = 0; b < SPEED_BANDS; ++b)
        legend.push_back({{"x", number(MARGIN + b * 14.0)}, {"colour", bandColour(b)}});
    nlohmann::json course = {
        {"width", number(COURSE_WIDTH)},
        {"height", number(COURSE_HEIGHT)},
        {"lines", runs},
        {"checkpoints", marks},
        {"start", {{"x", px(points.front().x)}, {"y", pz(points.front().z)}}},
        {"end", {{"x", px(points.back().x)}, {"y", pz(points.back().z)}}},
        {"legend", legend},
        {"legend_y", number(COURSE_HEIGHT - 14.0)},
        {"legend_text_x", number(MARGIN + SPEED_BANDS * 14.0 + 6.0)},
        {"legend_text_y", number(COURSE_HEIGHT - 5.0)},
        {"top_speed", number(topSpeed)},
    };

    // Speed over time.
    const double duration = std::max(points.back().time, 1e-3);
    // The extra 16 is room on the left of the axis: the plot runs from 40 to 616 of the 640.
    const double plotWidth = SPEED_WIDTH - 2 * MARGIN - 16.0;
    const double plotHeight = SPEED_HEIGHT - 2 * MARGIN;
    const double left = MARGIN + 16.0;
    const auto tx = [&](double t) { return left + t / duration * plotWidth; };
    // SVG's y grows downwards, so the speed is subtracted from the bottom: zero lies at 196 and
    // the top speed at 24.
    const auto sy = [&](double speed) { return MARGIN + plotHeight - (topSpeed > 0 ? speed / topSpeed : 0.0) * plotHeight; };
    std::string curve;
    for (const Point& p : points)
        curve += (curve.empty() ? "" : " ") + number(tx(p.time)) + "," + number(sy(p.speed));
    nlohmann::json splitMarks = nlohmann::json::array();
    // A split outside the plotted time is left out, but the others keep their numbers, since these
    // come from the place in the list and not from the marks drawn.
    for (std::size_t i = 0; i < splits.size(); ++i)
        if (splits[i] >= 0.0 && splits[i] <= duration)
            splitMarks.push_back({{"x", number(tx(splits[i]))}, {"number", i + 1}});
    nlohmann::json speed = {
        {"width", number(SPEED_WIDTH)},
        {"height", number(SPEED_HEIGHT)},
        {"curve", curve},
        {"splits", splitMarks},
        {"left", number(left)},
        {"right", number(left + plotWidth)},
        {"top", number(MARGIN)},
        {"bottom", number(MARGIN + plotHeight)},
        {"label_y", number(MARGIN + plotHeight + 16.0)},
        {"mark_y", number(MARGIN - 6.0)},
        {"duration", number(duration) + " s"},
        {"top_speed", number(topSpeed) + " u/s"},
    };
    return {{"course", course}, {"speed", speed}};
}

} // namespace velorun::board
