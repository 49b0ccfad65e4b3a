/*
 * Tests shadow caster culling from its arithmetic up to whole lights. The first groups call the
 * helper functions directly and check the camera-derived context, the cull sphere, the fade values
 * and the planes that bound possible casters. The fixture tests then build a list of renderers,
 * prepare a context from a camera, add a light record and run the selection, whose result is read
 * once the record's fence is done. The last test goes through a real renderer scene and launches
 * the shadow-map job to watch the culling callback.
 */
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// A perspective camera at the origin looking down -z.

bool MatrixIsFinite(const Matrix4x4f& m)
{
    // isfinite rejects infinities as well as NaN, so a failed inverse of either kind shows up.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}
} // namespace

TEST(ShadowCullData, ViewDirectionIsNormalisedOrZeroWhenDegenerate)
{
    ShadowCameraValues camera = MakeShadowTestCamera();
    // Scaling z by 3 makes the camera's z axis three units long; the direction must still come out
    // with length 1.
    camera.cameraToWorld.SetScale(Vector3f(1, 1, 3));
    ShadowCasterCullContext out;
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, out);
    EXPECT_NEAR(out.viewDirection.z, -1.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(out.viewDirection), 1.0f, 1e-6f);

    // A flattened z axis has no direction to normalise. The result has to be exactly zero and not
    // NaN from a division by zero length, hence the exact comparisons below.
    camera.cameraToWorld.SetScale(Vector3f(1, 1, 0));
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, out);
    EXPECT_EQ(out.viewDirection.x, 0.0f);
    EXPECT_EQ(out.viewDirection.y, 0.0f);
    EXPECT_EQ(out.viewDirection.z, 0.0f);
}

TEST(ShadowCullData, PlainProjectionKeepsWorldToClipAndAnObliqueOneGetsAStandardProjection)
{
    ShadowCameraValues camera = MakeShadowTestCamera(60.0f, 0.3f, 100.0f);
    ShadowCasterCullContext out;
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, out);
    EXPECT_TRUE(CompareApproximately(out.shadowWorldToClip, camera.worldToClip, 1e-6f));
    EXPECT_NEAR(out.projectionNear, 0.3f, 1e-4f);
    EXPECT_NEAR(out.projectionFar, 100.0f, 0.05f);

    // An oblique near plane tilts the far plane: the far corners no longer
    // follow the near corners' rays.
    ShadowCameraValues oblique = camera;
    oblique.projection.Get(2, 0) = 0.8f;
    oblique.projection.Get(2, 1) = 0.5f;
    // worldToClip is a separate value and has to be set again after the projection is edited; the
    // camera sits at the origin with no rotation, so the projection alone serves.
    oblique.worldToClip = oblique.projection;
    PrepareShadowCasterCullContext(oblique, nullptr, -1, nullptr, out);
    Matrix4x4f standard;
    // The expected matrix is rebuilt from field of view, aspect, near and far, so neither skew
    // term put into the oblique projection may survive.
    standard.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    EXPECT_TRUE(CompareApproximately(out.shadowWorldToClip, standard, 1e-5f));
    EXPECT_TRUE(MatrixIsFinite(out.shadowClipToWorld));
}

TEST(ShadowCullData, DegenerateCamerasGiveNoNaNInTheUsedMatrices)
{
    // Near equal to far leaves no depth range, a zero field of view leaves no width, and the last
    // case has both planes at zero: each breaks the usual projection formula or its inverse.
    const ShadowCameraValues cases[] = {MakeShadowTestCamera(60.0f, 1.0f, 1.0f), MakeShadowTestCamera(0.0f),
                                        MakeShadowTestCamera(60.0f, 0.0f, 0.0f)};
    for (const ShadowCameraValues& c : cases)
    {
        ShadowCameraValues camera = c;
        camera.worldToClip = camera.projection;
        ShadowCasterCullContext out;
        PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, out);
        EXPECT_TRUE(MatrixIsFinite(out.shadowClipToWorld));
        Plane planes[kMaxCasterCullPlanes];
        const int32_t n = ComputeCasterCullPlanes(false, out.shadowFrustumPlanes, out.shadowClipToWorld, out.position,
                                                  kLightDirectional, Vector3f(0, -1, 0), planes, 0u, 1.0f, 0.5f);
        // The plane array has a fixed size, so the count must stay within it for degenerate input
        // too.
        EXPECT_LE(n, kMaxCasterCullPlanes);
    }
}

