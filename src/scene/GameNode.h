#pragma once
// Every game object is a node in one tree. Once per frame the main loop runs
// two traversals from the root: update (pre-order: a parent before its
// children) and draw (post-order: children before their parent). Nodes do
// not own their children; everything is built at start-up and lives until
// the process ends.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace velorun {

class GameNode {
public:
    GameNode() = default;
    // Reserves room for childCount children (the level importer knows its count).
    explicit GameNode(std::size_t childCount);

    GameNode* parent = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; // identity (glm takes w first)
    std::vector<GameNode*> children;
    std::string name;

    // The update traversal: onUpdate, then every child's update, in order.
    virtual void update(float dt);
    // The node's own per-frame work.
    virtual void onUpdate(float dt);
    // The node's own drawing.
    virtual void onDraw();

    // The draw traversal: every child's draw, in order, then onDraw.
    void draw();

    void addChild(GameNode* child);
    GameNode* withChild(GameNode* child);

    void setPosition(const glm::vec3& newPosition);
    GameNode* withPosition(const glm::vec3& newPosition);
    void setRotation(const glm::quat& newRotation);
    glm::quat getRotation() const;

    // T * R * S: scale first, then rotate, then translate.
    glm::mat4 getLocalMatrix() const;
    // Parent's world matrix times ours, recomputed on every call.
    glm::mat4 getWorldMatrix() const;
    glm::vec3 getWorldPosition() const;

    // Virtual: a level's objects free what hangs below them (what the
    // level's drawing made) without knowing its type.
    virtual ~GameNode() = default;

protected:
    GameNode(const GameNode&) = default;
    GameNode& operator=(const GameNode&) = default;
};

// A plain node with nothing of its own: the content root, "cameraOffset", the
// level root.
class PlainNode final : public GameNode {
public:
    using GameNode::GameNode;
};

} // namespace velorun
