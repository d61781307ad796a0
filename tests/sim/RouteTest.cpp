// The route rides in one object's metadata; anything else is refused with a
// reason a level maker can act on.
#include "Route.h"

#include "scene/GameNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velorun {
namespace {

// A flat level with one node per name, where a name may carry JSON metadata after "||". The nodes
// are held by pointer because the root keeps their addresses, which must stay valid while the
// vector grows.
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
    // The plain name and the broken metadata must not stop the search: neither object carries a
    // route.
    Level level{"Lava||{\"ft\":[\"DEATH\"]}", "Start||{\"route\":[[0,0.1,0],[0,0.1,20.5]],\"sft\":[]}", "Plain",
                "Broken||{"};
    std::vector<glm::vec3> route;
    std::string error;
    ASSERT_TRUE(findRoute(level.root, route, error)) << error;
    EXPECT_EQ(route, (std::vector<glm::vec3>{{0.0f, 0.1f, 0.0f}, {0.0f, 0.1f, 20.5f}}));
}

TEST(RouteTest, RefusesMissingDoubleAndMalformedRoutes)
{
    // The last four are one point only, a point of two coordinates, a coordinate given as a
    // string, and 1e39, which fits a double but exceeds the largest float, about 3.4e38. The
    // messages name the object by the part before "||".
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
    };
    for (const auto& c : cases) {
        std::vector<glm::vec3> route;
        // Fresh for each case: the last four expect the same message, so text left from one would
        // hide a missing message in the next.
        std::string error;
        EXPECT_FALSE(findRoute(c.level.root, route, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace velorun
