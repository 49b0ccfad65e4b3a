#pragma once

// The physics module's scene queries reached through GetIRaycast: ray casts
// for cameras, flares and scripts, and the swept-sphere services of the
// particle collision and trigger modules. Null without a physics module.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/ParticlePhysicsRecords.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

struct Ray;
class Collider;
class GameObject;

// One hit of a 3D ray; 48 bytes, the same layout as the script record (which
// holds the collider's script object in place of the pointer).
struct RaycastHit
{
    Vector3f m_Point;
    Vector3f m_Normal;
    // The triangle of the source mesh for a triangle-mesh shape, else -1.
    int32_t m_FaceID;
    float m_Distance;
    // Barycentric coordinates on the hit triangle.
    Vector2f m_UV;
    Collider* m_Collider;
};
static_assert(sizeof(RaycastHit) == 48, "RaycastHit is shared with scripts");

// 0 the physics settings' choice, 1 ignore trigger shapes, 2 report them.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

class IRaycast
{
public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() = default;

    // The nearest surface each particle's swept sphere meets among at most
    // shapeLimit shapes; returns the hits written (hits holds one per ray).
    // Safe from several jobs while the scene does not simulate.
    virtual int32_t SweepParticles(const dynamic_array<ParticleRay>& rays, ParticleRayHit* hits, uint32_t layerMask,
                                   bool dynamicShapes, int32_t shapeLimit, int32_t triggerInteraction,
                                   bool interior) = 0;
    // Sets the inside flag of each test whose swept sphere touches one of the
    // colliders. Safe from several jobs as SweepParticles.
    virtual void TestParticleTriggers(dynamic_array<ParticleTriggerTest>& tests, Collider* const* colliders,
                                      int32_t count) = 0;
    // The nearest hit of the ray (unit direction) within distance. Safe from
    // several jobs as SweepParticles.
    virtual bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                         float distance) = 0;
    // Every hit, appended to hits in the kit's order. Main thread only.
    virtual void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                            dynamic_array<RaycastHit>& hits, float distance) = 0;
    // The hit collider's rigid body's game object, else the collider's own;
    // null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};
