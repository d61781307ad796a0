#pragma once
// The course's route: the points a run visits in order, carried as a
// "route" member in the metadata of one level object. The game reads it only
// to face the way on at a checkpoint; the autopilot follows it.
// Each point is where the player's centre is when standing there.
#include <glm/glm.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace velorun {

class GameNode;

// What the autopilot's work is bounded by: its set-up looks at the ground
// along the whole route, and each frame measures against every leg. A course
// is a few hundred units long with a few dozen points.
constexpr std::size_t ROUTE_MAX_POINTS = 256;
constexpr double ROUTE_MAX_LENGTH = 10'000.0; // units, along its straight legs

// The route of the level below root (its direct children, as the importer
// builds them). False with a one-line reason in error when no object carries
// one, when two do, when it is not a list of at least two [x, y, z] number
// triples, or when it has more than ROUTE_MAX_POINTS points or is longer than
// ROUTE_MAX_LENGTH. Metadata is read with the importer's parser and limits;
// metadata it refuses carries no route.
bool findRoute(const GameNode& levelRoot, std::vector<glm::vec3>& route, std::string& error);

} // namespace velorun
