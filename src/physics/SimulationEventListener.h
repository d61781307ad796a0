#pragma once
// What a scene tells the game about its step. Every call happens inside
// PhysicsScene::fetchResults, on the thread that calls it.
#include "PhysicsTypes.h"

#include <cstdint>

namespace velorun {

class SimulationEventListener {
public:
    virtual void onConstraintBreak() {}
    virtual void onWake(RigidActor* const* actors, uint32_t count) {}
    virtual void onSleep(RigidActor* const* actors, uint32_t count) {}
    // A pair of shapes whose filter flags asked for NOTIFY_TOUCH_FOUND started
    // touching in this step. Pairs that keep touching are not reported again.
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void onTrigger(TriggerPair* pairs, uint32_t count) = 0;
    virtual void onAdvance() {}
    virtual ~SimulationEventListener() = default;
};

} // namespace velorun
