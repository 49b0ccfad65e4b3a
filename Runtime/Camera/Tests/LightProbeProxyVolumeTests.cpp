/*
 * Tests how a light probe proxy volume picks its grid, its box and its texels, and how the manager
 * refreshes it. The first tests call the helpers directly with tables of numbers. Most later ones
 * use the fixture: a host is added to the manager, a frame is run, and the volume's state, record
 * or texture is compared with values worked out by hand or by a second formula. Hosts and
 * renderers are locals that the manager reaches by reference, so a test that adds a volume removes
 * it before they go out of scope.
 */
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/Tests/LightProbeProxyVolumeTestSupport.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace
{
// Values below 1 give 1. A tie goes up: 3 lies midway between 2 and 4 and gives 4, 12 lies midway
// between 8 and 16 and gives 16, while 5 is nearer to 4.
TEST(LightProbeProxyVolume, ClosestPowerOfTwoTakesTheHigherOnATie)
{
    const std::vector<std::pair<int32_t, int32_t>> cases = {{-3, 1}, {0, 1}, {1, 1}, {2, 2},   {3, 4},
                                                            {5, 4},  {6, 8}, {7, 8}, {12, 16}, {32, 32}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ClosestPowerOfTwo(value), expected) << value;
}

// Custom mode clamps each axis to 1..32 and keeps 7 as it is, with no rounding to a power of two.
// Density mode multiplies the size by the density, rounds, takes the closest power of two and
// stays within the same range: 0.25 * 10 = 2.5 rounds to 3, which ties between 2 and 4 and gives
// 4; a size of 20 at density 1 gives 16.
TEST(LightProbeProxyVolume, ResolutionFromCustomSettingsOrDensityStaysWithinTheGrid)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t custom[3];
        float density;
        // Sizes may be infinite, NaN or far beyond int32_t, so the range has to be applied before
        // the conversion to an integer, which is undefined for such floats. NaN and negative
        // infinity end at 1, positive infinity and 1e30 at 32.
        Vector3f size;
        int32_t expected[3];
    };
    const Case cases[] = {
        {"custom (0, 1, 40)", 1, {0, 1, 40}, 1, Vector3f(1, 1, 1), {1, 1, 32}},
        {"custom kept", 1, {2, 7, 16}, 1, Vector3f(1, 1, 1), {2, 7, 16}},
        {"damaged custom", 1, {-5, -2147483647 - 1, 1000}, 1, Vector3f(1, 1, 1), {1, 1, 32}},
        {"density 0.35 on 10", 0, {}, 0.35f, Vector3f(10, 10, 10), {4, 4, 4}},
        {"density 0.25 on 10: 3 rounds up", 0, {}, 0.25f, Vector3f(10, 10, 10), {4, 4, 4}},
        {"axes apart", 0, {}, 1.0f, Vector3f(1, 6, 20), {1, 8, 16}},
        {"density clamped to 1", 0, {}, 5.0f, Vector3f(2, 2, 2), {2, 2, 2}},
        {"unbounded or damaged sizes", 0, {}, 1.0f, Vector3f(inf, -inf, nan), {32, 1, 1}},
        {"huge size", 0, {}, 1.0f, Vector3f(1e30f, 1e9f, 100), {32, 32, 32}},
    };
    for (const Case& c : cases)
    {
        LightProbeProxyVolumeSettings settings;
        settings.resolutionMode = c.mode;
        for (int axis = 0; axis < 3; ++axis)
            settings.customResolution[axis] = c.custom[axis];
        settings.probeDensity = c.density;
        int32_t resolution[3] = {};
        ComputeProxyVolumeResolution(settings, c.size, resolution);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(resolution[axis], c.expected[axis]) << c.name << ", axis " << axis;
    }
}

