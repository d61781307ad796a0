#pragma once
// An actor that never moves on its own: level geometry, the death plane.
#include "RigidActor.h"

namespace velorun {

class RigidStatic final : public RigidActor {
public:
    explicit RigidStatic(const Transform& pose) : RigidActor(ActorType::RigidStatic, pose) {}
};

} // namespace velorun
