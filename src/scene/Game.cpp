/*
 * Joins the scene's tree to the window's key events and holds the run's shared flags. A key event
 * passes the optional filter, then goes to the receivers; a claimed event reaches them only if
 * dispatchKey is called directly. Updates and draws are handed on to the content root.
 */
#include "Game.h"

#include "framework/Clock.h"

#include <GLFW/glfw3.h>

namespace velorun {

namespace {
Game* globalGame = nullptr;
}

Game::Game(GLFWwindow* window_, GameNode* contentRoot_, Player* player_, PhysicsEngine* physicsEngine_,
           GameNode* playerNode, GameNode* engineNode)
    : window(window_), contentRoot(contentRoot_), player(player_), physicsEngine(physicsEngine_)
{
    // Children update in the order they were added, so the engine's update runs before the
    // player's in each frame.
    if (engineNode)
        contentRoot->addChild(engineNode);
    if (playerNode)
        contentRoot->addChild(playerNode);
}

Game::Game(GLFWwindow* window_, GameNode* contentRoot_)
    : Game(window_, contentRoot_, nullptr, nullptr, nullptr, nullptr)
{
}

Game::~Game()
{
    if (globalGame == this)
        globalGame = nullptr;
}

Game* Game::instance()
{
    return globalGame;
}

void Game::becomeInstance()
{
    globalGame = this;
}

void Game::finish()
{
    if (finished)
        return;
    finished = true;
    finishTicks = systemTicks();
}

void Game::addKeyCallback(KeyCallbackable* receiver)
{
    // The lambda keeps the bare pointer and nothing unregisters it, so the receiver must outlive
    // its use here.
    keyCallbacks.push_back([receiver](int key, int scancode, int action, int mods) {
        receiver->keyCallback(key, scancode, action, mods);
    });
}

bool Game::onKey(int key, int scancode, int action, int mods)
{
    if (keyFilter && keyFilter(key, action))
        return true;
    dispatchKey(key, scancode, action, mods);
    return false;
}

void Game::dispatchKey(int key, int scancode, int action, int mods)
{
    if (key == GLFW_KEY_F3 && action == GLFW_PRESS)
        showText = !showText;
    // A receiver must not register another from inside its callback: push_back may reallocate the
    // vector during this loop.
    for (const KeyCallback& callback : keyCallbacks)
        callback(key, scancode, action, mods);
}

void Game::onUpdate(float dt)
{
    if (contentRoot)
        contentRoot->update(dt);
}

void Game::onDraw()
{
    if (contentRoot)
        contentRoot->draw();
}

} // namespace velorun
