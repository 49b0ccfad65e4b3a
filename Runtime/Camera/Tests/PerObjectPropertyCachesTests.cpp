/*
 * Checks what the per-object caches send to the device between draws, and how light probe data is
 * sampled and captured. A cache's Init puts defaults into the device's built-in block, and Update
 * then decides whether an object needs new values. Tests walk a cache over a row of objects, read
 * back a string of sends and then look at the built-in block. Fake scene and search objects feed
 * the probe tests by registering themselves globally, so two of one kind must not be alive
 * together.
 */
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/Tests/BatchRendererTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class PerObjectPropertyCachesTest : public BatchRendererTest
{
protected:
    void SetUp() override
    {
        BatchRendererTest::SetUp();
        channels = Channels(true);
    }

    // Runs one step per object: the cache update, then the object's pair.
    // Each object gives 'S' when a property set reached the device before
    // its draw, '-' otherwise.
    template <class Update> std::string Walk(BatchRenderer& batch, size_t count, Update update)
    {
        std::string sends;
        for (size_t i = 0; i < count; ++i)
        {
            // Calls are cleared first, so a send is credited to the object whose step caused it.
            // The closing Flush comes after the string is complete and adds nothing to it.
            device.calls.clear();
            update(i);
            batch.Add({0, static_cast<uint32_t>(i)});
            bool sent = false;
            for (const std::string& call : device.calls)
                sent |= call.rfind("SetShaderPropertiesCopied", 0) == 0;
            sends += sent ? 'S' : '-';
        }
        batch.Flush();
        return sends;
    }

    const Vector4f* Vectors() { return device.GetBuiltinValues().vectors; }

    ShaderChannelBindings channels;
};

// Objects without a lightmap share one set of defaults, which Init has already written, so a
// leading one sends nothing. Coming back from a lightmapped object sends the defaults once: unlit,
// lit, unlit, unlit gives -SS-. A static batch counts as unlightmapped even with real indices.
TEST_F(PerObjectPropertyCachesTest, LightmapScaleOffsetSendsDefaultsOncePerRun)
{
    AddNode(kKindA, true);
    struct Object
    {
        uint16_t lightmap;
        uint16_t dynamicLightmap;
        InstanceID staticBatch;
    };
    const Object unlit = {0xFFFF, 0xFFFF, 0};
    const Object lit = {0, 0xFFFF, 0};
    const struct
    {
        const char* what;
        std::vector<Object> objects;
        const char* sends;
    } cases[] = {
        {"two unlightmapped objects", {unlit, unlit}, "--"},
        {"a lightmapped one between them", {unlit, lit, unlit, unlit}, "-SS-"},
        {"lightmapped objects send every time", {lit, lit}, "SS"},
        {"0xFFFE is no static lightmap, nor a dynamic one", {{0xFFFE, 0xFFFE, 0}}, "-"},
        {"a dynamic lightmap alone", {{0xFFFF, 0xFFFD, 0}, unlit}, "SS"},
        {"the last real static index", {{0xFFFD, 0xFFFF, 0}}, "S"},
        {"a static batch uses the defaults", {lit, {0, 0, 12}}, "SS"},
    };
    for (const auto& c : cases)
    {
        BatchRenderer batch(queue, true);
        batch.SetAppliedPass(&channels, false);
        LightmapScaleOffsetCache cache;
        cache.Init(batch);
        ExpectVector4Float(Vectors()[kBuiltinVectorLightmapST], Vector4f(1, 1, 0, 0), c.what);
        RenderNode node{};
        const std::string sends = Walk(batch, c.objects.size(),
                                       [&](size_t i)
                                       {
                                           node.lightmapIndex = c.objects[i].lightmap;
                                           node.dynamicLightmapIndex = c.objects[i].dynamicLightmap;
                                           node.staticBatchID = c.objects[i].staticBatch;
                                           // The offsets change with i, so a second unlit object
                                           // that sends nothing shows that the choice rests on the
                                           // lightmap index and not on these values.
                                           node.lightmapST = Vector4f(0.5f, 0.5f, float(i), 0);
                                           node.dynamicLightmapST = Vector4f(0.25f, 0.25f, 0, float(i));
                                           cache.Update(node);
                                       });
        EXPECT_EQ(sends, c.sends) << c.what;
    }

    // The node's own values reach the built-in block.
    BatchRenderer batch(queue, true);
    LightmapScaleOffsetCache cache;
    cache.Init(batch);
    RenderNode node{};
    node.lightmapIndex = 2;
    node.dynamicLightmapIndex = 0xFFFF;
    node.lightmapST = Vector4f(2, 3, 4, 5);
    node.dynamicLightmapST = Vector4f(6, 7, 8, 9);
    cache.Update(node);
    // Both vectors are written together, so the dynamic one is the node's own although its index
    // says there is no dynamic lightmap.
    ExpectVector4Float(Vectors()[kBuiltinVectorLightmapST], node.lightmapST, "static");
    ExpectVector4Float(Vectors()[kBuiltinVectorDynamicLightmapST], node.dynamicLightmapST, "dynamic");
}

