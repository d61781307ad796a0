/*
 * Answers questions about the scene without stepping it: what a ray hits first, and how far along
 * a straight move a capsule first touches something. Each query hands Bullet a callback that
 * accepts or refuses objects by their broadphase proxy and keeps the nearest hit. Rays choose by
 * shape flags, actor type and query words; touch sweeps choose by simulation categories or by one
 * given actor. Output arguments are written only when the query returns true.
 */
#include "PhysicsScene.h"
#include "PhysicsScene_local.h"

#include <algorithm>
#include <cmath>

namespace velorun {

using namespace physics_scene;

namespace {

// A query with all words zero accepts every shape. Otherwise one shared bit in the same word is
// enough: a query word0 of 6 accepts a shape word0 of 2, but not one of 8.
bool passesQueryFilter(const FilterData& shape, const FilterData& query)
{
    const bool anyWord = query.word0 || query.word1 || query.word2 || query.word3;
    if (!anyWord)
        return true;
    return (shape.word0 & query.word0) || (shape.word1 & query.word1) || (shape.word2 & query.word2) ||
           (shape.word3 & query.word3);
}

class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& filter_)
        : ClosestRayResultCallback(from, to), filter(filter_)
    {
    }

    // The base class's group and mask test is not called, so these checks alone decide what the
    // ray can hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const RigidActor* actor = actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        const PhysicsShape* shape = actor ? shapeOf(actor) : nullptr;
        if (!shape || !(shape->getFlags() & SHAPE_SCENE_QUERY))
            return false;
        const bool isStatic = actor->getType() == ActorType::RigidStatic;
        if ((isStatic && !filter.staticShapes) || (!isStatic && !filter.dynamicShapes))
            return false;
        return passesQueryFilter(shape->getQueryFilterData(), filter.data);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // Must run before the base call, which lowers m_closestHitFraction to this hit's fraction
        // and would make the comparison fail. A nearer hit without shape info also resets the
        // index left by a farther triangle.
        if (result.m_hitFraction < m_closestHitFraction)
            faceIndex = result.m_localShapeInfo ? static_cast<uint32_t>(result.m_localShapeInfo->m_triangleIndex)
                                                : 0xFFFFFFFF;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    uint32_t faceIndex = 0xFFFFFFFF;

private:
    QueryFilter filter;
};

// Hits of a swept shape against the objects of some categories only (or one
// object alone), as early as they come; a start already in touch is a hit at 0.
class CategorySweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    CategorySweepCallback(const btCollisionObject* self_, uint32_t categories_, const RigidActor* only_ = nullptr)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), self(self_), categories(categories_),
          only(only_)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The body usually stands in the path of its own sweep and would be reported as the first
        // touch.
        if (object == self)
            return false;
        const RigidActor* actor = actorOf(object);
        // With a single target its categories are not looked at, which is why that form of
        // firstTouch can pass 0 for them.
        if (only != nullptr)
            return actor == only;
        const PhysicsShape* shape = actor ? shapeOf(actor) : nullptr;
        return shape && (shape->getSimulationFilterData().word0 & categories);
    }

private:
    const btCollisionObject* self;
    uint32_t categories;
    const RigidActor* only;
};

} // namespace

bool PhysicsScene::firstTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to,
                              uint32_t categories, float& fraction) const
{
    return sweepForTouch(body, from, to, categories, nullptr, fraction);
}

bool PhysicsScene::firstTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to,
                              const RigidActor& target, float& fraction) const
{
    return sweepForTouch(body, from, to, 0, &target, fraction);
}

bool PhysicsScene::sweepForTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to,
                                 uint32_t categories, const RigidActor* only, float& fraction) const
{
    const PhysicsShape* shape = shapeOf(&body);
    const auto* capsule = shape ? std::get_if<CapsuleGeometry>(&shape->getGeometry()) : nullptr;
    if (capsule == nullptr)
        return false;
    // The touch found here is the one the rules were told of.
    const btCapsuleShapeX grown = touchCapsule(*capsule);
    const btCollisionObject* self = body.getBackend().body.get();
    // The body's present orientation is used at both ends, so the capsule does not turn along the
    // move. Its present position plays no part.
    const btMatrix3x3 basis = self->getWorldTransform().getBasis();
    const btTransform start(basis, toBt(from));
    const btTransform end(basis, toBt(to));
    CategorySweepCallback callback(self, categories, only);
    // A sweep with no length finds nothing; a tiny one still finds a touch
    // already there.
    btTransform target = end;
    if ((toBt(to) - toBt(from)).length2() < SIMD_EPSILON)
        target.setOrigin(toBt(from) + btVector3(0, SIMD_EPSILON, 0));
    backend->world->convexSweepTest(&grown, start, target, callback);
    if (!callback.hasHit())
        return false;
    fraction = std::clamp(static_cast<float>(callback.m_closestHitFraction), 0.0f, 1.0f);
    return true;
}

bool PhysicsScene::raycast(const glm::vec3& origin, const glm::vec3& unitDir, float distance, RaycastHit& hit,
                           const QueryFilter& filter) const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances; infinity needs the second test.
    if (!(distance > 0.0f) || !std::isfinite(distance))
        return false;
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unitDir * distance);
    RayCallback callback(from, to, filter);
    backend->world->rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;
    hit.actor = actorOf(callback.m_collisionObject);
    hit.shape = hit.actor ? shapeOf(hit.actor) : nullptr;
    hit.position = toGlm(callback.m_hitPointWorld);
    hit.normal = toGlm(callback.m_hitNormalWorld);
    // The fraction is of the whole ray: 0.25 of a distance of 40 is 10 units. This holds only for
    // a unitDir of length 1, since the ray's end was scaled by it.
    hit.distance = callback.m_closestHitFraction * distance;
    hit.faceIndex = callback.faceIndex;
    return true;
}

} // namespace velorun
