/*
 * Answers particle collision and trigger queries by simple arithmetic on heights, so tests need no
 * physics scene. A 3D and a 2D fake work alike: a cast adds to an atomic counter, may record its
 * arguments in a vector, then writes hits and returns how many it wrote. Trigger tests only mark
 * positions and are not counted. The other queries find nothing.
 */
#pragma once

// Stand-ins for the physics worlds' particle services: the ground y = 0 as
// the only surface, and "inside a trigger" meaning below it. Test code only.

#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

namespace particle_test
{
class FakeParticleRaycast : public IRaycast
{
public:
    struct Call
    {
        // Copied, so the record outlives the caller's array.
        std::vector<ParticleRay> rays;
        uint32_t mask;
        bool dynamicShapes;
        int32_t shapeLimit;
        int32_t triggerInteraction;
        bool interior;
    };

    // Every ray whose segment reaches y = 0 (within its radius) hits it.
    int32_t SweepParticles(const dynamic_array<ParticleRay>& rays, ParticleRayHit* hits, uint32_t layerMask,
                           bool dynamicShapes, int32_t shapeLimit, int32_t triggerInteraction, bool interior) override
    {
        queries.fetch_add(1, std::memory_order_relaxed);
        // Unlike the atomic counter, the vector has no guard against two threads appending at
        // once.
        if (recordCalls)
            calls.push_back({std::vector<ParticleRay>(rays.begin(), rays.end()), layerMask, dynamicShapes, shapeLimit,
                             triggerInteraction, interior});
        int32_t written = 0;
        for (size_t r = 0; r < rays.size(); ++r)
        {
            const ParticleRay& ray = rays[r];
            // The lower end less the radius decides: a ray from y = 2 to 0.3 with radius 0.5 gives
            // -0.2 and hits. Exactly 0 counts as a hit, and so does a ray wholly below the ground.
            if (std::min(ray.start.y, ray.end.y) - ray.radius > 0.0f)
                continue;
            // The point lies under the start of the ray, not where a slanted ray crosses the
            // ground: from (0, 1, 0) to (4, -1, 0) it is x = 0, not 2.
            hits[written++] = ParticleRayHit{static_cast<int32_t>(r), Vector3f(ray.start.x, 0.0f, ray.start.z),
                                             Vector3f(0.0f, 1.0f, 0.0f), colliderID, bodyID};
        }
        return written;
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerTest>& tests, Collider* const*, int32_t count) override
    {
        // Sets the flag and never clears it, so entries on or above the ground keep the value they
        // came with.
        for (ParticleTriggerTest& test : tests)
            if (count > 0 && test.position.y < 0.0f)
                test.inside = 1;
    }
    bool Raycast(const Ray&, uint32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }

    std::vector<Call> calls;
    // Off when several jobs query at once: then only the count is kept.
    bool recordCalls = true;
    std::atomic<int32_t> queries{0};
    int32_t colliderID = 77;
    int32_t bodyID = 78;
};

class FakeParticlePhysics2D : public IPhysics2D
{
public:
    void FixedUpdate() override {}
    void InterpolatePoses() override {}
    ScriptingObject* ConvertCollisionToScripting(const void*) override { return nullptr; }
    bool GetRayIntersection(const Ray&, uint32_t, RaycastHit2D&, float) override { return false; }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return nullptr; }

    // Writes one hit per ray that reaches y = 0, at most limit + 1 as the service may.
    int32_t CastParticleRays(const ParticleRay* rays, int32_t rayCount, ParticleRayHit* hits, uint32_t layerMask,
                             int32_t limit) override
    {
        queries.fetch_add(1, std::memory_order_relaxed);
        if (recordCalls)
            casts.push_back({rayCount, layerMask, limit});
        int32_t written = 0;
        for (int32_t r = 0; r < rayCount; ++r)
        {
            if (std::min(rays[r].start.y, rays[r].end.y) - rays[r].radius > 0.0f)
                continue;
            // Hits name the ray's own slotIndex, not its place in the array as in the 3D fake.
            hits[written] = ParticleRayHit{rays[r].slotIndex, Vector3f(rays[r].start.x, 0.0f, 0.0f),
                                           Vector3f(0.0f, 1.0f, 0.0f), colliderID, colliderID};
            // The old count is compared, so the loop stops after the hit that exceeds the limit:
            // with limit 2 the third hit is stored and 3 returned. The hits array needs room for
            // limit + 1.
            if (written++ == limit)
                break;
        }
        return written;
    }
    // The listed ids stand for trigger colliders.
    int32_t GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** colliders, int32_t count) override
    {
        int32_t written = 0;
        // Found colliders are packed without gaps, so a place in colliders need not match the one
        // in instanceIDs.
        for (int32_t i = 0; i < count; ++i)
            if (triggerIDs.count(instanceIDs[i]) != 0)
                colliders[written++] = static_cast<Component*>(Object::IDToPointer(instanceIDs[i]));
        return written;
    }
    void TestParticleOverlaps(ParticleTriggerTest* tests, int32_t testCount, Component* const*,
                              int32_t colliderCount) override
    {
        for (int32_t t = 0; t < testCount; ++t)
            if (colliderCount > 0 && tests[t].position.y < 0.0f)
                tests[t].inside = 1;
    }

    struct Cast
    {
        int32_t rayCount;
        uint32_t mask;
        int32_t limit;
    };
    std::vector<Cast> casts;
    bool recordCalls = true;
    std::atomic<int32_t> queries{0};
    std::set<int32_t> triggerIDs;
    int32_t colliderID = 91;
};
} // namespace particle_test
