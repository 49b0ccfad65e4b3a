// The 2D particle services called from several threads at once on one world
// that is neither stepped nor changed meanwhile, as particle update jobs call them.
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace physics_test;

namespace
{
using Physics2DThreadedTest = Physics2DTest;
} // namespace

// Takes a single-threaded cast count as the baseline, then has eight threads repeat that cast and
// an overlap test against the same colliders. Each thread writes to its own buffers and reports
// disagreement through one atomic counter, which is read after all have joined.
TEST_F(Physics2DThreadedTest, ParticleCastsAndOverlapsRunConcurrentlyOnOneWorld)
{
    std::vector<Component*> colliders;
    for (int i = 0; i < 8; ++i)
        colliders.push_back(&MakeStaticBox("Box", Vector3f(static_cast<float>(i) * 3.0f, 0, 0)));
    Rigidbody2D& body = MakeRigidbody("Body", Vector3f(0, 4, 0));
    colliders.push_back(&AddBoxCollider(&body.GetGameObject()));

    std::vector<ParticleRay> rays;
    std::vector<ParticleTriggerTest> tests;
    for (int i = 0; i < 64; ++i)
    {
        // x runs from -1.0 to 24.2 in steps of 0.4, past both ends of the row of boxes centred at
        // 0 to 21.
        const float x = static_cast<float>(i) * 0.4f - 1.0f;
        rays.push_back({i, Vector3f(x, 3, 0), Vector3f(x, -3, 0), 0.1f});
        tests.push_back({i, Vector3f(x, -3, 0), Vector3f(x, 3, 0), 0.1f, 0});
    }
    std::vector<ParticleRayHit> expectedHits(rays.size());
    const int32_t expected = GetIPhysics2D()->CastParticleRays(rays.data(), static_cast<int32_t>(rays.size()),
                                                               expectedHits.data(), ~0u, 1000);
    // A baseline of zero would let casts that find nothing pass. Stopping here also returns before
    // any thread exists that would need joining.
    ASSERT_GT(expected, 0);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < 20; ++round)
                {
                    std::vector<ParticleRayHit> hits(rays.size());
                    if (GetIPhysics2D()->CastParticleRays(rays.data(), static_cast<int32_t>(rays.size()), hits.data(),
                                                          ~0u, 1000) != expected)
                        ++mismatches;
                    // A fresh copy each round keeps the shared tests unwritten and stops an
                    // earlier round's result from satisfying the check below.
                    std::vector<ParticleTriggerTest> mine = tests;
                    GetIPhysics2D()->TestParticleOverlaps(mine.data(), static_cast<int32_t>(mine.size()),
                                                          colliders.data(), static_cast<int32_t>(colliders.size()));
                    // Entry 2 has x = 2 * 0.4 - 1 = -0.2, so its path crosses y = 0 near the
                    // centre of the first box.
                    if (mine[2].inside != 1)
                        ++mismatches;
                }
            });
    // The lambdas capture locals by reference, so every thread must finish before those locals go
    // out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
