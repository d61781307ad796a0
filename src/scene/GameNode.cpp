/*
 * Runs the tree's two traversals by recursion and composes transforms by climbing the parent
 * pointers. addChild sets both directions of the link: the traversals follow children, the
 * matrices follow parent. A node pushed into children directly would be updated and drawn, yet
 * placed as if it were a root.
 */
#include "GameNode.h"

#include <glm/gtc/matrix_transform.hpp>

namespace velorun {

GameNode::GameNode(std::size_t childCount)
{
    children.reserve(childCount);
}

void GameNode::update(float dt)
{
    onUpdate(dt);
    // onUpdate has already run, so children it appended are updated in this same pass; a child's
    // update must not append here, as reallocation would invalidate the loop.
    for (GameNode* child : children)
        child->update(dt);
}

void GameNode::onUpdate(float) {}

void GameNode::onDraw() {}

void GameNode::draw()
{
    for (GameNode* child : children)
        child->draw();
    onDraw();
}

void GameNode::addChild(GameNode* child)
{
    children.push_back(child);
    child->parent = this;
}

GameNode* GameNode::withChild(GameNode* child)
{
    addChild(child);
    return this;
}

void GameNode::setPosition(const glm::vec3& newPosition)
{
    position = newPosition;
}

GameNode* GameNode::withPosition(const glm::vec3& newPosition)
{
    position = newPosition;
    return this;
}

void GameNode::setRotation(const glm::quat& newRotation)
{
    rotation = newRotation;
}

glm::quat GameNode::getRotation() const
{
    return rotation;
}

glm::mat4 GameNode::getLocalMatrix() const
{
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), position);
    const glm::mat4 rotationMatrix = glm::mat4_cast(rotation);
    return translation * rotationMatrix * glm::scale(glm::mat4(1.0f), scale);
}

glm::mat4 GameNode::getWorldMatrix() const
{
    if (parent)
        return parent->getWorldMatrix() * getLocalMatrix();
    return getLocalMatrix();
}

glm::vec3 GameNode::getWorldPosition() const
{
    if (!parent)
        return position;
    return glm::vec3(getWorldMatrix()[3]);
}

} // namespace velorun
