/*
 * Turns reported shape pairs into game outcomes by testing category bits in the two shapes' filter
 * data. Both callbacks first look for the game and leave early when it is null, then walk the
 * pairs in order. Contacts and triggers share the goal rule; deaths and resets come from contacts
 * alone.
 */
#include "SimulationEventCallBack.h"

#include "FilterData.h"
#include "PhysicsNode.h"
#include "PhysicsShape.h"
#include "Player.h"
#include "RigidActor.h"
#include "scene/Game.h"

#include <iostream>

namespace velorun {

namespace {

// The order of the shapes doesn't matter, but the two categories must come from different shapes:
// c0 = a | b with c1 = 0 gives false.
bool pairHas(uint32_t c0, uint32_t c1, uint32_t a, uint32_t b)
{
    return ((c0 & a) && (c1 & b)) || ((c0 & b) && (c1 & a));
}

void applyGoalRule(Game& game, uint32_t c0, uint32_t c1)
{
    if (pairHas(c0, c1, CAT_PLAYER, CAT_GOAL))
        game.finish();
}

// The rules act on their world's game; a world stepped without one (a tool,
// a test) gets its contacts reported and nothing applied.
Game* gameOrReport(Game* game, const char* what)
{
    if (game == nullptr)
        std::cerr << "No game to apply the rules to; the reported " << what << " are skipped" << std::endl;
    return game;
}

void requestResetOf(const PhysicsShape* shape)
{
    // The cast is unchecked, so a non-null userData must point to a PhysicsNode; an actor with
    // null userData is skipped.
    if (auto* node = static_cast<PhysicsNode*>(shape->getActor()->userData))
        node->requestReset();
}

} // namespace

void SimulationEventCallBack::onContact(const ContactPairHeader&, const ContactPair* pairs, uint32_t count)
{
    Game* game = gameOrReport(this->game, "contacts");
    if (game == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const ContactPair& pair = pairs[i];
        const uint32_t c0 = pair.shapes[0]->getQueryFilterData().word0;
        const uint32_t c1 = pair.shapes[1]->getQueryFilterData().word0;
        if (pairHas(c0, c1, CAT_PLAYER, CAT_DEATH) && game->getPlayer())
            game->getPlayer()->die();
        applyGoalRule(*game, c0, c1);
        // pairHas can't tell which side is vulnerable, and the reset needs that shape. If both
        // orders match, only shapes[0] is reset.
        if ((c0 & CAT_VULN) && (c1 & CAT_DEATH))
            requestResetOf(pair.shapes[0]);
        else if ((c0 & CAT_DEATH) && (c1 & CAT_VULN))
            requestResetOf(pair.shapes[1]);
    }
}

void SimulationEventCallBack::onTrigger(TriggerPair* pairs, uint32_t count)
{
    Game* game = gameOrReport(this->game, "triggers");
    if (game == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        applyGoalRule(*game, pairs[i].triggerShape->getQueryFilterData().word0,
                      pairs[i].otherShape->getQueryFilterData().word0);
}

} // namespace velorun
