#pragma once
// The root object of the physics layer, made once before anything else. It
// checks that the caller was written against this layer's version.
#include <cstdint>

namespace velorun {

// The version word callers pass: major, minor, bugfix, 0 (5.3.1).
constexpr uint32_t PHYSICS_VERSION = 0x05030100;

class PhysicsFoundation {
public:
    explicit PhysicsFoundation(uint32_t version_) : version(version_) {}

    bool isCompatible() const { return version == PHYSICS_VERSION; }
    uint32_t getVersion() const { return version; }

private:
    uint32_t version;
};

} // namespace velorun
