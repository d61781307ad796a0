/*
 * Looks through the names of a level root's direct children for JSON metadata behind a "||" and
 * turns the one route found there into points. findRoute cuts and parses each name, and readPoints
 * checks and converts the list. A malformed list or a second carrier stops the search with a
 * reason in error.
 */
#include "Route.h"

#include "scene/GameNode.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace velorun {

namespace {

constexpr const char* METADATA_SEPARATOR = "||";
constexpr const char* ROUTE_MEMBER = "route";

// The display name of a node named "Name||{...}".
std::string displayName(const std::string& name)
{
    // Without a separator find gives npos, and substr then returns the whole name.
    return name.substr(0, name.find(METADATA_SEPARATOR));
}

// Appends as it checks, so points may hold a partial list after a false return. findRoute passes a
// local vector for that reason.
bool readPoints(const nlohmann::json& value, std::vector<glm::vec3>& points)
{
    if (!value.is_array() || value.size() < 2)
        return false;
    for (const nlohmann::json& point : value) {
        if (!point.is_array() || point.size() != 3)
            return false;
        glm::vec3 p;
        for (int i = 0; i < 3; ++i) {
            const nlohmann::json& coordinate = point[static_cast<std::size_t>(i)];
            if (!coordinate.is_number())
                return false;
            // Checked as a double first: a value beyond float's range has no float.
            const double value = coordinate.get<double>();
            if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max())
                return false;
            p[i] = static_cast<float>(value);
        }
        points.push_back(p);
    }
    return true;
}

} // namespace

bool findRoute(const GameNode& levelRoot, std::vector<glm::vec3>& route, std::string& error)
{
    std::string carrier;
    for (const GameNode* child : levelRoot.children) {
        const std::size_t at = child->name.find(METADATA_SEPARATOR);
        if (at == std::string::npos)
            continue;
        // Metadata the game cannot read is the game's business (it reports
        // it at load); here it simply carries no route.
        const nlohmann::json metadata =
            nlohmann::json::parse(child->name.substr(at + 2), nullptr, false);
        // Text that fails to parse gives a discarded value rather than an exception, and that
        // value is no object.
        if (!metadata.is_object() || !metadata.contains(ROUTE_MEMBER))
            continue;
        if (!carrier.empty()) {
            error = "two objects carry a route (" + carrier + " and " + displayName(child->name) + ")";
            return false;
        }
        carrier = displayName(child->name);
        std::vector<glm::vec3> points;
        if (!readPoints(metadata[ROUTE_MEMBER], points)) {
            error = "the route of " + carrier + " is not a list of at least two [x,y,z] points";
            return false;
        }
        // The search goes on after this, so route may already be filled when a second carrier
        // makes the result false.
        route = std::move(points);
    }
    if (carrier.empty()) {
        error = "the level has no route (no object carries \"route\" in its metadata)";
        return false;
    }
    return true;
}

} // namespace velorun
