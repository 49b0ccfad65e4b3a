#pragma once

// Questions asked of the 2D world: line casts, ray casts, a 3D ray against
// the 2D colliders, swept circles and point overlaps, all through one shared
// filter (triggers, ignored collider, layer mask, depth range); and the
// contact filter that decides which fixtures may touch at all. Results are
// sorted and hold at most one record per collider.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <box2d/box2d.h>

class Collider2D;

// Bit 0: colliders containing the start are reported (line and ray casts);
// for the circle cast it widens the ignored collider to its body.
constexpr int32_t kQuery2DStartInColliders = 1;
// The length an infinite distance stands for.
constexpr float kQuery2DInfiniteDistance = 100000.0f;

// A depth range with the infinities replaced and the ends in order.
struct DepthRange2D
{
    DepthRange2D(float minDepth, float maxDepth);
    bool Contains(float z) const { return !(z < minimum) && !(z > maximum); }
    float minimum;
    float maximum;
};

// Whether the fixture passes the filter every query shares.
bool PassesQueryFilter2D(const b2Fixture& fixture, uint32_t layerMask, const DepthRange2D& depth,
                         const Collider2D* ignored);

namespace PhysicsQuery2D
{
int32_t Linecast(const Vector2f& start, const Vector2f& end, uint32_t layerMask, const Collider2D* ignored,
                 int32_t flags, RaycastHit2D* out, int32_t maxCount, float minDepth, float maxDepth);
int32_t Raycast(const Vector2f& origin, const Vector2f& direction, uint32_t layerMask, const Collider2D* ignored,
                int32_t flags, RaycastHit2D* out, int32_t maxCount, float distance, float minDepth, float maxDepth);
int32_t GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask,
                              const Collider2D* ignored, dynamic_array<RaycastHit2D>& out, float distance);
int32_t GetRayIntersection(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask,
                           const Collider2D* ignored, RaycastHit2D* out, int32_t maxCount, float distance);
int32_t CircleCast(const Vector2f& origin, const Vector2f& direction, uint32_t layerMask, const Collider2D* ignored,
                   int32_t flags, RaycastHit2D* out, int32_t maxCount, float radius, float distance, float minDepth,
                   float maxDepth);
int32_t OverlapPointAll(const Vector2f& point, uint32_t layerMask, const Collider2D* ignored,
                        dynamic_array<Collider2D*>& out, float minDepth, float maxDepth);
} // namespace PhysicsQuery2D

// The particle services of the 2D world (reached through IPhysics2D).
int32_t CastParticleRays2D(const ParticleRay* rays, int32_t rayCount, ParticleRayHit* hits, uint32_t layerMask,
                           int32_t limit);
int32_t GetColliders2DFromInstanceIDs(const int32_t* instanceIDs, Component** colliders, int32_t count);
void TestParticleOverlaps2D(ParticleTriggerTest* tests, int32_t testCount, Component* const* colliders,
                            int32_t colliderCount);

class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