TEST(LightProbeProxyVolume, CornerProbesStretchTheBoxSoTheOuterProbesLieOnItsFaces)
{
    const AABB bounds(Vector3f(1, 2, 3), Vector3f(2, 2, 2));
    const int32_t resolution[3] = {4, 1, 2};
    const AABB corners = ComputeProxyVolumeSamplingBox(bounds, resolution, kProxyVolumeProbesOnCorners);
    EXPECT_EQ(corners.m_Center, bounds.m_Center);
    // Probes sit at cell centres, so to bring the outer ones to the faces the box grows by n / (n
    // - 1): 2 * 4 / 3 on x and 2 * 2 / 1 on z. A single cell would divide by zero and keeps its
    // extent.
    EXPECT_FLOAT_EQ(corners.m_Extent.x, 2.0f * 4 / 3);
    EXPECT_EQ(corners.m_Extent.y, 2.0f) << "one cell: no stretch";
    EXPECT_EQ(corners.m_Extent.z, 4.0f);
    // The first and last probes on x sit on the faces of the bounds.
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(corners, resolution, 0, 0, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(corners, resolution, 3, 0, 1).x, 3.0f);
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(corners, resolution, 3, 0, 1).z, 5.0f);
    EXPECT_EQ(ProxyVolumeCellPosition(corners, resolution, 0, 0, 0).y, 2.0f);

    const AABB centres = ComputeProxyVolumeSamplingBox(bounds, resolution, kProxyVolumeProbesOnCentres);
    EXPECT_EQ(centres.m_Extent, bounds.m_Extent);
    EXPECT_FLOAT_EQ(ProxyVolumeCellPosition(centres, resolution, 0, 0, 0).x, -0.5f);
}

TEST(LightProbeProxyVolume, TexelPackingFollowsTheTextureFormat)
{
    // The packed 4 is c[0] - c[6] = 10 - 6, the expression the texel test below spells out, and
    // not c[4], which happens to have the same value. That term goes last in the ARGB order and
    // first in the other.
    const float c[9] = {10, 1, 2, 3, 4, 5, 6, 7, 8};
    float texel[4];
    PackProxyVolumeTexel(c, true, texel);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{3, 1, 2, 4}));
    PackProxyVolumeTexel(c, false, texel);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{4, 3, 1, 2}));
}

TEST(LightProbeProxyVolume, SupportNeedsVolumesFloatTexturesAndShaderLevel40)
{
    struct Case
    {
        bool volumes, argb, rgba;
        int32_t level;
        bool supported;
    };
    const Case cases[] = {{true, true, false, 40, true},
                          {true, false, true, 50, true},
                          {false, true, true, 50, false},
                          {true, false, false, 50, false},
                          {true, true, true, 35, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.has3DTextures = c.volumes;
        caps.textureFormatSupported[kTexFormatARGBFloat] = c.argb;
        caps.textureFormatSupported[kTexFormatRGBAFloat] = c.rgba;
        caps.shaderLevel = c.level;
        EXPECT_EQ(IsProxyVolumeSupported(caps), c.supported) << c.volumes << c.argb << c.rgba << " level " << c.level;
    }
}
} // namespace

