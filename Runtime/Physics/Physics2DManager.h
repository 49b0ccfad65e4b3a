#pragma once

// The engine-wide 2D physics object: steps the one 2D world each fixed step,
// writes the poses back parent before child, and interpolates or
// extrapolates the bodies that ask, once a frame.

#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Physics/CollisionListener2D.h"
#include "Runtime/Physics/Physics2DBody.h"

#include <unordered_set>

class Collider2D;
class Rigidbody2D;

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int32_t kDepthBucketCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void InterpolatePoses() override;
    ScriptingObject* ConvertCollisionToScripting(const void* record) override;
    bool GetRayIntersection(const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    int32_t CastParticleRays(const ParticleRay* rays, int32_t rayCount, ParticleRayHit* hits, uint32_t layerMask,
                             int32_t limit) override;
    int32_t GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** colliders, int32_t count) override;
    void TestParticleOverlaps(ParticleTriggerTest* tests, int32_t testCount, Component* const* colliders,
                              int32_t colliderCount) override;

    // Moves the body to the front of the bucket of its transform's depth.
    void UpdateRigidbodyDepth(Physics2DBody& body);
    void RemoveRigidbody(Physics2DBody& body);
    // Switches "OnTransformChanged" of every collider class off or on.
    void SetColliderTransformChangeMessages(bool enabled);
    bool GetColliderTransformChangeMessages() const { return m_MessagesEnabled; }

    // Forwarded to the contact listener.
    void NotifyColliderShapesDestroyed(const Collider2D& collider, ContactState2D state);
    void NotifyColliderRemoved(const Collider2D& collider);
    void NotifyRigidbodyRemoved(const Rigidbody2D& rigidbody);
    // The pairs of colliders that must not touch, each stored once.
    bool IsIgnoredPair(Collider2D& a, Collider2D& b) const;
    void RemoveIgnoredPairs(const Collider2D& collider);

    PhysicsList<Physics2DBody>& GetDepthBucket(int32_t depth) { return m_DepthBuckets[depth]; }
    PhysicsList<Physics2DBody>& GetInterpolationList() { return m_InterpolationList; }
    bool GetListsChanged() const { return m_ListsChanged; }

private:
    void WriteBack(Physics2DBody& body);

    std::unordered_set<ColliderPair2D, ColliderPair2DHash> m_IgnoredPairs;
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
