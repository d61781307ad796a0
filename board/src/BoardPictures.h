#pragma once
// A run's two pictures, drawn by the server from its verified replay's path:
// the course seen from above with the path coloured by speed, and the speed
// over time with the checkpoints marked. Here only the numbers are worked
// out (scaled into each picture's box); templates/course.svg and speed.svg
// draw them.
#include <nlohmann/json.hpp>

#include <vector>

namespace velorun::board {

// The pictures' data from a run's stored path ({"points": [[seconds, x, z,
// speed], ...], "checkpoints": [[x, z], ...]}) and its splits (seconds):
// {"course": {...}, "speed": {...}}; null when there is no path to draw.
nlohmann::json runPictures(const nlohmann::json& path, const std::vector<double>& splits);

} // namespace velorun::board