namespace
{
using ProxyVolumeManagerTest = ProxyVolumeFixture;

// The usage is a bit field inside the renderer's flags, so it is shifted into place here and or-ed
// in after the mask has cleared the old value.
constexpr uint32_t kUsesVolume = kLightProbeUsageProxyVolume << kLightProbeUsageShift;

::testing::AssertionResult SameBox(const AABB& a, const Vector3f& center, const Vector3f& extent)
{
    if (Near(a.m_Center, center) && Near(a.m_Extent, extent))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "centre " << Near(a.m_Center, center).message() << ", extents "
                                         << Near(a.m_Extent, extent).message();
}

// Two renderers that use the volume, one that blends probes and one too
// small to count, spread along x in world space.
struct VolumeRenderers
{
    // The two that count cover -0.5 to 4.5 on x, which gives centre 2 and extent 2.5 in the tests
    // below. Counting the blending one would push the upper end to 100.5, and the tiny one to
    // about 50, so either mistake shows up in the box.
    VolumeRenderers()
    {
        const struct
        {
            Vector3f position;
            float extent;
            uint32_t usage;
        } placed[] = {{{0, 0, 0}, 0.5f, kUsesVolume},
                      {{4, 0, 0}, 0.5f, kUsesVolume},
                      {{100, 0, 0}, 0.5f, kLightProbeUsageBlendProbes << kLightProbeUsageShift},
                      {{50, 0, 0}, 0.0001f, kUsesVolume}};
        for (const auto& p : placed)
        {
            renderers.emplace_back(9);
            TestRenderer& r = renderers.back();
            r.SetPosition(p.position, p.extent);
            r.GetRendererData().flags = (r.GetRendererData().flags & ~kLightProbeUsageMask) | p.usage;
        }
    }
    void AddTo(FakeVolumeHost& host)
    {
        for (TestRenderer& r : renderers)
            host.renderers.push_back(&r);
    }
    // A deque because emplace_back leaves references to earlier elements valid, while a growing
    // vector would move them and break the pointers given to the host.
    std::deque<TestRenderer> renderers;
};

// The volume stands at x = 10. The world box is kept in world space, centre 2; the local box in
// the volume's space, centre 2 - 10 = -8, with the world centre still 2. Without a renderer the
// box is 1 unit wide around the volume itself.
TEST_F(ProxyVolumeManagerTest, BoundsFollowTheBoxModeAndTheRenderersThatUseTheVolume)
{
    // An infinite size stands for a custom box that has not been set. On first use it takes the
    // renderers' local box, size (5, 1, 1) and origin (-8, 0, 0); a finite size is kept.
    const Vector3f kInf(INFINITY, INFINITY, INFINITY);
    struct Case
    {
        const char* name;
        int32_t boxMode;
        bool renderers;
        Vector3f customSize, customOrigin;
        // With a custom box the centre is zero, as its space is already moved by the origin; the
        // offset shows in worldCenter, 10 + 1 = 11 in the last case.
        Vector3f center, extent, worldCenter;
        Vector3f sizeAfter, originAfter;
    };
    const Case cases[] = {
        {"world", 1, true, kInf, {}, {2, 0, 0}, {2.5f, 0.5f, 0.5f}, {2, 0, 0}, kInf, {}},
        {"local", 0, true, kInf, {}, {-8, 0, 0}, {2.5f, 0.5f, 0.5f}, {2, 0, 0}, kInf, {}},
        {"local, no renderer", 0, false, kInf, {}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {10, 0, 0}, kInf, {}},
        {"world, no renderer", 1, false, kInf, {}, {10, 0, 0}, {0.5f, 0.5f, 0.5f}, {10, 0, 0}, kInf, {}},
        {"custom, first use", 2, true, kInf, {}, {0, 0, 0}, {2.5f, 0.5f, 0.5f}, {2, 0, 0}, {5, 1, 1}, {-8, 0, 0}},
        {"custom, set", 2, true, {2, 4, 6}, {1, 0, 0}, {0, 0, 0}, {1, 2, 3}, {11, 0, 0}, {2, 4, 6}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VolumeRenderers renderers;
        FakeVolumeHost host;
        host.localToWorld.SetTranslate(Vector3f(10, 0, 0));
        host.settings.boundingBoxMode = c.boxMode;
        host.settings.customBoxSize = c.customSize;
        host.settings.customBoxOrigin = c.customOrigin;
        if (c.renderers)
            renderers.AddTo(host);
        Manager().AddVolume(host);
        Frame();
        const LightProbeProxyVolumeState& volume = *Manager().FindVolume(host);
        EXPECT_TRUE(SameBox(volume.bounds, c.center, c.extent));
        EXPECT_TRUE(Near(volume.worldBounds.m_Center, c.worldCenter));
        EXPECT_EQ(host.settings.customBoxSize, c.sizeAfter);
        EXPECT_EQ(host.settings.customBoxOrigin, c.originAfter);
        // The host dies with this iteration, so it has to leave the manager first; the next case
        // then has just its own volume.
        Manager().RemoveVolume(host);
    }
}

TEST_F(ProxyVolumeManagerTest, CoefficientsAreRecomputedAsTheRefreshModeAsks)
{
    // Per frame: the first; after a renderer moved; unchanged; after the
    // probes changed; after an explicit request.
    struct Case
    {
        int32_t refreshMode;
        uint32_t probes;
        std::vector<int> computed;
    };
    // Mode 0 recomputes on the first frame and then after a change or a request, mode 1 on each
    // frame, mode 2 on request alone. Without probes nothing is computed, even in mode 1 with a
    // request.
    const Case cases[] = {{0, 4, {1, 1, 0, 1, 1}},
                          {1, 4, {1, 1, 1, 1, 1}},
                          {2, 4, {0, 0, 0, 0, 1}},
                          {1, 0, {0, 0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "refresh mode " << c.refreshMode << ", probes " << c.probes);
        field.probeCount = c.probes;
        VolumeRenderers renderers;
        FakeVolumeHost host;
        host.settings.refreshMode = c.refreshMode;
        host.settings.resolutionMode = 1; // a fixed size keeps the two textures
        renderers.AddTo(host);
        Manager().AddVolume(host);
        const LightProbeProxyVolumeState& volume = *Manager().FindVolume(host);
        std::vector<int> computed;
        std::vector<TextureID> sampled;
        for (int frame = 0; frame < 5; ++frame)
        {
            if (frame == 1)
                renderers.renderers[0].SetPosition(Vector3f(-1, 0, 0));
            if (frame == 3)
                GlobalCallbacks::Get().probeDataChanged.Invoke();
            if (frame == 4)
                Manager().RequestUpdate(host);
            // Each computation writes the texture not in use and switches to it, so a change of
            // current is the sign that one took place.
            const int32_t before = volume.current;
            Frame();
            computed.push_back(volume.current != before ? 1 : 0);
            ASSERT_EQ(Manager().GetRecords().size(), 1u);
            sampled.push_back(Manager().GetRecords()[0].texture);
        }
        EXPECT_EQ(computed, c.computed);
        if (c.refreshMode == 1 && c.probes != 0)
        {
            // Two textures in turn: the one the last frame drew with stays untouched.
            EXPECT_NE(sampled[0], sampled[1]);
            EXPECT_EQ(sampled[0], sampled[2]);
            EXPECT_EQ(sampled[1], sampled[3]);
        }
        if (c.probes == 0)
            EXPECT_EQ(sampled[4], TextureID());
        Manager().RemoveVolume(host);
    }
    field.probeCount = 4;
}

TEST_F(ProxyVolumeManagerTest, TexelsHoldEachCellsPackedCoefficientsAndTheRecordDescribesTheBox)
{
    struct Case
    {
        int32_t probeMode;
        bool argbFloat;
        int32_t resolution[3];
    };
    const Case cases[] = {{kProxyVolumeProbesOnCorners, true, {4, 2, 2}},
                          {kProxyVolumeProbesOnCentres, false, {2, 1, 4}},
                          {kProxyVolumeProbesOnCorners, false, {1, 4, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "probe mode " << c.probeMode << ", ARGB float " << c.argbFloat);
        GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat] = c.argbFloat;
        FakeVolumeHost host;
        host.localToWorld.SetTranslate(Vector3f(10, 20, 30));
        host.settings.boundingBoxMode = kProxyVolumeBoundsCustom;
        // Full size, so the half extents are (4, 2, 1). The box centre lands at (10, 20, 30) + (1,
        // 2, 3) = (11, 22, 33) in the world.
        host.settings.customBoxSize = Vector3f(8, 4, 2);
        host.settings.customBoxOrigin = Vector3f(1, 2, 3);
        host.settings.probePositionMode = c.probeMode;
        host.settings.resolutionMode = 1;
        host.settings.refreshMode = 1;
        std::copy(c.resolution, c.resolution + 3, host.settings.customResolution);
        Manager().AddVolume(host);
        Frame();

        const LightProbeProxyVolumeState& volume = *Manager().FindVolume(host);
        Texture3D* texture = CurrentTexture(volume);
        ASSERT_NE(texture, nullptr);
        const int32_t rx = c.resolution[0], ry = c.resolution[1], rz = c.resolution[2];
        EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
        // The object reports this format in all three cases, even in the two that switch its
        // support off; there the order of the packed values changes instead.
        EXPECT_EQ(texture->GetFormat(), kTexFormatARGBFloat);
        EXPECT_EQ(std::vector<int32_t>({texture->GetDataWidth(), texture->GetDataHeight(), texture->GetDepth()}),
                  std::vector<int32_t>({4 * rx, ry, rz}));
        EXPECT_EQ(texture->GetMipmapCount(), 1);
        EXPECT_EQ(texture->GetHideFlags(), 61);

        // Probe positions: on the box's faces and evenly between with corner
        // probes, else in the cell centres; box space is local space moved by the origin.
        const Vector3f size = host.settings.customBoxSize;
        // Recomputes the positions without the stretched box, as an independent check. With extent
        // 4 and 4 corner probes it gives -4, -1.33, 1.33 and 4; with 2 centre probes -2 and 2. One
        // corner probe sits in the middle, which also avoids dividing by n - 1 = 0.
        const auto along = [&](float extent, int32_t n, int32_t i)
        {
            if (c.probeMode == kProxyVolumeProbesOnCorners)
                return n == 1 ? 0.0f : -extent + float(i) * 2.0f * extent / float(n - 1);
            return -extent + (float(i) + 0.5f) * 2.0f * extent / float(n);
        };
        const float* texels = reinterpret_cast<const float*>(texture->GetPixelData());
        const uint8_t* bytes = texture->GetPixelData();
        for (int32_t z = 0; z < rz; ++z)
            for (int32_t y = 0; y < ry; ++y)
                for (int32_t x = 0; x < rx; ++x)
                {
                    const Vector3f local(along(size.x / 2, rx, x), along(size.y / 2, ry, y),
                                         along(size.z / 2, rz, z));
                    const Vector3f world = local + Vector3f(11, 22, 33);
                    // A row is 4 * rx texels: one block of rx for each of the three channels, then
                    // an unused block. In the 4 x 2 x 2 grid, cell (3, 1, 1) of channel 2 has row
                    // (1 * 2 + 1) * 16 = 48 and texel 48 + 2 * 4 + 3 = 59.
                    const size_t row = (size_t(z) * ry + y) * 4 * rx;
                    for (int ch = 0; ch < 3; ++ch)
                    {
                        const float* t = texels + 4 * (row + size_t(ch) * rx + x);
                        float e[9];
                        for (int i = 0; i < 9; ++i)
                            e[i] = field.Expected(world, ch, i);
                        const std::vector<float> expected = c.argbFloat
                                                                ? std::vector<float>{e[3], e[1], e[2], e[0] - e[6]}
                                                                : std::vector<float>{e[0] - e[6], e[3], e[1], e[2]};
                        for (int k = 0; k < 4; ++k)
                            ASSERT_NEAR(t[k], expected[size_t(k)], 1e-4f) << x << y << z << " channel " << ch;
                    }
                    for (size_t b = 16 * (row + 3 * size_t(rx)); b < 16 * (row + 4 * size_t(rx)); ++b)
                        ASSERT_EQ(bytes[b], 0xCD) << "the fourth quarter stays unwritten";
                }

        const ProxyVolumeData& record = Manager().GetRecords()[0];
        EXPECT_EQ(record.texture, texture->GetTextureID());
        EXPECT_EQ(record.flags, 1);
        EXPECT_TRUE(Near(record.boundsCenter, Vector3f(0, 0, 0)));
        const int32_t* r = c.resolution;
        // The record carries the stretched box, not the set one: half extent 4 with 4 corner
        // probes becomes 4 * 4 / 3 = 5.33.
        const auto stretched = [&](float e, int32_t n)
        { return c.probeMode == kProxyVolumeProbesOnCorners && n > 1 ? e * float(n) / float(n - 1) : e; };
        EXPECT_TRUE(Near(record.boundsExtents, Vector3f(stretched(4, r[0]), stretched(2, r[1]), stretched(1, r[2]))));
        EXPECT_TRUE(Near(record.worldToObject.MultiplyPoint3(Vector3f(11, 22, 33)), Vector3f(0, 0, 0)));
        Manager().RemoveVolume(host);
    }
}

TEST_F(ProxyVolumeManagerTest, NodesFindTheVolumeOnTheirObjectOrTheirOverride)
{
    GameObject* lit = MakeGameObject("lit", {MeshFilter::kClassID, MeshRenderer::kClassID});
    GameObject* holder = MakeGameObject("holder");
    GameObject* plain = MakeGameObject("plain", {MeshFilter::kClassID, MeshRenderer::kClassID});
    FakeVolumeHost first, second;
    first.gameObject = lit->GetInstanceID();
    second.gameObject = holder->GetInstanceID();
    Manager().AddVolume(first);
    Manager().AddVolume(second);
    auto& own = *static_cast<Renderer*>(lit->QueryComponentExactClassID(MeshRenderer::kClassID));
    auto& overridden = *static_cast<Renderer*>(plain->QueryComponentExactClassID(MeshRenderer::kClassID));
    TestRenderer intermediate(9);
    intermediate.GetRendererData().lightProbeVolumeOverride = holder->GetInstanceID();
    const RenderNodeProbeSource& probes = GetRenderNodeProbeSource();

    struct Case
    {
        uint32_t probes;
        InstanceID plainOverride;
        int16_t own, overridden, intermediate;
    };
    // The expected numbers are indices in the order of adding: 0 for first, 1 for second, -1 for
    // none. Clearing the override leaves plain with no volume, and with no probes even a node
    // whose volume exists gets -1.
    const Case cases[] = {{4, holder->GetInstanceID(), 0, 1, 1}, {4, 0, 0, -1, 1}, {0, holder->GetInstanceID(), -1, -1, -1}};
    for (const Case& c : cases)
    {
        field.probeCount = c.probes;
        overridden.GetRendererData().lightProbeVolumeOverride = c.plainOverride;
        Frame();
        EXPECT_EQ(probes.FindProxyVolumeIndex(own), c.own);
        EXPECT_EQ(probes.FindProxyVolumeIndex(overridden), c.overridden);
        EXPECT_EQ(probes.FindProxyVolumeIndex(intermediate), c.intermediate);
    }
    field.probeCount = 4;
    Manager().RemoveVolume(first);
    Manager().RemoveVolume(second);
}
TEST_F(ProxyVolumeManagerTest, HierarchyRenderersComeFromTheObjectThenItsChildrenDepthFirst)
{
    GameObject* root = MakeGameObject("root", {MeshFilter::kClassID, MeshRenderer::kClassID});
    GameObject* child = MakeGameObject("child");
    GameObject* grandchild = MakeGameObject("grandchild", {MeshFilter::kClassID, MeshRenderer::kClassID});
    GameObject* sibling = MakeGameObject("sibling", {MeshFilter::kClassID, MeshRenderer::kClassID});
    // The child has no renderer but leads to one, so the walk must go on through it. Breadth first
    // would list sibling before grandchild.
    TransformOf(child).SetParent(&TransformOf(root));
    TransformOf(grandchild).SetParent(&TransformOf(child));
    TransformOf(sibling).SetParent(&TransformOf(root));

    dynamic_array<BaseRenderer*> found(kMemTempAlloc);
    CollectHierarchyRenderers(*root, found);
    std::vector<std::string> names;
    for (BaseRenderer* renderer : found)
        names.push_back(static_cast<Renderer*>(renderer)->GetGameObjectPtr()->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"root", "grandchild", "sibling"}));
}
TEST_F(ProxyVolumeManagerTest, ANewResolutionReplacesBothTexturesAndEachJobSearchesFromTheFirstRenderersHint)
{
    VolumeRenderers renderers;
    // Both hints are set, so the 7 expected below shows that the search start comes from the first
    // renderer that uses the volume, not from the first in the list, which has 3 and loses its
    // usage bits next.
    renderers.renderers[1].GetRendererData().lightProbeHint = 7; // the first that uses the volume comes first
    renderers.renderers[0].GetRendererData().lightProbeHint = 3;
    renderers.renderers[0].GetRendererData().flags &= ~kLightProbeUsageMask;
    FakeVolumeHost host;
    renderers.AddTo(host);
    host.settings.resolutionMode = 1;
    host.settings.refreshMode = 1;
    std::fill(host.settings.customResolution, host.settings.customResolution + 3, 2);
    Manager().AddVolume(host);
    const LightProbeProxyVolumeState& volume = *Manager().FindVolume(host);
    // Each frame fills one texture of the pair in mode 1, so two frames bring both into existence
    // before their IDs are saved.
    Frame();
    Frame();
    const InstanceID before[2] = {volume.textures[0], volume.textures[1]};

    // 8 x 4 x 4 cells: two jobs of 64.
    host.settings.customResolution[0] = 8;
    host.settings.customResolution[1] = host.settings.customResolution[2] = 4;
    std::vector<int32_t> hints;
    field.hints = &hints;
    Frame();
    field.hints = nullptr;
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_EQ(Object::IDToPointer(before[t]), nullptr) << "the old texture is gone";
        const auto* texture = static_cast<Texture3D*>(Object::IDToPointer(volume.textures[t]));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::vector<int32_t>({texture->GetDataWidth(), texture->GetDataHeight(), texture->GetDepth()}),
                  std::vector<int32_t>({32, 4, 4}));
    }
    // One search per cell, 8 * 4 * 4 = 128. The 7 appears just at entries 0 and 64, the first cell
    // of each job; the other searches start from a different hint.
    ASSERT_EQ(hints.size(), 128u);
    EXPECT_EQ(std::count(hints.begin(), hints.end(), 7), 2);
    EXPECT_EQ(hints[0], 7);
    EXPECT_EQ(hints[64], 7);
    Manager().RemoveVolume(host);
}
} // namespace