TEST(ShadowCullData, CullSphereAndOffset)
{
    struct Case
    {
        bool orthographic;
        float fov;
        float expected;
    };
    // The offset is 0.4 * (1 - fov / 180) with the ratio held between 0 and 1: 45 degrees gives
    // 0.4 * 0.75 = 0.3, 200 gives 0 and -10 gives 0.4. An orthographic camera gets the full 0.4
    // whatever its field of view.
    const Case offsets[] = {{false, 45.0f, 0.3f},
                            {false, 200.0f, 0.0f},
                            {false, -10.0f, 0.4f},
                            {true, 60.0f, 0.4f},
                            {false, 60.0f, 0.4f * (1.0f - 60.0f / 180.0f)}};
    for (const Case& c : offsets)
        EXPECT_NEAR(ComputeCasterCullSphereOffset(c.orthographic, c.fov), c.expected, 1e-6f) << c.fov;

    ShadowCameraValues camera = MakeShadowTestCamera(45.0f, 0.3f, 1000.0f, 100.0f);
    Vector3f center;
    float radius = 1e15f;
    ASSERT_TRUE(ComputeCasterCullSphere(camera, center, radius));
    // With shadow distance 100 and offset 0.3 the centre lies 30 ahead and the radius is the
    // remaining 70. The sphere thus ends exactly at the shadow distance and reaches 40 behind the
    // camera.
    EXPECT_NEAR(center.z, -30.0f, 1e-4f);
    EXPECT_NEAR(radius, 70.0f, 1e-4f);

    camera.isOrthographic = true;
    ASSERT_TRUE(ComputeCasterCullSphere(camera, center, radius));
    // The orthographic offset of 0.4 moves the centre to 40 and shrinks the radius to 60, so the
    // front still ends at 100.
    EXPECT_NEAR(center.z, -40.0f, 1e-4f);
    EXPECT_NEAR(radius, 60.0f, 1e-4f);

    camera.shadowProjection = kShadowProjectionCloseFit;
    // The preset 5 shows that a false return leaves the caller's radius as it was.
    radius = 5.0f;
    EXPECT_FALSE(ComputeCasterCullSphere(camera, center, radius));
    EXPECT_EQ(radius, 5.0f);
}

TEST(ShadowCullData, FadeValues)
{
    Vector4f v;
    ComputeShadowFadeValues(1000.0f, v, 1.0f, 100.0f, 70.0f);
    // x is one minus the third argument: 1 gives 0 here, and 0.75 gives 0.25 below.
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 10.0f, 1e-5f);
    // Taken as a line z * d + w, the last two values give 0.05 * 50 - 2.5 = 0 at distance 50 and
    // 0.05 * 70 - 2.5 = 1 at distance 70.
    EXPECT_NEAR(v.z, 0.05f, 1e-6f);
    EXPECT_NEAR(v.w, -2.5f, 1e-5f);

    ComputeShadowFadeValues(1000.0f, v, 0.75f, 100.0f, 0.0f);
    EXPECT_NEAR(v.x, 0.25f, 1e-6f);
    // A last argument of zero has no finite scale: y becomes infinity, while z = 0 and w = 1 keep
    // the line constant at 1 and free of NaN.
    EXPECT_EQ(v.y, std::numeric_limits<float>::infinity());
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 1.0f);
}

