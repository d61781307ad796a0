#pragma once
// A collision shape: a geometry, a material and two four-word filter data
// records, one read by the scene's filter shader (simulation) and one by scene
// queries. Made by Physics::createShape and attached to one actor.
#include "FilterData.h"
#include "PhysicsTypes.h"
#include "ShapeGeometry.h"

#include <memory>

namespace velorun {

class PhysicsMaterial;
struct ShapeBackend;

class PhysicsShape {
public:
    PhysicsShape(const ShapeGeometry& geometry, PhysicsMaterial& material, uint8_t flags);
    ~PhysicsShape();
    PhysicsShape(const PhysicsShape&) = delete;
    PhysicsShape& operator=(const PhysicsShape&) = delete;

    const ShapeGeometry& getGeometry() const { return geometry; }
    PhysicsMaterial& getMaterial() const { return *material; }
    uint8_t getFlags() const { return flags; }

    void setSimulationFilterData(const FilterData& data) { simulationFilter = data; }
    const FilterData& getSimulationFilterData() const { return simulationFilter; }
    void setQueryFilterData(const FilterData& data) { queryFilter = data; }
    const FilterData& getQueryFilterData() const { return queryFilter; }

    // The actor it is attached to, or null.
    RigidActor* getActor() const { return actor; }

    // Layer-internal.
    ShapeBackend& getBackend() const { return *backend; }
    void setActor(RigidActor* owner) { actor = owner; }

private:
    ShapeGeometry geometry;
    PhysicsMaterial* material;
    uint8_t flags;
    FilterData simulationFilter;
    FilterData queryFilter;
    RigidActor* actor = nullptr;
    std::unique_ptr<ShapeBackend> backend;
};

} // namespace velorun
