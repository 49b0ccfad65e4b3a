#pragma once

// The engine-wide 2D physics object: steps the one 2D world each fixed step,
// writes the poses back parent before child, and interpolates or
// extrapolates the bodies that ask, once a frame.

#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Physics/Physics2DBody.h"

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int32_t kDepthBucketCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void InterpolatePoses() override;

    // Moves the body to the front of the bucket of its transform's depth.
    void UpdateRigidbodyDepth(Physics2DBody& body);
    void RemoveRigidbody(Physics2DBody& body);
    // Switches "OnTransformChanged" of every collider class off or on.
    void SetColliderTransformChangeMessages(bool enabled);
    bool GetColliderTransformChangeMessages() const { return m_MessagesEnabled; }

    PhysicsList<Physics2DBody>& GetDepthBucket(int32_t depth) { return m_DepthBuckets[depth]; }
    PhysicsList<Physics2DBody>& GetInterpolationList() { return m_InterpolationList; }
    bool GetListsChanged() const { return m_ListsChanged; }

private:
    void WriteBack(Physics2DBody& body);

    PhysicsList<Physics2DBody> m_DepthBuckets[kDepthBucketCount];
    PhysicsList<Physics2DBody> m_InterpolationList;
    dynamic_array<int32_t> m_ColliderClassIDs{kMemPhysics};
    bool m_MessagesEnabled = true;
    bool m_ListsChanged = true;
};

// The module's engine-initialisation and cleanup callbacks: make and
// register the manager, and destroy it again.
void CreatePhysics2DManager();
void DestroyPhysics2DManager();
Physics2DManager* GetPhysics2DManagerPtr();