TEST(ShadowCullData, FadeCentreAndTypeFollowTheSphere)
{
    ShadowCameraValues camera = MakeShadowTestCamera(45.0f, 0.3f, 1000.0f, 100.0f);
    Vector4f centerAndType;
    float distance = 0.0f;
    float fade = 0.0f;
    // While a cull sphere exists, the fade follows it: the returned value and the distance are its
    // radius, xyz hold its centre, and w = 1 marks this type.
    EXPECT_NEAR(ComputeShadowFadeCenterAndType(camera, centerAndType, distance, fade), 70.0f, 1e-4f);
    EXPECT_EQ(centerAndType.w, 1.0f);
    EXPECT_NEAR(centerAndType.z, -30.0f, 1e-4f);
    EXPECT_NEAR(distance, 70.0f, 1e-4f);

    camera.shadowProjection = kShadowProjectionCloseFit;
    // Close fit has no sphere, so w falls to 0 and the full shadow distance of 100 is used.
    EXPECT_EQ(ComputeShadowFadeCenterAndType(camera, centerAndType, distance, fade), 100.0f);
    EXPECT_EQ(centerAndType.w, 0.0f);
    EXPECT_EQ(distance, 100.0f);
}

TEST(ShadowCullData, WithinShadowDistanceWithAndWithoutSphere)
{
    ShadowCameraValues camera = MakeShadowTestCamera(45.0f, 0.3f, 1000.0f, 100.0f);
    ShadowCasterCullContext stable;
    // Both contexts come from the same camera and differ only in the shadow projection, so a case
    // that gives two answers does so because of the sphere alone.
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, stable);
    ASSERT_TRUE(stable.hasCullSphere);
    camera.shadowProjection = kShadowProjectionCloseFit;
    ShadowCasterCullContext close;
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, close);
    ASSERT_FALSE(close.hasCullSphere);

    struct Case
    {
        AABB box;
        bool stable;
        bool close;
    };
    // The sphere has centre z = -30 and radius 70. The box at (60, 0, -90) comes no nearer to that
    // centre than about 83, so the sphere rejects it, yet its depth of 89 passes the plain
    // distance test. The last box starts at z = -99.5, just inside both limits.
    const Case cases[] = {
        {AABB(Vector3f(0, 0, -30), Vector3f(1, 1, 1)), true, true},
        // Ahead beyond the sphere (reaches -100) but before the far plane.
        {AABB(Vector3f(0, 0, -99.5f), Vector3f(0.1f, 0.1f, 0.1f)), true, true},
        {AABB(Vector3f(60, 0, -90), Vector3f(1, 1, 1)), false, true},
        {AABB(Vector3f(0, 0, -150), Vector3f(10, 10, 10)), false, false},
        // Touches the far plane from beyond it.
        {AABB(Vector3f(0, 0, -105), Vector3f(5.5f, 5.5f, 5.5f)), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsWithinShadowDistance(stable, c.box), c.stable) << c.box.m_Center.x << " " << c.box.m_Center.z;
        EXPECT_EQ(IsWithinShadowDistance(close, c.box), c.close) << c.box.m_Center.x << " " << c.box.m_Center.z;
    }
}

