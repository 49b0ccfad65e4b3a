#pragma once

// The callbacks a character controller hands the kit when it moves: the
// filter deciding whether two controllers block each other, and the hit
// report collecting the move's hits for "OnControllerColliderHit". The
// controller component is not part of this program; a kit controller carries
// its component as user object.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

class Component;

struct ControllerHitRecord
{
    // The hit shape's collider, or the other controller's component.
    Component* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};
using ControllerHitList = dynamic_array<ControllerHitRecord>;

class ControllerFilterCallback : public physx::PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit& hit) override;

    ControllerHitList& GetHits() { return m_Hits; }

private:
    void Record(const physx::PxControllerHit& hit, Component* collider);
    ControllerHitList m_Hits{kMemPhysics};
};

// The one instance of each the controller component moves with.
ControllerFilterCallback& GetControllerFilterCallback();
ControllerHitReport& GetControllerHitReport();
