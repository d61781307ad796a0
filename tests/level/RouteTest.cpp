// The route rides in one object's metadata; anything else is refused with a
// reason a level maker can act on.
#include "level/Route.h"

#include "level/ObjectMetadata.h"

#include "scene/GameNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velorun {
namespace {

struct Level {
    explicit Level(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            nodes.push_back(std::make_unique<PlainNode>());
            nodes.back()->name = name;
            root.addChild(nodes.back().get());
        }
    }
    PlainNode root;
    std::vector<std::unique_ptr<PlainNode>> nodes;
};

TEST(RouteTest, ReadsThePointsOfTheObjectThatCarriesThem)
{
    Level level{"Lava||{\"ft\":[\"DEATH\"]}", "Start||{\"route\":[[0,0.1,0],[0,0.1,20.5]],\"sft\":[]}", "Plain",
                "Broken||{"};
    std::vector<glm::vec3> route;
    std::string error;
    ASSERT_TRUE(findRoute(level.root, route, error)) << error;
    EXPECT_EQ(route, (std::vector<glm::vec3>{{0.0f, 0.1f, 0.0f}, {0.0f, 0.1f, 20.5f}}));
}

// "A||{"route":[[0,0,0],[1,0,0],...]}" with this many points one unit apart.
std::string routeOfPoints(std::size_t count)
{
    std::string name = "A||{\"route\":[";
    for (std::size_t i = 0; i < count; ++i)
        name += (i ? ",[" : "[") + std::to_string(i) + ",0,0]";
    return name + "]}";
}

// Metadata nested one level deeper than the importer's parser allows.
std::string tooDeep()
{
    std::string name = "A||{\"route\":[[0,0,0],[1,0,0]],\"deep\":";
    name += std::string(MAX_METADATA_DEPTH, '[') + std::string(MAX_METADATA_DEPTH, ']') + "}";
    return name;
}

TEST(RouteTest, TakesARouteAtItsBounds)
{
    const std::string longest = "A||{\"route\":[[0,0,0],[0,0,5000],[0,0,0]]}";
    const std::string mostPoints = routeOfPoints(ROUTE_MAX_POINTS);
    Level level{longest.c_str()};
    Level many{mostPoints.c_str()};
    std::vector<glm::vec3> route;
    std::string error;
    EXPECT_TRUE(findRoute(level.root, route, error)) << error;
    EXPECT_TRUE(findRoute(many.root, route, error)) << error;
    EXPECT_EQ(route.size(), ROUTE_MAX_POINTS);
}

TEST(RouteTest, RefusesMissingDoubleAndMalformedRoutes)
{
    const std::string tooMany = routeOfPoints(ROUTE_MAX_POINTS + 1);
    const std::string deep = tooDeep();
    const struct {
        Level level;
        const char* error;
    } cases[] = {
        {Level{"Start", "Goal||{\"ft\":[\"GOAL\"]}"},
         "the level has no route (no object carries \"route\" in its metadata)"},
        {Level{"A||{\"route\":[[0,0,0],[1,0,0]]}", "B||{\"route\":[[0,0,0],[1,0,0]]}"},
         "two objects carry a route (A and B)"},
        {Level{"A||{\"route\":[[0,0,0]]}"}, "the route of A is not a list of at least two [x,y,z] points"},
        {Level{"A||{\"route\":[[0,0,0],[1,0]]}"}, "the route of A is not a list of at least two [x,y,z] points"},
        {Level{"A||{\"route\":[[0,0,0],[1,\"0\",0]]}"}, "the route of A is not a list of at least two [x,y,z] points"},
        {Level{"A||{\"route\":[[0,0,0],[1e39,0,0]]}"}, "the route of A is not a list of at least two [x,y,z] points"},
        // The autopilot's set-up and its every frame grow with the route:
        // a route beyond the bounds would never end or exhaust memory.
        {Level{tooMany.c_str()}, "the route of A has 257 points, more than the 256 a route may have"},
        {Level{"A||{\"route\":[[0,0,0],[0,0,5000],[0,0,0],[0,0,1]]}"},
         "the route of A is 10001 units long, longer than the 10000 a route may be"},
        {Level{"A||{\"route\":[[0,0,0],[5e6,0,0]]}"},
         "the route of A is 5e+06 units long, longer than the 10000 a route may be"},
        {Level{"A||{\"route\":[[0,0,0],[1e30,0,0]]}"},
         "the route of A is 1e+30 units long, longer than the 10000 a route may be"},
        {Level{"A||{\"route\":[[-3e38,-3e38,0],[3e38,3e38,0]]}"},
         "the route of A is 8.48528e+38 units long, longer than the 10000 a route may be"},
        // Read with the importer's parser and its depth limit: metadata the
        // game refuses carries no route.
        {Level{deep.c_str()}, "the level has no route (no object carries \"route\" in its metadata)"},
    };
    for (const auto& c : cases) {
        std::vector<glm::vec3> route;
        std::string error;
        EXPECT_FALSE(findRoute(c.level.root, route, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace velorun