TEST(ShadowCasterPlanes, DirectionalLightKeepsOnlyPlanesFacingItAndAddsSilhouettes)
{
    const ShadowCameraValues camera = MakeShadowTestCamera(60.0f, 0.3f, 100.0f, 50.0f);
    ShadowCasterCullContext cull;
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, cull);
    const Vector3f directions[] = {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Normalize(Vector3f(1, -1, 0.5f)),
                                   Normalize(Vector3f(0.2f, 0.1f, 1))};
    for (const Vector3f& d : directions)
    {
        Plane planes[kMaxCasterCullPlanes];
        const int32_t n =
            ComputeCasterCullPlanes(false, cull.shadowFrustumPlanes, cull.shadowClipToWorld, cull.position,
                                    kLightDirectional, d, planes, 0u, 1.0f, cull.shadowDistanceFraction);
        ASSERT_LE(n, kMaxCasterCullPlanes);
        int facing = 0;
        // Plane normals point into the frustum, so a negative dot product marks the planes through
        // which the light leaves. A caster outside one of the other planes may still throw its
        // shadow into view, and those planes must not cut it.
        for (const Plane& p : cull.shadowFrustumPlanes)
            facing += Dot(p.normal, d) < 0.0f ? 1 : 0;
        ASSERT_GE(n, facing);
        // The kept frustum planes come first in the output and the silhouette planes follow, which
        // is why the first entries can be checked on their own.
        for (int i = 0; i < facing; ++i)
            EXPECT_LT(Dot(planes[i].normal, d), 0.0f);
        // Every point of the shadow frustum and everything towards the light from it stays inside.
        const Vector3f inside[] = {Vector3f(0, 0, -10), Vector3f(5, 5, -20), Vector3f(-10, 3, -40)};
        for (const Vector3f& p : inside)
            for (float t : {0.0f, 10.0f, 100.0f})
                for (int i = 0; i < n; ++i)
                    EXPECT_GE(planes[i].GetDistanceToPoint(p - d * t), -1e-3f) << i;
        // A point far along the light's travel, beyond the frustum, is cut.
        bool cut = false;
        for (int i = 0; i < n; ++i)
            cut = cut || planes[i].GetDistanceToPoint(Vector3f(0, 0, -20) + d * 500.0f) < 0.0f;
        EXPECT_TRUE(cut);
    }
}

TEST(ShadowCasterPlanes, NoSilhouetteWhereTheEdgeRunsAlongTheLight)
{
    // An orthographic view lit almost along +x: the far plane faces the
    // light by a hair, and its edges along x make no plane (|cross| < 0.001).
    ShadowCameraValues camera = MakeShadowTestCamera();
    camera.isOrthographic = true;
    // Changing isOrthographic leaves the matrices alone, so the projection and worldToClip are
    // replaced by hand to match.
    camera.projection.SetOrtho(-5, 5, -5, 5, 0.3f, 100.0f);
    camera.worldToClip = camera.projection;
    ShadowCasterCullContext cull;
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, cull);
    Plane planes[kMaxCasterCullPlanes];
    const Vector3f light = Normalize(Vector3f(1, 0, -0.0001f));
    const int32_t n = ComputeCasterCullPlanes(true, cull.shadowFrustumPlanes, cull.shadowClipToWorld, cull.position,
                                              kLightDirectional, light, planes, 0u, 1.0f, 1.0f);
    // Right and far kept; silhouettes bottom-right, right-top, near-right, far-left.
    EXPECT_EQ(n, 6);
    // A near-zero cross product would blow up when normalised, so the distances are checked as
    // well as the count.
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(std::isfinite(planes[i].distance));
}

