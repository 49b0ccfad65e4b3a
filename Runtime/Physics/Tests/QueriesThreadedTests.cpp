// The particle services and the single ray cast of the scene-query interface
// called from several threads at once, as particle update and flare
// occlusion jobs call them while the scene does not simulate.
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace physics_test;

namespace
{
// Eight threads make the same three calls for fifty rounds each. The scene is complete before the
// first thread starts and is not changed until the last one has joined, which is the condition for
// calling these services in parallel.
TEST_F(PhysicsTest, ParticleSweepsTriggerTestsAndRaysRunOnEightThreadsOverOneScene)
{
    std::vector<Collider*> colliders;
    for (int i = 0; i < 10; ++i)
    {
        physx::PxRigidStatic* actor =
            Physics().createRigidStatic(physx::PxTransform(physx::PxVec3(float(i) * 3.0f, 0, 0)));
        Scene().addActor(*actor);
        // Even indices are triggers: the boxes at x 0, 6, 12, 18 and 24. The other five are solid.
        colliders.push_back(&AddCollider(MakeGameObject("Box"), *actor,
                                         physx::PxBoxGeometry(physx::PxVec3(1, 1, 1)), i % 2 == 0));
    }
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(raycast, nullptr);
    // Threads only count mismatches; the one expectation on the count runs after all have joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Rays, tests and hits belong to one thread; the scene and the collider list are
                // shared and only read.
                dynamic_array<ParticleRay> rays(kMemTempAlloc);
                dynamic_array<ParticleTriggerTest> tests(kMemTempAlloc);
                for (int i = 0; i < 10; ++i)
                {
                    const float x = float(i) * 3.0f;
                    rays.push_back({i, Vector3f(x, 5, 0), Vector3f(x, -5, 0), 0.1f});
                    tests.push_back({i, Vector3f(x, 0, 0), Vector3f(x, 0, 0), 0.1f, 0});
                }
                std::vector<ParticleRayHit> hits(rays.size());
                // Ten rays cross one box each, and the trigger argument 1 leaves out five boxes,
                // so each sweep must write 5 hits.
                for (int round = 0; round < 50; ++round)
                {
                    // Triggers are only seen when asked for.
                    if (raycast->SweepParticles(rays, hits.data(), ~0u, true, 16, 1, false) != 5)
                        ++wrong;
                    raycast->TestParticleTriggers(tests, colliders.data(), int32_t(colliders.size()));
                    RaycastHit hit;
                    // Aims at the trigger boxes, x 0 to 24, so the cast below needs its trigger
                    // value of 2 to hit.
                    const Ray ray{Vector3f(float(t % 5) * 6.0f, 0, -10), Vector3f(0, 0, 1)};
                    if (!raycast->Raycast(ray, ~0u, 2, hit, 100.0f))
                        ++wrong;
                }
                // Each test sits at the centre of a listed box. Solid boxes count as well as
                // triggers, so all ten flags must be 1.
                for (const ParticleTriggerTest& test : tests)
                    if (test.inside != 1)
                        ++wrong;
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace
