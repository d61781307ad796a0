#pragma once
// The rules of a run, applied to the pairs the game's contact filter reports
// (inside the physics step's blocking fetch): the player touching something
// deadly dies; the player touching a goal finishes the run; a vulnerable
// object touching something deadly is put back where it started. Only word 0
// of each shape's query filter data is read, and one pair may fire several
// rules. They act on the game of their own world (PhysicsEngine::
// playRulesFor): several worlds may run side by side. Without a game nothing
// is applied and one line on stderr says so.
#include "SimulationEventListener.h"

namespace velorun {

class Game;

class SimulationEventCallBack final : public SimulationEventListener {
public:
    Game* game = nullptr; // not owned

    void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) override;
    // The goal rule only, with the trigger shape first.
    void onTrigger(TriggerPair* pairs, uint32_t count) override;
};

} // namespace velorun