TEST(ShadowCasterPlanes, PointLightOnAPlaneMakesNoSilhouetteWithIt)
{
    const ShadowCameraValues camera = MakeShadowTestCamera(90.0f, 1.0f, 100.0f, 50.0f);
    ShadowCasterCullContext cull;
    PrepareShadowCasterCullContext(camera, nullptr, -1, nullptr, cull);
    // Inside the frustum: every plane kept, no silhouette.
    Plane planes[kMaxCasterCullPlanes];
    // The light is on the inner side of all six planes, so no edge separates a kept plane from a
    // dropped one, and silhouettes arise only at such edges.
    EXPECT_EQ(ComputeCasterCullPlanes(false, cull.shadowFrustumPlanes, cull.shadowClipToWorld, cull.position,
                                      kLightPoint, Vector3f(0, 0, -10), planes, 0u, 1.0f, 0.5f),
              6);
    // Exactly on the left plane (x = z for 90 degrees), outside the far plane.
    const Vector3f onLeft(-60.0f, 0.0f, -60.0f);
    const int32_t n = ComputeCasterCullPlanes(false, cull.shadowFrustumPlanes, cull.shadowClipToWorld, cull.position,
                                              kLightPoint, onLeft, planes, 0u, 1.0f, 0.5f);
    ASSERT_LE(n, kMaxCasterCullPlanes);
    // Silhouette planes pass through the light's position, so the light has distance near zero to
    // them; the tolerance covers rounding at this range.
    for (int i = 0; i < n; ++i)
        EXPECT_GE(planes[i].GetDistanceToPoint(onLeft), -1e-2f);
    // Light outside far: far plane dropped; kept are the five others.
    int kept = 0;
    // The light's distance to the left plane is about zero and may round to either side, so the
    // count uses the tolerance -0.01 and treats a plane through the light as kept.
    for (const Plane& p : cull.shadowFrustumPlanes)
        kept += p.distance + Dot(p.normal, onLeft) > -0.01f ? 1 : 0;
    EXPECT_EQ(kept, 5);
    // Silhouettes only with the far plane and sides other than the left.
    EXPECT_EQ(n, kept + 3);
}

namespace
{
// Runs caster selection over a single dynamic renderer list. Call MakeScene first, then Refresh
// after changing a layer, a box or the set of renderers, since the nodes hold copies of those;
// Cull can then be called repeatedly.
class ShadowCasterCullingTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override
    {
        // The context's records hold job fences, so it is destroyed while the job system still
        // exists.
        culling.reset();
        DestroyJobSystem();
    }

    // Renderers at the positions, with their flags; one list.
    void MakeScene(const std::vector<Vector3f>& positions, float extent = 0.5f)
    {
        for (const Vector3f& p : positions)
        {
            owned.push_back(std::make_unique<TestRenderer>(kRendererMesh, 0));
            owned.back()->SetPosition(p, extent);
            owned.back()->UpdateWorldBounds();
            owned.back()->GetRendererData().flags = kDefaultRendererFlags | kRendererMesh;
            owned.back()->GetRendererData().lightmapIndex = kLightmapIndexNotLightmapped;
        }
        Refresh();
    }
    void Refresh()
    {
        // The scene keeps raw pointers into these two vectors, so they are rebuilt together and
        // the pointers set again at the end. Index i stays the same renderer in owned, nodes and
        // bounds, which gives the returned indices their meaning.
        nodes.clear();
        bounds.clear();
        for (auto& r : owned)
        {
            SceneNode node = {};
            node.renderer = r.get();
            node.layer = r->layer;
            node.staticIndex = -1;
            nodes.push_back(node);
            bounds.push_back(r->GetRendererData().worldAABB);
        }
        scene.renderers[kVisibleDynamic] = {bounds.data(), nodes.data(), static_cast<uint32_t>(nodes.size())};
        scene.cullingMask = 0xFFFFFFFFu;
    }
    std::vector<uint32_t> Cull(const ShadowCameraValues& camera, LightData& light)
    {
        // A fresh context per call keeps records of an earlier light or camera out of the result.
        culling = std::make_unique<CameraShadowCulling>();
        PrepareShadowCasterCullContext(camera, nullptr, -1, &scene, culling->cullData);
        culling->AddRecord(light, 0);
        if (light.type == kLightDirectional)
            SelectDirectionalShadowCasters(1, scene, *culling);
        else
            SelectLocalLightShadowCasters(0, 1, *culling);
        ShadowLightCullRecord& record = *culling->records[0];
        // Selection may still be running in jobs; the list and its count are valid only after this
        // wait.
        SyncFence(record.fence);
        const IndexList& list = record.casters.lists[kVisibleDynamic];
        return std::vector<uint32_t>(list.indices, list.indices + list.count);
    }
    // Members are destroyed in reverse order, so the runtime declared first outlives the
    // renderers.
    RuntimeForTest runtime;
    SceneCullingParameters scene;
    std::vector<std::unique_ptr<TestRenderer>> owned;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::unique_ptr<CameraShadowCulling> culling;
};
} // namespace

