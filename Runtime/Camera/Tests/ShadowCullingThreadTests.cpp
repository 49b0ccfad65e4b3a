/*
 * Scatters casters once with a fixed seed, then for four shadow distances builds a fresh cull
 * context, starts the directional and local selections and waits on every record's fence. Only
 * after that does the calling thread repeat the tests, using the planes and mask in each record,
 * so the check covers the threaded selection and not how the record was set up. Directional and
 * point lists must match index for index, while a spot's list must be a non-empty subset.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Tests/ShadowCasterTestScene.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

// Four shadowed lights cull 5,000 casters on all workers at once, frame after
// frame: every light's list equals the same tests run on one thread.
TEST(ShadowCullingThreadTest, FourLightsOnAllWorkersMatchOneThread)
{
    RuntimeForTest runtime;
    DeadlockWatchdog watchdog;
    CreateJobSystem();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-60.0f, 60.0f);
    ShadowCasterTestScene casters;
    // Heights shrink to [-12, 12] and depths turn zero or negative, in front of a camera that
    // looks down -z. Layers run from 0 to 3.
    for (int i = 0; i < 5000; ++i)
        casters.Add(Vector3f(position(random), position(random) * 0.2f, -std::fabs(position(random))),
                    static_cast<int32_t>(random() % 4), i % 5 != 0);
    casters.Publish();
    const std::vector<SceneNode>& nodes = casters.nodes;
    const std::vector<AABB>& bounds = casters.bounds;
    const SceneCullingParameters& scene = casters.scene;

    LightData lights[4] = {
        MakeShadowTestLight(kLightDirectional, Vector3f(0, 30, 0), Normalize(Vector3f(0.2f, -1, -0.3f)), 25.0f, 70.0f),
        MakeShadowTestLight(kLightSpot, Vector3f(0, 5, -10), Normalize(Vector3f(0, -0.5f, -1)), 25.0f, 70.0f),
        MakeShadowTestLight(kLightPoint, Vector3f(10, 0, -30), Vector3f(0, 0, 1), 25.0f, 70.0f),
        MakeShadowTestLight(kLightDirectional, Vector3f(0, 30, 0), Normalize(Vector3f(-1, -1, 0)), 25.0f, 70.0f),
    };
    // Bits 0 and 2 admit two of the four layers in use: layer 1 gives 5 & 2 = 0, layer 2 gives 5 &
    // 4 = 4.
    lights[3].cullingMask = 0x5u;

    for (int frame = 0; frame < 4; ++frame)
    {
        // The shadow distance grows 40, 50, 60, 70 while the far clip stays at 500.
        ShadowCameraValues camera = MakeShadowTestCamera(60.0f, 0.3f, 500.0f, 40.0f + 10.0f * frame);
        CameraShadowCulling context;
        PrepareShadowCasterCullContext(camera, nullptr, -1, &scene, context.cullData);
        for (LightData& light : lights)
            context.AddRecord(light, 0);
        // Directional lights first, then the local ones, as the culling hands them over.
        std::swap(context.records[1], context.records[3]);
        // After the swap the records run directional, directional, point, spot, so the count of 2
        // here and the range 2 to 4 below split them by kind. Only pointers change places; each
        // record keeps its own light.
        SelectDirectionalShadowCasters(2, scene, context);
        SelectLocalLightShadowCasters(2, 4, context);
        for (ShadowLightCullRecord* record : context.records)
            SyncFence(record->fence);

        for (ShadowLightCullRecord* record : context.records)
        {
            // Indices go in ascending and the vectors are compared element by element, so a list
            // with the right casters in the wrong order fails too.
            std::vector<uint32_t> expected;
            for (uint32_t i = 0; i < nodes.size(); ++i)
            {
                if (!IntersectAABBPlaneBounds(bounds[i], record->parameters.cullingPlanes,
                                              record->parameters.cullingPlaneCount) ||
                    (record->parameters.cullingMask & (1u << nodes[i].layer)) == 0 ||
                    !PassesShadowCasterTest(*record, nodes[i], bounds[i]))
                    continue;
                // A box inside the planes can still lie beyond the light's range, so the point
                // light alone gets this sphere test.
                const LightData& light = *record->light;
                const Vector3f p = light.worldMatrix.GetPosition();
                if (light.type == kLightPoint && !IntersectAABBSphere(bounds[i], Vector4f(p.x, p.y, p.z, light.range)))
                    continue;
                expected.push_back(i);
            }
            const IndexList& list = record->casters.lists[kVisibleDynamic];
            std::vector<uint32_t> kept(list.indices, list.indices + list.count);
            if (record->light->type == kLightSpot)
            {
                // The spot's frustum tests only narrow the plain tests.
                for (uint32_t k : kept)
                    EXPECT_TRUE(std::find(expected.begin(), expected.end(), k) != expected.end());
                EXPECT_FALSE(kept.empty());
            }
            else
                EXPECT_EQ(kept, expected) << "frame " << frame << " type " << record->light->type;
        }
    }
    DestroyJobSystem();
}