namespace
{
// A game object at the position under the parent, with a mesh renderer of
// a box of the extent and the probe usage (none without usage).
class ProxyVolumeBoundsTest : public ProxyVolumeManagerTest
{
protected:
    // Positions are in world space: with the root at x = 1, a child placed at 4 lies at 3 in the
    // root's space. A negative usage gives a bare object without mesh or renderer.
    GameObject* MakeBoundsObject(const char* name, GameObject* parent, const Vector3f& position, float extent,
                                 int32_t usage)
    {
        GameObject* object =
            usage < 0 ? MakeGameObject(name) : MakeGameObject(name, {MeshFilter::kClassID, MeshRenderer::kClassID});
        if (parent != nullptr)
            TransformOf(object).SetParent(&TransformOf(parent));
        TransformOf(object).SetPosition(position);
        if (usage < 0)
            return object;
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        // The first two corners alone span the full box from -extent to extent; the third
        // completes the one triangle. With extent 0 the points coincide and the bounds have no
        // size.
        const Vector3f corners[] = {{-extent, -extent, -extent}, {extent, extent, extent}, {extent, -extent, extent}};
        mesh->SetVertices(corners, 3);
        const uint16_t indices[] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->CreateMesh();
        static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
        RendererData& data = renderer->GetRendererData();
        data.flags = (data.flags & ~kLightProbeUsageMask) | (static_cast<uint32_t>(usage) << kLightProbeUsageShift);
        return object;
    }
};
} // namespace