TEST_F(ShadowCasterCullingTest, CasterTestTable)
{
    MakeScene({Vector3f(0, 0, -10), Vector3f(0, 0, -10), Vector3f(0, 0, -10), Vector3f(0, 0, -10), Vector3f(0, 0, -40),
               Vector3f(15, 0, -30)});
    owned[1]->GetRendererData().flags &= ~kShadowCastingMask; // casts no shadows
    owned[2]->GetRendererData().lightmapIndex = 3;            // lightmapped
    owned[3]->layer = 5;                                      // masked out by the light
    owned[4]->layer = 6;                                      // beyond its layer distance
    owned[5]->layer = 7;                                      // spherical check below
    Refresh();
    // The 90 degree view and shadow distance 50 hold all six boxes, so only the per-renderer tests
    // decide.
    ShadowCameraValues camera = MakeShadowTestCamera(90.0f, 0.3f, 1000.0f, 50.0f);
    camera.layerCullDistances[6] = 30.0f;
    camera.layerCullDistances[7] = 30.0f;
    LightData light = MakeShadowTestLight(kLightDirectional, Vector3f(0, 10, 0), Normalize(Vector3f(0, -1, -0.2f)));
    light.cullingMask = ~(1u << 5);
    // Renderer 4 begins at depth 39.5, past its layer's 30, while renderer 5 begins at 29.5 and
    // stays. Renderer 2 stays because being lightmapped does not matter to this light.
    EXPECT_EQ(Cull(camera, light), (std::vector<uint32_t>{0, 2, 5}));

    // Layer 7 lies 29.5 along the view (kept), 33.5 from the camera (not).
    camera.sphericalLayerCulling = true;
    EXPECT_EQ(Cull(camera, light), (std::vector<uint32_t>{0, 2}));

    // Lightmapped casters leave a mixed light only when the scene says so.
    light.bakeIndex = 0;
    light.lightmappingMode = 1;
    ASSERT_EQ(GetLightBakeState(light), kLightBakeMixed);
    EXPECT_EQ(Cull(camera, light), (std::vector<uint32_t>{0, 2}));
    scene.excludeLightmappedShadowCasters = true;
    EXPECT_EQ(Cull(camera, light), (std::vector<uint32_t>{0}));
    light.bakeIndex = -1;
    EXPECT_EQ(Cull(camera, light), (std::vector<uint32_t>{0, 2}));
    scene.excludeLightmappedShadowCasters = false;

    // Scenes that cast no shadows cull nothing.
    scene.castShadows = false;
    EXPECT_TRUE(Cull(camera, light).empty());
}

TEST_F(ShadowCasterCullingTest, SpotCastersTouchTheSpotFrustumInWorldAndLocalSpace)
{
    // Only the first box lies in the cone: the second is beyond the range, the third far to the
    // side and the last behind the light.
    MakeScene({Vector3f(0, 0, -10), Vector3f(0, 0, -25), Vector3f(15, 0, -10), Vector3f(0, 0, 2)});
    // A rotated caster whose world box touches the cone but whose local box does not.
    owned.push_back(std::make_unique<TestRenderer>(kRendererMesh, 0));
    TestRenderer& rotated = *owned.back();
    RendererData& data = rotated.GetRendererData();
    data.flags = kDefaultRendererFlags | kRendererMesh;
    data.lightmapIndex = kLightmapIndexNotLightmapped;
    // The bar is 8 long and thin, and lies along the ray 45 degrees off the light's axis. Its
    // world box has half size 0.7071 * 4.1 = 2.9 in x and z, which puts a corner at (5.6, 0,
    // -11.4), only about 26 degrees off the axis. The world test alone would therefore keep it.
    data.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(4.0f, 0.1f, 0.1f));
    const float c = std::sqrt(0.5f);
    data.worldMatrix.SetPositionAndBasis(Vector3f(8.5f, 0, -8.5f), Vector3f(c, 0, -c), Vector3f(0, 1, 0),
                                         Vector3f(c, 0, c));
    // The matrix was written directly, so the world box has to be derived here before Refresh
    // copies it.
    TransformAABB(data.localAABB, data.worldMatrix, data.worldAABB);
    Refresh();
    const LightData light = MakeShadowTestLight(kLightSpot, Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    LightData spot = light;
    EXPECT_EQ(Cull(MakeShadowTestCamera(90.0f, 0.3f, 1000.0f, 50.0f), spot), (std::vector<uint32_t>{0}));
}