// The second component is the fade rounded down to sixteenths and capped at 15 / 16: 0.30 gives 4
// / 16 = 0.25, 0.32 gives 5 / 16 = 0.3125, and 1.0 stays at 0.9375. Since 0.31 falls in the same
// step as 0.30 it is not sent, and the block still holds 0.30 afterwards.
TEST_F(PerObjectPropertyCachesTest, LODFadeSendsOnlyAChangedStep)
{
    AddNode(kKindA, true);
    // Negative fades are written as positive but compared more finely: -0.502 is sent after -0.5
    // though both are in step 8. A change of sign is sent too, even when the vector comes out the
    // same. 0.01 lies in step 0 but is not treated as 0, so it is sent, and so is the return to 0.
    const struct
    {
        std::vector<float> fades;
        const char* sends;
        Vector4f last; // the built-in value after the walk
    } cases[] = {
        {{0.30f, 0.31f}, "S-", Vector4f(0.30f, 0.25f, 0, 0)},
        {{0.30f, 0.32f}, "SS", Vector4f(0.32f, 0.3125f, 0, 0)},
        {{0.99f}, "S", Vector4f(0.99f, 0.9375f, 0, 0)},
        {{1.0f}, "S", Vector4f(1.0f, 0.9375f, 0, 0)},
        {{-0.5f, -0.5000005f}, "S-", Vector4f(0.5f, 0.5f, 0, 0)},
        {{-0.5f, -0.502f}, "SS", Vector4f(0.502f, 0.5f, 0, 0)},
        {{-0.5f, 0.5f}, "SS", Vector4f(0.5f, 0.5f, 0, 0)},
        {{0.0f, -0.0f}, "--", Vector4f(0, 0, 0, 0)},
        {{0.01f, 0.0f}, "SS", Vector4f(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        const std::string what = std::to_string(c.fades[0]) + " then " + std::to_string(c.fades.back());
        BatchRenderer batch(queue, true);
        batch.SetAppliedPass(&channels, false);
        LODFadeCache cache;
        device.GetBuiltinValues().vectors[kBuiltinVectorLODFade] = Vector4f(9, 9, 9, 9);
        cache.Init(batch);
        ExpectVector4Float(Vectors()[kBuiltinVectorLODFade], Vector4f(0, 0, 0, 0), what + " init");
        EXPECT_EQ(Walk(batch, c.fades.size(), [&](size_t i) { cache.Update(c.fades[i]); }), c.sends) << what;
        ExpectVector4Float(Vectors()[kBuiltinVectorLODFade], c.last, what);
    }
}

TEST_F(PerObjectPropertyCachesTest, DirectLODFadeAndWorldSignWriteTheBlockAndKeywords)
{
    ShaderPassContext context(kMemTempAlloc);
    const struct
    {
        float fade;
        bool percentage;
        bool crossfade;
    } cases[] = {{-0.25f, true, false}, {0.75f, false, true}, {0.0f, false, false}};
    for (const auto& c : cases)
    {
        // Both keywords start enabled, so each case also shows the unwanted one being switched
        // off: a negative fade keeps percentage, a positive one crossfade, and 0 neither.
        context.m_Keywords.Enable(kKeywordLODFadePercentage);
        context.m_Keywords.Enable(kKeywordLODFadeCrossfade);
        SetLODFadeDirect(device, context, c.fade);
        EXPECT_EQ(context.m_Keywords.IsEnabled(kKeywordLODFadePercentage), c.percentage) << c.fade;
        EXPECT_EQ(context.m_Keywords.IsEnabled(kKeywordLODFadeCrossfade), c.crossfade) << c.fade;
        ExpectVector4Float(Vectors()[kBuiltinVectorLODFade], MakeLODFadeVector(c.fade), std::to_string(c.fade));
    }
    // w carries the sign, and the other three components must be left as they were.
    device.GetBuiltinValues().vectors[kBuiltinVectorWorldTransformParams] = Vector4f(2, 3, 4, 5);
    for (bool mirrored : {true, false})
    {
        SetWorldTransformSign(device, mirrored);
        ExpectVector4Float(Vectors()[kBuiltinVectorWorldTransformParams], Vector4f(2, 3, 4, mirrored ? -1.0f : 1.0f),
                     mirrored ? "mirrored" : "not mirrored");
    }
    EXPECT_TRUE(device.calls.empty());
}

// Installs itself as the scene source for its lifetime. The fields are read on each call, so a
// test can change them between calls.
class FakeLightingScene : public LightingSceneSource
{
public:
    FakeLightingScene() { SetLightingSceneSource(this); }
    ~FakeLightingScene() override { SetLightingSceneSource(nullptr); }

    void GetAmbientProbe(SphericalHarmonicsL2& out) const override { out = ambient; }
    float GetSecondProbeFactor() const override { return factor; }
    bool HasLightProbes() const override { return hasProbes; }
    bool GetLightProbeData(LightProbeDataView& out) const override
    {
        // out is filled even when the result is false, so code that ignores the result would pick
        // up data it must not use.
        out = data;
        return valid;
    }
    bool SecondLightProbeConditionHolds() const override { return secondCondition; }
    void GetEmptyReflectionProbeBlock(ReflectionProbeBlock& out) const override { out = emptyBlock; }

    SphericalHarmonicsL2 ambient = {};
    float factor = 0.0f;
    bool hasProbes = false;
    bool valid = false;
    bool secondCondition = false;
    LightProbeDataView data;
    ReflectionProbeBlock emptyBlock = {};
};

// The walk starts with the block Init has already written, so the first object sends nothing.
// negativeZero equals block by value, but -0.0f has other bytes and is sent again. A byte
// comparison may send too often but can't miss a changed value.
TEST_F(PerObjectPropertyCachesTest, ReflectionProbeBlocksAreComparedByteForByte)
{
    AddNode(kKindA, true);
    FakeLightingScene scene;
    scene.emptyBlock.probes[0].texture = 5;
    scene.emptyBlock.probes[0].hdrDecode = Vector4f(1, 2, 3, 4);
    BatchRenderer batch(queue, true);
    batch.SetAppliedPass(&channels, false);
    ReflectionProbeCache cache;
    cache.Init(batch);
    EXPECT_TRUE(device.calls.empty()) << "Init writes the built-in values only";
    EXPECT_EQ(device.GetBuiltinValues().textures[kBuiltinTextureSpecCube0].textureID, 5u);
    ExpectVector4Float(Vectors()[kBuiltinVectorSpecCube0HDR], Vector4f(1, 2, 3, 4), "empty block HDR");

    ReflectionProbeBlock block = scene.emptyBlock;
    // The box corners come from the centre and extents given first: 1 + 0.5, 2 + 1 and 3 + 2 make
    // the maximum (1.5, 3, 5), and subtracting makes the minimum (0.5, 1, 1).
    block.probes[0] = {Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2), 11, Vector4f(2, 0, 0, 1), Vector4f(1, 2, 3, 1)};
    block.probes[1] = {Vector3f(-1, 0, 0), Vector3f(1, 1, 1), 12, Vector4f(4, 0, 0, 1), Vector4f(-1, 0, 0, 0)};
    block.blend = 0.25f;
    ReflectionProbeBlock negativeZero = block;
    negativeZero.probes[1].position.w = -0.0f; // equal in value, not in bytes
    std::vector<ReflectionProbeBlock> blocks = {scene.emptyBlock, block, block, negativeZero, negativeZero};
    EXPECT_EQ(Walk(batch, blocks.size(), [&](size_t i) { cache.Update(blocks[i]); }), "-S-S-");

    // Each probe takes four vectors in a row: HDR, box maximum, box minimum and position. The
    // blend travels in w of the first probe's minimum.
    const int32_t probe1 = kBuiltinVectorSpecCube0HDR + 4;
    ExpectVector4Float(Vectors()[kBuiltinVectorSpecCube0HDR], Vector4f(2, 0, 0, 1), "HDR 0");
    ExpectVector4Float(Vectors()[kBuiltinVectorSpecCube0HDR + 1], Vector4f(1.5f, 3, 5, 1), "BoxMax 0");
    ExpectVector4Float(Vectors()[kBuiltinVectorSpecCube0HDR + 2], Vector4f(0.5f, 1, 1, 0.25f), "BoxMin 0 carries the blend");
    ExpectVector4Float(Vectors()[kBuiltinVectorSpecCube0HDR + 3], Vector4f(1, 2, 3, 1), "ProbePosition 0");
    ExpectVector4Float(Vectors()[probe1 + 1], Vector4f(0, 1, 1, 1), "BoxMax 1");
    ExpectVector4Float(Vectors()[probe1 + 2], Vector4f(-2, -1, -1, 1), "BoxMin 1");
    for (int32_t slot : {kBuiltinTextureSpecCube0, kBuiltinTextureSpecCube1})
    {
        EXPECT_EQ(device.GetBuiltinValues().textures[slot].textureID, slot == kBuiltinTextureSpecCube0 ? 11u : 12u);
        EXPECT_EQ(device.GetBuiltinValues().textures[slot].dimension, kTexDimCUBE);
    }
}

// A repeated index sends nothing, and -1 at the start matches the state Init leaves. Volume 1 has
// its centre at (1, 0, 0) and extents (1, 2, 4), so its minimum is (0, -2, -4) and the inverse of
// its full size is (1/2, 1/4, 1/8).
TEST_F(PerObjectPropertyCachesTest, ProxyVolumeIsSentWhenTheIndexChanges)
{
    AddNode(kKindA, true);
    dynamic_array<ProxyVolumeData> volumes(kMemTempAlloc);
    for (int i = 0; i < 4; ++i)
    {
        ProxyVolumeData volume = {};
        volume.texture = static_cast<TextureID>(30 + i);
        volume.parameter = 0.5f + static_cast<float>(i);
        volume.boundsCenter = Vector3f(static_cast<float>(i), 0, 0);
        volume.boundsExtents = Vector3f(1, 2, 4);
        volume.worldToObject.SetIdentity();
        volume.worldToObject.m_Data[12] = static_cast<float>(-i);
        volume.flags = static_cast<uint8_t>(i & 1);
        volumes.push_back(volume);
    }
    BatchRenderer batch(queue, true);
    batch.SetAppliedPass(&channels, false);
    ProxyVolumeCache cache;
    cache.Init(batch);
    ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeSizeInv], Vector4f(1, 1, 1, 0), "empty volume");
    ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeParams], Vector4f(0, 0, 0, 0), "empty volume");
    EXPECT_EQ(device.GetBuiltinValues().matrices[kBuiltinMatrixProbeVolumeWorldToObject].m_Data[0], 1.0f);

    const std::vector<int32_t> indices = {-1, 3, 3, 1};
    EXPECT_EQ(Walk(batch, indices.size(), [&](size_t i) { cache.Update(volumes, indices[i]); }), "-S-S");
    ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeMin], Vector4f(0, -2, -4, 0), "volume 1");
    ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeSizeInv], Vector4f(0.5f, 0.25f, 0.125f, 0), "volume 1");
    ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeParams], Vector4f(1, 1, 1.5f, 0), "volume 1");

    // -1 after 3: disabled, with volume 3's data in the other fields; an
    // index the list lacks keeps the data too.
    for (int32_t index : {-1, 9})
    {
        // Index 3 goes first each time, so the second index starts from the same known state. -1
        // resets the inverse size to 1 and the first parameter to 0, while 9, past the four
        // volumes, changes neither.
        cache.Update(volumes, 3);
        cache.Update(volumes, index);
        const std::string what = "after 3: " + std::to_string(index);
        ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeMin], Vector4f(2, -2, -4, 0), what);
        ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeSizeInv],
                     index == -1 ? Vector4f(1, 1, 1, 0) : Vector4f(0.5f, 0.25f, 0.125f, 0), what);
        ExpectVector4Float(Vectors()[kBuiltinVectorProbeVolumeParams], Vector4f(index == -1 ? 0.0f : 1.0f, 1, 3.5f, 0), what);
        EXPECT_EQ(device.GetBuiltinValues().matrices[kBuiltinMatrixProbeVolumeWorldToObject].m_Data[12], -3.0f) << what;
        EXPECT_EQ(device.GetBuiltinValues().textures[kBuiltinTextureProbeVolumeSH].textureID, 33u) << what;
        EXPECT_EQ(device.GetBuiltinValues().textures[kBuiltinTextureProbeVolumeSH].dimension, kTexDim3D) << what;
    }
    batch.Flush();
}

