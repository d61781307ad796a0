/*
 * Checks how nodes combine their transforms and in which order a tree is walked. A child's world
 * matrix is its parent's applied to its own local one, and a local matrix scales before it
 * rotates. update and draw walk the children and call the onUpdate and onDraw hooks, which
 * TraceNode overrides to write into one shared log.
 */
#include "scene/GameNode.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <string>

using namespace velorun;

namespace {

constexpr float EPS = 1e-5f;

void expectVec3(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, EPS);
    EXPECT_NEAR(actual.y, expected.y, EPS);
    EXPECT_NEAR(actual.z, expected.z, EPS);
}

// Records the order of the two traversals.
class TraceNode : public GameNode {
public:
    // name is inherited from GameNode, so it is set in the body and not in the initialiser list.
    TraceNode(std::string id, std::string* log_) : log(log_) { name = std::move(id); }
    void onUpdate(float) override { *log += "u" + name + " "; }
    void onDraw() override { *log += "d" + name + " "; }
    std::string* log;
};

} // namespace

TEST(GameNode, DefaultNodeIsIdentityWithoutParent)
{
    PlainNode node;
    EXPECT_EQ(node.getLocalMatrix(), glm::mat4(1.0f));
    node.position = {3, 4, 5};
    EXPECT_EQ(node.getWorldMatrix(), node.getLocalMatrix());
    EXPECT_EQ(node.getWorldPosition(), glm::vec3(3, 4, 5));
}

TEST(GameNode, ChildOffsetTurnsWithParent)
{
    PlainNode parent, child;
    parent.position = {1, 0, 0};
    parent.rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    child.position = {0, 0, -1};
    // The quarter turn takes (0, 0, -1) to (-1, 0, 0), which the parent's position brings back to
    // the origin.
    parent.addChild(&child);
    expectVec3(child.getWorldPosition(), {0, 0, 0});
}

TEST(GameNode, ScaleAppliesBeforeRotation)
{
    PlainNode node;
    node.scale = {2, 1, 1};
    node.rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    // Scaled to (2, 0, 0), then turned; the other order would give (0, 1, 0).
    expectVec3(glm::vec3(node.getLocalMatrix() * glm::vec4(1, 0, 0, 1)), {0, 2, 0});
}

TEST(GameNode, UpdateIsPreOrderDrawIsPostOrder)
{
    std::string log;
    TraceNode root("R", &log), a("A", &log), a1("A1", &log), b("B", &log);
    root.addChild(&a);
    a.addChild(&a1);
    root.addChild(&b);
    root.update(0.1f);
    EXPECT_EQ(log, "uR uA uA1 uB ");
    log.clear();
    root.draw();
    EXPECT_EQ(log, "dA1 dA dB dR ");
}

TEST(GameNode, AddChildAppendsAndSetsParent)
{
    PlainNode root, first, second;
    // withChild returns the node it was called on, so both become children of root and do not form
    // a chain.
    root.withChild(&first)->withChild(&second);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1], &second);
    EXPECT_EQ(second.parent, &root);
}