TEST_F(ShadowCasterCullingTest, PointCastersTouchTheRangeSphere)
{
    // Measured from the light at z = -10, the second box begins 19.9 away and the third 20.5, so
    // the range ends between them. The second is kept although its centre is 20.4 away: touching
    // is enough.
    MakeScene({Vector3f(0, 0, -10), Vector3f(0, 0, -30.4f), Vector3f(0, 0, -31), Vector3f(0, 0, -60)});
    LightData light = MakeShadowTestLight(kLightPoint, Vector3f(0, 0, -10), Vector3f(0, 0, -1));
    EXPECT_EQ(Cull(MakeShadowTestCamera(90.0f, 0.3f, 1000.0f, 50.0f), light), (std::vector<uint32_t>{0, 1}));
}

namespace
{
int g_CustomCalls = 0;
// Edits the list in place: setting the count to zero is enough to drop the casters, and the
// indices can stay.
void DropAll(const SceneNode*, const AABB*, IndexList& visible, void*)
{
    ++g_CustomCalls;
    visible.count = 0;
}
} // namespace

TEST_F(ShadowCasterCullingTest, CustomCallbackOnlyForDirectionalLights)
{
    MakeScene({Vector3f(0, 0, -10)});
    scene.customCull = &DropAll;
    // The counter is global and outlives a test, so it is cleared before use.
    g_CustomCalls = 0;
    LightData point = MakeShadowTestLight(kLightPoint, Vector3f(0, 0, -10), Vector3f(0, 0, -1));
    // The surviving caster and the zero count together show that the callback was not run for the
    // point light.
    EXPECT_EQ(Cull(MakeShadowTestCamera(), point).size(), 1u);
    EXPECT_EQ(g_CustomCalls, 0);
    LightData directional = MakeShadowTestLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    EXPECT_TRUE(Cull(MakeShadowTestCamera(), directional).empty());
    EXPECT_EQ(g_CustomCalls, 1);
}

TEST_F(ShadowCasterCullingTest, RangesHoldAtLeast4096RenderersAndPackInOrder)
{
    std::vector<Vector3f> positions;
    // A grid of 100 by 100: x runs from -50 to 49 and depth from 1 to 100, one renderer per unit
    // step.
    for (int i = 0; i < 10000; ++i)
        positions.push_back(Vector3f(static_cast<float>(i % 100) - 50.0f, 0.0f, -static_cast<float>(i / 100) - 1.0f));
    MakeScene(positions, 0.1f);
    // Dropping each third renderer leaves gaps throughout the list, so the results of the ranges
    // must be packed together.
    for (size_t i = 0; i < owned.size(); i += 3)
        owned[i]->GetRendererData().flags &= ~kShadowCastingMask;
    Refresh();
    LightData light = MakeShadowTestLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    const std::vector<uint32_t> kept = Cull(MakeShadowTestCamera(90.0f, 0.3f, 1000.0f, 200.0f), light);
    const ShadowLightCullRecord& record = *culling->records[0];
    // No more ranges than 4096 renderers each would need.
    EXPECT_LE(record.rangeCount, 3);
    std::vector<uint32_t> expected;
    // At 90 degrees the side planes lie where |x| equals the depth, and a box of half size 0.1
    // still touches one while |x| exceeds the depth by at most 0.2. Grid values are whole numbers,
    // so no box sits near that limit. The indices ascend, so the comparison also checks the order.
    for (uint32_t i = 0; i < owned.size(); ++i)
        if (i % 3 != 0 && -bounds[i].m_Center.z >= std::fabs(bounds[i].m_Center.x) - 0.2f)
            expected.push_back(i);
    EXPECT_EQ(kept, expected);
}

