/*
 * Finds the course's points in the metadata carried in an object's name and checks them before the
 * caller may use them. findRoute walks the root's direct children, parses the text behind the
 * separator, turns the route member into vectors, then tests the number of points and last the
 * summed length. Text that does not parse or has no route member is passed over, while a route
 * that breaks a rule ends the search with the reason in error.
 */
#include "Route.h"

#include "level/ObjectMetadata.h"
#include "scene/GameNode.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace velorun {

namespace {

constexpr const char* METADATA_SEPARATOR = "||";
constexpr const char* ROUTE_MEMBER = "route";

// Appends as it goes, so after false the vector may still hold the triples before the bad one;
// findRoute passes a fresh vector and drops it then.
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
            // 1e39 is finite as a double but above float's largest value, about 3.4e38, so it is
            // refused before the cast.
            if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max())
                return false;
            p[i] = static_cast<float>(value);
        }
        points.push_back(p);
    }
    return true;
}

// Summed in double: legs between points near float's limits overflow a float.
double routeLength(const std::vector<glm::vec3>& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const glm::dvec3 leg = glm::dvec3(points[i]) - glm::dvec3(points[i - 1]);
        length += std::sqrt(leg.x * leg.x + leg.y * leg.y + leg.z * leg.z);
    }
    return length;
}

// Metadata that the importer's parser refuses is the game's business (it
// reports it at load); here it simply carries no route.
std::optional<nlohmann::json> parseMetadata(const std::string& text)
{
    try {
        return parseBoundedJson(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

bool findRoute(const GameNode& levelRoot, std::vector<glm::vec3>& route, std::string& error)
{
    std::string carrier;
    for (const GameNode* child : levelRoot.children) {
        const std::size_t at = child->name.find(METADATA_SEPARATOR);
        if (at == std::string::npos)
            continue;
        const std::optional<nlohmann::json> parsed = parseMetadata(child->name.substr(at + 2));
        // The const operator[] used below needs the key to exist, so contains must have passed
        // first.
        if (!parsed || !parsed->is_object() || !parsed->contains(ROUTE_MEMBER))
            continue;
        const nlohmann::json& metadata = *parsed;
        if (!carrier.empty()) {
            error = "two objects carry a route (" + carrier + " and " + displayNameOf(child->name) + ")";
            return false;
        }
        carrier = displayNameOf(child->name);
        std::vector<glm::vec3> points;
        if (!readPoints(metadata[ROUTE_MEMBER], points)) {
            error = "the route of " + carrier + " is not a list of at least two [x,y,z] points";
            return false;
        }
        if (points.size() > ROUTE_MAX_POINTS) {
            error = "the route of " + carrier + " has " + std::to_string(points.size()) + " points, more than the " +
                    std::to_string(ROUTE_MAX_POINTS) + " a route may have";
            return false;
        }
        if (const double length = routeLength(points); !(length <= ROUTE_MAX_LENGTH)) {
            // Six digits, or as many as show it is over the limit.
            char number[32];
            std::snprintf(number, sizeof number, "%.6g", length);
            // A length of 10000.0001 prints as 10000 with six digits, which reads back as within
            // the limit, so it is printed again with nine as 10000.0001.
            if (std::strtod(number, nullptr) <= ROUTE_MAX_LENGTH)
                std::snprintf(number, sizeof number, "%.9g", length);
            char limit[32];
            std::snprintf(limit, sizeof limit, "%.0f", ROUTE_MAX_LENGTH);
            error = "the route of " + carrier + " is " + number + " units long, longer than the " + limit +
                    " a route may be";
            return false;
        }
        // Written before the remaining children are looked at, so the content of route counts only
        // when the function returns true.
        route = std::move(points);
    }
    if (carrier.empty()) {
        error = "the level has no route (no object carries \"route\" in its metadata)";
        return false;
    }
    return true;
}

} // namespace velorun
