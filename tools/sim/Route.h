#pragma once
// The course's route: the points a run visits in order, carried as a
// "route" member in the metadata of one level object (the game ignores it).
// Each point is where the player's centre is when standing there.
#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace velorun {

class GameNode;

// The route of the level below root (its direct children, as the importer
// builds them). False with a one-line reason in error when no object carries
// one, when two do, or when it is not a list of at least two [x, y, z]
// number triples.
bool findRoute(const GameNode& levelRoot, std::vector<glm::vec3>& route, std::string& error);

} // namespace velorun