// Answers with hint + 1 and equal weights, so a test can tell from the index that the hint came
// through and the search was used.
class FakeTetrahedronSearch : public RenderNodeProbeSource
{
public:
    FakeTetrahedronSearch() { SetRenderNodeProbeSource(this); }
    ~FakeTetrahedronSearch() override { SetRenderNodeProbeSource(nullptr); }
    int32_t FindProbeTetrahedron(const Vector3f&, int32_t hint, float weights[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            weights[i] = 0.25f;
        return hint + 1;
    }
};

SphericalHarmonicsL2 Filled(float value)
{
    SphericalHarmonicsL2 sh;
    for (float& f : sh.sh)
        f = value;
    return sh;
}

TEST(LightProbeSamplingTest, SamplesOnlyProbesTheDataHolds)
{
    // Probes 0 and 1 also have second coefficients, added at the factor of 0.5: 1 + 50 = 51 and 2
    // + 100 = 102. Probes 2 to 4 keep 4, 8 and 16.
    const SphericalHarmonicsL2 coefficients[5] = {Filled(1), Filled(2), Filled(4), Filled(8), Filled(16)};
    const SphericalHarmonicsL2 second[2] = {Filled(100), Filled(200)};
    // Probe 4 has no occlusion entry; 9 is past every array.
    const LightProbeOcclusion occlusion[4] = {{7, 0.5f}, {7, 0.25f}, {8, 0.1f}, {7, 0.0f}};
    const Tetrahedron tetrahedra[3] = {{{0, 1, 2, 3}, {}, {}}, {{1, 2, 3, -1}, {}, {}}, {{4, 9, 0, 1}, {}, {}}};
    // The snapshot points at the local arrays, so they must outlive it. Each array has its own
    // count, because occlusion and second coefficients may cover fewer probes than the first set.
    LightmapSnapshot snapshot = {};
    snapshot.secondProbeFactor = 0.5f;
    snapshot.probes = {tetrahedra, 3, coefficients, 5, occlusion, 4, second, 2};

    // A probe with no occlusion entry for light 7 counts as unoccluded, 1, while a probe past the
    // data adds 0 to the SH. In the outer cell the fourth index is -1, so its weight of 9 is
    // ignored: 51 + 1 + 2 = 54. In the third row probe 9 adds nothing and the weights are not
    // rescaled: 4 + 12.75 + 25.5 = 42.25.
    const struct
    {
        const char* what;
        LightProbeSampling sampling;
        float sh;        // every coefficient of the interpolated SH
        float occlusion; // of light 7
    } cases[] = {
        {"inner cell",
         {{0.1f, 0.2f, 0.3f, 0.4f}, 0},
         0.1f * 51 + 0.2f * 102 + 0.3f * 4 + 0.4f * 8,
         0.1f * 0.5f + 0.2f * 0.25f + 0.3f * 1 + 0.4f * 0},
        {"outer cell: three probes",
         {{0.5f, 0.25f, 0.25f, 9.0f}, 1},
         0.5f * 102 + 0.25f * 4 + 0.25f * 8,
         0.5f * 0.25f + 0.25f * 1 + 0.25f * 0},
        {"probes the data lacks",
         {{0.25f, 0.25f, 0.25f, 0.25f}, 2},
         0.25f * 16 + 0.25f * 51 + 0.25f * 102,
         0.25f + 0.25f + 0.25f * 0.5f + 0.25f * 0.25f},
        {"no tetrahedron", {{1, 0, 0, 0}, -1}, 0, 1},
        {"a tetrahedron the data lacks", {{1, 0, 0, 0}, 3}, 0, 1},
    };
    for (const auto& c : cases)
    {
        SphericalHarmonicsL2 sh;
        InterpolateProbeSH(snapshot, c.sampling, sh);
        for (float f : sh.sh)
            ASSERT_FLOAT_EQ(f, c.sh) << c.what;
        EXPECT_FLOAT_EQ(InterpolateProbeOcclusion(snapshot, c.sampling, 7), c.occlusion) << c.what;
    }

    // Probe 2 holds an entry for light 8, so light 7 reads 1 there and light 8 reads 0.1. Probes 5
    // and -1 are out of range and must read as black and unoccluded.
    const struct
    {
        int32_t probe;
        float sh;
        float occlusion7;
        float occlusion8;
    } probes[] = {{0, 51, 0.5f, 1}, {2, 4, 1, 0.1f}, {4, 16, 1, 1}, {5, 0, 1, 1}, {-1, 0, 1, 1}};
    for (const auto& p : probes)
    {
        SphericalHarmonicsL2 sh;
        GetProbeSH(snapshot, p.probe, sh);
        EXPECT_FLOAT_EQ(sh.sh[26], p.sh) << p.probe;
        EXPECT_FLOAT_EQ(GetProbeOcclusion(snapshot, p.probe, 7), p.occlusion7) << p.probe;
        EXPECT_FLOAT_EQ(GetProbeOcclusion(snapshot, p.probe, 8), p.occlusion8) << p.probe;
    }

    LightmapSnapshot noOcclusion = snapshot;
    noOcclusion.probes.occlusion = nullptr;
    noOcclusion.probes.occlusionCount = 0;
    EXPECT_EQ(InterpolateProbeOcclusion(noOcclusion, cases[0].sampling, 7), 1.0f);

    FakeTetrahedronSearch search;
    EXPECT_EQ(FindProbeTetrahedron(snapshot, Vector3f(0, 0, 0), 1).index, 2);
    // The fake search would answer 2, so -1 shows that an empty tetrahedron list overrides it.
    LightmapSnapshot noTetrahedra = snapshot;
    noTetrahedra.probes.tetrahedronCount = 0;
    EXPECT_EQ(FindProbeTetrahedron(noTetrahedra, Vector3f(0, 0, 0), 1).index, -1);
    const LightProbeSampling single = SetSingleProbeSampling(4);
    EXPECT_EQ(single.index, 4);
    EXPECT_EQ(single.weights[0] + single.weights[1] + single.weights[2] + single.weights[3], 0.0f);
}

// Flag bit 0 follows hasProbes and bit 1 the second condition, which counts only when there are
// probes. Validity does not show in the flags: the second row has flags 3 but no data, so a reader
// must check the pointer or the count. The ambient probe and second factor are taken in each case.
TEST(LightmapSnapshotTest, TakesProbeDataOnlyWhenValid)
{
    const SphericalHarmonicsL2 coefficients[1] = {Filled(3)};
    FakeLightingScene scene;
    scene.ambient = Filled(0.5f);
    scene.factor = 0.75f;
    scene.data.coefficients = coefficients;
    scene.data.probeCount = 1;
    const struct
    {
        bool hasProbes, valid, secondCondition;
        uint8_t flags;
        bool data;
    } cases[] = {
        {false, true, true, 0, false},
        {true, false, true, 3, false},
        {true, true, false, 1, true},
        {true, true, true, 3, true},
    };
    for (const auto& c : cases)
    {
        scene.hasProbes = c.hasProbes;
        scene.valid = c.valid;
        scene.secondCondition = c.secondCondition;
        LightmapSnapshot snapshot;
        // The snapshot starts with junk, including a non-null pointer, so a row without data shows
        // that old values are cleared.
        snapshot.flags = 0xFF;
        snapshot.probes.coefficients = &snapshot.ambientProbe;
        snapshot.probes.probeCount = 99;
        TakeLightmapSnapshot(snapshot);
        const std::string what =
            std::to_string(c.hasProbes) + std::to_string(c.valid) + std::to_string(c.secondCondition);
        EXPECT_EQ(snapshot.flags, c.flags) << what;
        EXPECT_EQ(snapshot.probes.coefficients, c.data ? coefficients : nullptr) << what;
        EXPECT_EQ(snapshot.probes.probeCount, c.data ? 1u : 0u) << what;
        EXPECT_EQ(snapshot.ambientProbe.sh[13], 0.5f) << what;
        EXPECT_EQ(snapshot.secondProbeFactor, 0.75f) << what;
    }
}
} // namespace