namespace
{
struct OutputCall
{
    bool marked;
    const SceneCullingVisibleSets* visible;
};
// The callback is a plain function without a context argument, so its calls are collected in a
// global.
std::vector<OutputCall> g_OutputCalls;
void RecordOutput(CullResults&, SceneCullingVisibleSets& visible)
{
    g_OutputCalls.push_back({IsInvokingShadowCasterCallbacks(), &visible});
}
} // namespace

TEST_F(ShadowCasterCullingTest, ALightsCasterCallIsMarkedAndMarksNoNodeVisible)
{
    RendererScene* rendererScene = GetRendererScene();
    ASSERT_NE(rendererScene, nullptr);
    TestRenderer renderer(kRendererMesh, 0);
    renderer.SetPosition(Vector3f(0, 0, -10));
    renderer.GetRendererData().flags = kDefaultRendererFlags | kRendererMesh;
    renderer.GetRendererData().lightmapIndex = kLightmapIndexNotLightmapped;
    renderer.sceneHandle = rendererScene->AddRenderer(renderer);
    // The renderer was just added; its bounds are brought up to date before the node arrays are
    // taken for culling.
    rendererScene->UpdateDirtyBounds();

    CullResults results;
    rendererScene->GetSceneNodeArrays(results.sceneCullParameters.renderers);
    results.sceneCullParameters.cullingMask = 0xFFFFFFFFu;
    CameraShadowCulling context;
    context.results = &results;
    PrepareShadowCasterCullContext(MakeShadowTestCamera(), nullptr, -1, &results.sceneCullParameters, context.cullData);
    LightData light = MakeShadowTestLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    ShadowLightCullRecord& record = context.AddRecord(light, 0);
    // Selection comes before the launch, which works on the casters stored in this record.
    SelectDirectionalShadowCasters(1, results.sceneCullParameters, context);

    g_OutputCalls.clear();
    GlobalCallbacks::Get().cullingOutputReady.Register(&RecordOutput);
    ShadowLightScreenSize size = {};
    const MinMaxAABB receivers(Vector3f(-5, -5, -20), Vector3f(5, 5, -1));
    ShadowMapJobHeader* header = LaunchShadowMapJob(context, record, size, receivers, ShadowMapSettings());
    // The callback list is global, so the listener is removed before the assertions; a failing one
    // would otherwise return with it still registered.
    GlobalCallbacks::Get().cullingOutputReady.Unregister(&RecordOutput);
    ReleaseShadowMapJobHeader(header);

    ASSERT_EQ(g_OutputCalls.size(), 1u);
    EXPECT_TRUE(g_OutputCalls[0].marked);
    // Comparing addresses shows that the listener got the record's own list and not a copy.
    EXPECT_EQ(g_OutputCalls[0].visible, &record.casters);
    EXPECT_EQ(record.casters.lists[kVisibleDynamic].count, 1u);
    // The mark holds only during the call and must be off again afterwards.
    EXPECT_FALSE(IsInvokingShadowCasterCallbacks());
    // The scene's listener leaves the light's casters alone.
    EXPECT_EQ(renderer.becameVisible, 0);
    // The renderer is a local variable, so the scene must let go of it before it is destroyed.
    rendererScene->RemoveRenderer(renderer.sceneHandle);
}
