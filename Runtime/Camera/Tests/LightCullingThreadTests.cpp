/*
 * Checks that CullLights gives the same answer as a plain single-threaded loop over the same
 * lights. Twelve seeds each build a random scene of 200 to 999 point and spot lights; the test
 * derives the expected records with the geometry helpers, then compares counts, order, fades,
 * rectangles and reference counts with the active list. The fixture starts the job system before
 * the test body and stops it afterwards.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
class LightCullingThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }

    // Members are built before SetUp and destroyed after TearDown, so the runtime outlives the job
    // system.
    RuntimeForTest runtime;
    DeadlockWatchdog watchdog;
};

struct ExpectedLight
{
    int32_t index;
    float fade;
    Rectf rect; // zero off screen
};

TEST_F(LightCullingThreadTest, ParallelSphereCullingMatchesASingleLoopForManySeeds)
{
    const TestLightCamera view;
    size_t seenOnScreen = 0, seenOffScreen = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        TestLightRegistry registry;
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-150.0f, 150.0f);
        std::uniform_real_distribution<float> range(0.5f, 25.0f);
        const int32_t count = 200 + static_cast<int32_t>(random() % 800);
        for (int32_t i = 0; i < count; ++i)
        {
            // The order in which the three arguments are drawn is unspecified in C++, so a seed
            // may give different scenes under different compilers. That does not matter here: the
            // expected records come from the registered lights, not from stored values.
            const Vector3f position(coordinate(random), coordinate(random), coordinate(random));
            if (random() % 2 == 0)
                registry.Add(kLightPoint, position, range(random));
            else
                registry.AddSpot(position, Normalize(Vector3f(coordinate(random), coordinate(random), 1.0f)),
                                 range(random));
        }

        // The same tests in one loop, in registry order.
        std::vector<ExpectedLight> onScreen[2], offScreen[2], clippedAway[2];
        for (int32_t k = 0; k < count; ++k)
        {
            const LightData& light = *registry.lights[static_cast<size_t>(k)];
            // Spots take slot 0 and points slot 1, the order in which the active list places them.
            const int t = light.type == kLightSpot ? 0 : 1;
            const LightBoundingSphere sphere = CalculateLightBoundingSphere(light);
            const float d = DistanceToNearestOutsidePlane(sphere.center, view.parameters.cullingPlanes, 6);
            // A sphere nearer than its radius to the planes passes; one between one and two radii
            // away is kept off screen and fades out. With radius 10 and distance 15 the fade is 1
            // - 5 / 10 = 0.5, and at 20 the light is dropped.
            if (d < sphere.radius)
            {
                LightScreenRect rects[2];
                CalculateLightScreenRect(light, view.camera, rects);
                // A light can pass the sphere test and still have no valid rectangle; it then
                // counts as off screen but keeps full fade.
                if (rects[0].valid)
                    onScreen[t].push_back({k, 1.0f, rects[0].rect});
                else
                    clippedAway[t].push_back({k, 1.0f, {}});
            }
            else if (d < 2.0f * sphere.radius)
                offScreen[t].push_back({k, 1.0f - (d - sphere.radius) / sphere.radius, {}});
        }
        std::vector<ExpectedLight> expected;
        for (int t = 0; t < 2; ++t)
            expected.insert(expected.end(), onScreen[t].begin(), onScreen[t].end());
        // Within each type the faded lights come before the clipped ones, and both spot groups
        // come before the point groups.
        for (int t = 0; t < 2; ++t)
        {
            expected.insert(expected.end(), offScreen[t].begin(), offScreen[t].end());
            expected.insert(expected.end(), clippedAway[t].begin(), clippedAway[t].end());
        }

        seenOnScreen += onScreen[0].size() + onScreen[1].size();
        seenOffScreen += offScreen[0].size() + offScreen[1].size() + clippedAway[0].size() + clippedAway[1].size();

        CullResults results;
        CullLights(view.camera, view.parameters, results);
        const ActiveLights& active = results.activeLights;
        ASSERT_EQ(active.lights.size(), expected.size()) << seed;
        EXPECT_EQ(active.numOnScreenSpotLights, static_cast<int32_t>(onScreen[0].size())) << seed;
        EXPECT_EQ(active.numOnScreenPointLights, static_cast<int32_t>(onScreen[1].size())) << seed;
        EXPECT_EQ(active.numOffScreenSpotLights, static_cast<int32_t>(offScreen[0].size() + clippedAway[0].size()))
            << seed;
        EXPECT_EQ(active.numOffScreenPointLights, static_cast<int32_t>(offScreen[1].size() + clippedAway[1].size()))
            << seed;
        std::vector<int32_t> holders(static_cast<size_t>(count), 1);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const ActiveLight& l = active.lights[i];
            EXPECT_EQ(l.lightIndex, expected[i].index) << seed << " " << i;
            EXPECT_EQ(l.light, registry.lights[static_cast<size_t>(expected[i].index)]) << seed << " " << i;
            // Compared without a tolerance, so the culling has to do the same float arithmetic as
            // the loop above.
            EXPECT_EQ(l.fade, expected[i].fade) << seed << " " << i;
            const Rectf& rect = l.screenRects[0];
            if (l.isOnScreen)
                EXPECT_TRUE(rect.x == expected[i].rect.x && rect.y == expected[i].rect.y &&
                            rect.width == expected[i].rect.width && rect.height == expected[i].rect.height)
                    << seed << " " << i;
            ++holders[static_cast<size_t>(expected[i].index)];
        }
        // One reference for the registry's owner and one per record.
        for (int32_t k = 0; k < count; ++k)
            EXPECT_EQ(registry.lights[static_cast<size_t>(k)]->GetRefCount(), holders[static_cast<size_t>(k)])
                << seed << " " << k;
    }
    // The scenes exercise both outcomes.
    EXPECT_GT(seenOnScreen, 100u);
    EXPECT_GT(seenOffScreen, 20u);
}
} // namespace
