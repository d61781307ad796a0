#pragma once
// Surface properties of a shape. When two shapes touch, their friction and
// their restitution are each averaged. Bullet has one friction coefficient,
// so the dynamic friction is the one that acts; the static one is kept for
// callers that read it back.
namespace velorun {

class PhysicsMaterial {
public:
    PhysicsMaterial(float staticFriction_, float dynamicFriction_, float restitution_)
        : staticFriction(staticFriction_), dynamicFriction(dynamicFriction_), restitution(restitution_)
    {
    }

    float staticFriction;
    float dynamicFriction;
    float restitution;
};

} // namespace velorun