// Objects that must not count lie far out, so that a wrong inclusion shows in the box: blending at
// x = -11 in the volume's space, flat at y = 8, the inactive pair at z = -9 and -20. The expected
// box is the default one from the empty child, joined with 2.5 to 3.5 on x.
TEST_F(ProxyVolumeBoundsTest, LocalBoundsComeFromActiveVolumeRenderersWithTheDefaultBoxAtEveryLevel)
{
    GameObject* root = MakeBoundsObject("root", nullptr, Vector3f(1, 0, 0), 0, -1);
    MakeBoundsObject("empty first child", root, Vector3f(1, 0, 0), 0, -1);
    MakeBoundsObject("volume", root, Vector3f(4, 0, 0), 0.5f, kLightProbeUsageProxyVolume);
    MakeBoundsObject("blending", root, Vector3f(-10, 0, 0), 0.5f, kLightProbeUsageBlendProbes);
    MakeBoundsObject("flat", root, Vector3f(0, 8, 0), 0.0f, kLightProbeUsageProxyVolume);
    GameObject* off = MakeBoundsObject("inactive", root, Vector3f(0, 0, -9), 0.5f, kLightProbeUsageProxyVolume);
    MakeBoundsObject("under inactive", off, Vector3f(0, 0, -20), 0.5f, kLightProbeUsageProxyVolume);
    // Just the parent is switched off; its child must be left out because of it.
    off->SetActive(false);

    // In the volume's space (the root's, one unit along x): the empty child
    // gave [-0.5, 0.5] before the renderer at 3 was found.
    Matrix4x4f worldToVolume;
    worldToVolume.SetTranslate(Vector3f(-1, 0, 0));
    // Starts inverted, lower end at plus infinity, so the first box joined to it replaces it
    // whole.
    MinMaxAABB bounds(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    AccumulateLocalRendererBounds(worldToVolume, TransformOf(root), bounds);
    EXPECT_TRUE(Near(bounds.m_Min, Vector3f(-0.5f, -0.5f, -0.5f)))
        << Near(bounds.m_Min, Vector3f(-0.5f, -0.5f, -0.5f)).message();
    EXPECT_TRUE(Near(bounds.m_Max, Vector3f(3.5f, 0.5f, 0.5f)))
        << Near(bounds.m_Max, Vector3f(3.5f, 0.5f, 0.5f)).message();

    // The update takes the local box from the host's hierarchy.
    FakeVolumeHost host;
    // The inverse of worldToVolume above, so the manager's own walk has to give the same box: -0.5
    // to 3.5 on x is centre 1.5, half extent 2.
    host.localToWorld.SetTranslate(Vector3f(1, 0, 0));
    host.root = &TransformOf(root);
    Manager().AddVolume(host);
    Frame();
    EXPECT_TRUE(SameBox(Manager().FindVolume(host)->bounds, Vector3f(1.5f, 0, 0), Vector3f(2, 0.5f, 0.5f)));
    Manager().RemoveVolume(host);

    // An inactive root gives only the default box.
    root->SetActive(false);
    // Reset to the inverted box, since the earlier result already reaches past the 0.5 expected
    // here.
    bounds = MinMaxAABB(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    AccumulateLocalRendererBounds(worldToVolume, TransformOf(root), bounds);
    EXPECT_TRUE(Near(bounds.m_Max, Vector3f(0.5f, 0.5f, 0.5f)));
}
