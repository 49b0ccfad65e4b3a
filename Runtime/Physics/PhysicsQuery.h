#pragma once

// Questions about the kit scene: the nearest or every hit of a ray, the
// nearest surface a particle's swept sphere meets, and whether a particle's
// swept sphere touches given trigger colliders. One filter, CastFilter,
// applies the layer mask, the trigger setting and the collision filtering.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

// The kit's answer for the filter's own hits: block for single ray casts,
// touch for all-hits casts and candidate collection.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction);

    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& queryFlags) override;
    // Drops hits at distance 0 and below: a ray that starts inside a shape
    // does not report it.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData,
                                           const physx::PxQueryHit& hit) override;

protected:
    physx::PxQueryHitType::Enum m_HitType;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Whether the query sees trigger shapes: 2 yes, 1 no, 0 the settings' choice.
bool ResolveQueriesHitTriggers(int32_t triggerInteraction);

// A shape found by a candidate collection and its world bounds.
struct QueryCandidate
{
    physx::PxRigidActor* actor;
    physx::PxShape* shape;
    int32_t index;
};
struct QueryBounds
{
    Vector3f center;
    Vector3f extents;
};

// The world bounds of the shape's geometry at actor pose x local pose, each
// half extent grown by 1e-5.
QueryBounds GetShapeWorldBounds(const physx::PxRigidActor& actor, const physx::PxShape& shape);

// At most limit shapes that pass the filter and whose bounds meet the box;
// height fields take the places of the others when more pass. Returns the
// count written into both arrays (each with room for limit entries).
int32_t CollectQueryCandidates(const physx::PxScene& scene, const QueryBounds& box, uint32_t layerMask,
                               bool dynamicShapes, int32_t limit, int32_t triggerInteraction,
                               QueryCandidate* candidates, QueryBounds* bounds);

// The query object of the physics manager: the touch buffer and result array
// of the all-hits ray cast (main thread), and the single cast (any thread
// while the scene does not simulate).
class PhysicsQuery
{
public:
    static constexpr uint32_t kTouchBufferSize = 128;

    PhysicsQuery();

    bool Raycast(const physx::PxScene& scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                 RaycastHit& hit, float distance) const;
    // The result array, overwritten by the next call; hits in the kit's order.
    const dynamic_array<RaycastHit>& RaycastAll(const physx::PxScene& scene, const Ray& ray, uint32_t layerMask,
                                                int32_t triggerInteraction, float distance);

private:
    dynamic_array<physx::PxRaycastHit> m_TouchBuffer;
    dynamic_array<RaycastHit> m_Results;
};

// The kit hit as the engine's record: m_FaceID through the triangle remap of
// a triangle-mesh shape, else -1; m_UV is left to the caller.
void ConvertRaycastHit(const physx::PxRaycastHit& kitHit, RaycastHit& hit);

// The IRaycast of the physics module over the manager's scene.
class PhysXRaycast : public IRaycast
{
public:
    int32_t SweepParticles(const dynamic_array<ParticleRay>& rays, ParticleRayHit* hits, uint32_t layerMask,
                           bool dynamicShapes, int32_t shapeLimit, int32_t triggerInteraction,
                           bool interior) override;
    void TestParticleTriggers(dynamic_array<ParticleTriggerTest>& tests, Collider* const* colliders,
                              int32_t count) override;
    bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                 float distance) override;
    void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, dynamic_array<RaycastHit>& hits,
                    float distance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};

// Made at the start of the manager's class initialisation and registered
// with SetIRaycast; deleted and unregistered at its class cleanup.
void CreatePhysXRaycast();
void DestroyPhysXRaycast();
