/*
 * Tests the reflection probe manager and the free functions that blend probes. Probe components
 * register with a manager, which rebuilds flat arrays of cube and card data from them; blending
 * then reads only those arrays, so its tests build the arrays by hand and need no manager. Update
 * requests become queued steps that Update works through, rendering into pooled sets and
 * delivering a texture at the end. The fixture owns the probes and the manager, and the probes
 * must go first because their destructor calls back into it.
 */
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The last three values are half sizes: Box(0, 0, 0, 1, 1, 1) spans -1 to 1 on each axis and has
// volume 8.
AABB Box(float cx, float cy, float cz, float ex, float ey, float ez)
{
    return AABB(Vector3f(cx, cy, cz), Vector3f(ex, ey, ez));
}

// A probe component as a test scene holds one: enabling appends it to the
// manager, disabling removes it and its queued requests.
struct TestReflectionProbe : ReflectionProbe
{
    // The position goes into the translation column of an otherwise identity matrix, so probes are
    // neither rotated nor scaled unless a test sets worldScale.
    TestReflectionProbe(ReflectionProbes& manager, int32_t type, const Vector3f& position) : owner(manager)
    {
        m_Type = type;
        localToWorldNoScale.SetIdentity();
        localToWorldNoScale.Get(0, 3) = position.x;
        localToWorldNoScale.Get(1, 3) = position.y;
        localToWorldNoScale.Get(2, 3) = position.z;
        // The resolution warning in RenderSetsAreSharedByKey quotes this name.
        name = "Probe";
        // All test probes share this id, so tests tell them apart by address.
        instanceID = 9001;
    }
    // Runs for probes that were never enabled or are already disabled too, so RemoveProbe has to
    // accept a probe the manager does not hold.
    ~TestReflectionProbe() { OnDisable(); }
    void OnEnable() { owner.AddProbe(*this); }
    void OnDisable() { owner.RemoveProbe(*this); }
    ReflectionProbes& owner;
};

class ReflectionProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callbacks must be in place before RegisterAllClasses, and the classes before any
        // Produce call in a test.
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {Texture2D::kClassID, &Texture2D::RegisterClass},
                 {Cubemap::kClassID, &Cubemap::RegisterClass},
                 {RenderTexture::kClassID, &RenderTexture::RegisterClass},
                 {QualitySettings::kClassID, &QualitySettings::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        manager = std::make_unique<ReflectionProbes>();
    }
    void TearDown() override
    {
        // The context lets go of the quality settings before they are destroyed, so it never
        // points at a dead object.
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        if (quality != nullptr)
            DestroySingleObject(quality);
        // Probes unregister through their reference to the manager, so they are destroyed while it
        // still exists. A test that has already emptied both leaves nothing to do here.
        probes.clear();
        manager.reset();
        BuiltinTextures::DestroyAll();
        Object::CleanupAllClasses();
    }
    // The returned reference stays valid when later calls grow the vector, because the vector
    // holds pointers and the probes themselves do not move. With enable false the manager never
    // hears of the probe.
    TestReflectionProbe& AddProbe(int32_t type, const Vector3f& position, bool enable = true)
    {
        probes.push_back(std::make_unique<TestReflectionProbe>(*manager, type, position));
        if (enable)
            probes.back()->OnEnable();
        return *probes.back();
    }

    // The current quality level renders realtime probes.
    void AllowRealtimeProbes()
    {
        quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
        quality->ResetToDefaults(); // "Fantastic"
        // A failed ASSERT leaves only this helper, not the calling test; the quality settings
        // would then stay out of the context.
        ASSERT_TRUE(quality->GetCurrent().realtimeReflectionProbes);
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    RuntimeForTest m_Runtime;
    QualitySettings* quality = nullptr;
    std::unique_ptr<ReflectionProbes> manager;
    std::vector<std::unique_ptr<TestReflectionProbe>> probes;
};

// --- Probe data ---------------------------------------------------------------

TEST_F(ReflectionProbesTest, ARebuildFillsOneEntryPairPerCubeAndCardProbe)
{
    BuiltinTextures::Initialize();
    TestReflectionProbe& cube = AddProbe(kReflectionProbeTypeCube, Vector3f(1, 2, 3));
    // The extents are half the size without its sign: (-6, 2, 0) gives (3, 1, 0). The centre is
    // position plus offset: (1, 2, 3) + (1, 0, 0) = (2, 2, 3).
    cube.m_BoxSize = Vector3f(-6, 2, 0);
    cube.m_BoxOffset = Vector3f(1, 0, 0);
    cube.m_BoxProjection = true;
    cube.m_Importance = 7;
    TestReflectionProbe& card = AddProbe(kReflectionProbeTypeCard, Vector3f(0, 0, 5));
    card.worldScale = Vector3f(0.0f, 4.0f, 1.0f);
    // Type 2 is neither cube nor card, so it adds to none of the arrays.
    TestReflectionProbe& other = AddProbe(2, Vector3f(0, 0, 0));
    manager->RebuildProbeData();

    const ReflectionProbesData& data = manager->GetData();
    ASSERT_EQ(data.cubeBounds.size(), 1u);
    ASSERT_EQ(data.cubeRecords.size(), 1u);
    ASSERT_EQ(data.cardFrames.size(), 1u);
    ASSERT_EQ(data.cardRecords.size(), 1u);
    // Indices count separately for cubes and cards, so both are 0. The third probe has no entry
    // and also reads 0, so an index means something only together with the probe's type.
    EXPECT_EQ(cube.m_DataIndex, 0);
    EXPECT_EQ(card.m_DataIndex, 0);
    EXPECT_EQ(other.m_DataIndex, 0);

    EXPECT_EQ(data.cubeBounds[0].m_Center, Vector3f(2, 2, 3));
    EXPECT_EQ(data.cubeBounds[0].m_Extent, Vector3f(3, 1, 0));
    EXPECT_EQ(cube.GetBoxExtents(), Vector3f(3, 1, 0));
    // Baked mode without a texture: the black cube.
    EXPECT_EQ(data.cubeRecords[0].texture, GetBlackCubeTextureID());
    EXPECT_EQ(data.cubeRecords[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(data.cubeRecords[0].boxProjection, 1.0f);
    EXPECT_EQ(data.cubeRecords[0].importance, 7);

    EXPECT_EQ(data.cardFrames[0].position, Vector3f(0, 0, 5));
    EXPECT_EQ(data.cardFrames[0].forward, Vector3f(0, 0, 1));
    // A zero x scale divides by 0.01, not 0.
    EXPECT_EQ(data.cardRecords[0].right, Vector3f(100, 0, 0));
    // The card axes are divided by the scale: 1 / 4 = 0.25 for y.
    EXPECT_EQ(data.cardRecords[0].up, Vector3f(0, 0.25f, 0));
    EXPECT_EQ(data.cardRecords[0].texture, GetBlackTextureID());
}

TEST_F(ReflectionProbesTest, TheDefaultBlendInfoFallsBackToTheBlackCube)
{
    BuiltinTextures::Initialize();
    // Id 0 names no texture and 4242 belongs to no object made here; both must end in the same
    // fallback.
    for (InstanceID texture : {InstanceID(0), InstanceID(4242)})
    {
        manager->SetDefaultReflection(texture, 0.5f);
        const ReflectionProbeBlendInfo& info = manager->GetData().defaultBlendInfo;
        EXPECT_EQ(info.blend, 0.0f);
        for (const ReflectionProbeEntry& entry : info.probes)
        {
            EXPECT_EQ(entry.boxCenter, Vector3f(0, 0, 0));
            // Infinite extents leave the default entry without a boundary, unlike a probe's own
            // box.
            EXPECT_TRUE(std::isinf(entry.boxExtents.x) && std::isinf(entry.boxExtents.y) &&
                        std::isinf(entry.boxExtents.z));
            EXPECT_EQ(entry.texture, GetBlackCubeTextureID());
            EXPECT_EQ(entry.hdrDecode, GetTextureDecodeValues(0, false));
            // The w component is the box projection flag, as BoxProjectedEntriesGrowAfterTheWeight
            // shows, so 0 means the default is not box projected.
            EXPECT_EQ(entry.position, Vector4f(0, 0, 0, 0));
        }
        EXPECT_EQ(manager->GetDefaultTextureID(),
                  static_cast<const Texture*>(GetBlackCubeTexture())->GetInstanceID());
    }
    // With no enabled probes the four arrays stay empty.
    EXPECT_TRUE(manager->GetData().cubeBounds.empty() && manager->GetData().cardRecords.empty());
}

TEST_F(ReflectionProbesTest, TheProbeTextureFollowsTheMode)
{
    BuiltinTextures::Initialize();
    auto* baked = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    auto* custom = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    baked->ResetToDefaults();
    custom->ResetToDefaults();
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_BakedTexture = PPtr<Texture>(baked);
    probe.m_CustomBakedTexture = PPtr<Texture>(custom);
    const InstanceID black = static_cast<const Texture*>(GetBlackCubeTexture())->GetInstanceID();

    // Mode 0 picks the baked texture and mode 2 the custom one. Mode 1 wants the realtime texture,
    // which does not exist before an update delivers it, so the black cube stands in.
    struct Case
    {
        int32_t mode;
        InstanceID expected;
    } cases[] = {{0, baked->GetInstanceID()}, {2, custom->GetInstanceID()}, {1, black}};
    for (const Case& c : cases)
    {
        probe.m_Mode = c.mode;
        EXPECT_EQ(manager->GetProbeTextureID(probe), c.expected) << c.mode;
    }
    LogCapture log;
    probe.m_Mode = -1;
    // An unknown mode logs and returns id 0 instead of falling back to the black cube.
    EXPECT_EQ(manager->GetProbeTextureID(probe), 0);
    EXPECT_TRUE(log.Contains("Unknown probe mode: -1"));

    // Only the texture id and decode values change.
    probe.m_Mode = 0;
    manager->RebuildProbeData();
    const AABB before = manager->GetData().cubeBounds[0];
    EXPECT_EQ(manager->GetData().cubeRecords[0].texture, baked->GetTextureID());
    // A null texture overwrites the baked id in the existing record with the black cube, without
    // another rebuild; bounds and importance must survive.
    manager->SetProbeTextureData(probe, nullptr);
    EXPECT_EQ(manager->GetData().cubeRecords[0].texture, GetBlackCubeTextureID());
    EXPECT_EQ(manager->GetData().cubeBounds[0].m_Center, before.m_Center);
    EXPECT_EQ(manager->GetData().cubeRecords[0].importance, probe.m_Importance);
    DestroySingleObject(baked);
    DestroySingleObject(custom);
}

TEST_F(ReflectionProbesTest, CreationFollowsActiveSceneChangesUntilDestroyed)
{
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Resolution = 32;
    ReflectionProbeRenderSet* set = manager->AcquireRenderSet(probe);
    ASSERT_NE(set, nullptr);
    RenderTexture* kept = set->textures[0];
    ASSERT_NE(kept, nullptr);
    // The id is saved so that the checks below can look the object up instead of trusting the
    // pointer.
    const InstanceID keptID = kept->GetInstanceID();
    // Destruction frees the records and leaves their textures.
    probes.clear();
    // The probes had to go first, as their destructor uses the manager. Resetting it here also
    // makes the reset in TearDown a no-op.
    manager.reset();
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    // A handler still registered at this point would run on the destroyed manager.
    GlobalCallbacks::Get().activeSceneChanged.Invoke(0, 1); // nothing registered any more
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    // With the manager gone the test is the one left to destroy the texture.
    DestroySingleObject(kept);
}

// --- Blending -----------------------------------------------------------------

TEST(ReflectionProbeBlending, IntersectionVolumes)
{
    // A negative result means the boxes are apart, while touching boxes give a tiny positive
    // volume and so still count as overlapping. In the third case x overlaps from 0 to 1 and y and
    // z from -1 to 1: 1 * 2 * 2 = 4.
    struct Case
    {
        AABB a, b;
        float expected;
    } cases[] = {
        {Box(0, 0, 0, 1, 1, 1), Box(5, 0, 0, 1, 1, 1), -1.0f},
        {Box(0, 0, 0, 1, 1, 1), Box(2, 0, 0, 1, 1, 1), 0.00001f}, // touching along a face
        {Box(0, 0, 0, 1, 1, 1), Box(1, 0, 0, 1, 1, 1), 4.0f},
        {Box(0, 0, 0, 0, 0, 0), Box(1, 0, 0, 1, 1, 1), 0.00001f}, // a point on the box
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeIntersectionVolume(c.a, c.b), c.expected);
}

TEST(ReflectionProbeBlending, BlendWeights)
{
    // Weights are overlap volumes, and dividing by the lookup's volume gives the covered share.
    const AABB lookup = Box(0, 0, 0, 1, 1, 1); // volume 8
    const AABB small = Box(0, 0, 0, 1, 1, 1), large = Box(0, 0, 0, 5, 5, 5);
    const AABB left = Box(-3, 0, 0, 3, 3, 3), right = Box(3, 0, 0, 3, 3, 3);
    // The result is the first probe's share. If the first is more important or lies inside the
    // second, it is w0 / 8; if the second is, it is 1 - w1 / 8. Otherwise the two weights are
    // compared with each other, w0 / (w0 + w1): 6 / (6 + 2) = 0.75. Index -1 means no second
    // probe: usage 2 then fades to the default by w0 / 8, with 16 / 8 clamped to 1, and usage 1
    // gives the probe everything. The weights are plain inputs here, not computed from the boxes.
    struct Case
    {
        int32_t i0;
        AABB b0;
        int32_t i1;
        AABB b1;
        int32_t usage;
        float w0, w1, expected;
    } cases[] = {
        {2, left, 1, right, 1, 2, 6, 2.0f / 8},             // first more important
        {1, left, 2, right, 1, 2, 6, 1.0f - 6.0f / 8},      // second more important
        {1, small, 1, large, 1, 2, 6, 2.0f / 8},            // bounds 0 inside bounds 1
        {1, large, 1, small, 1, 2, 6, 1.0f - 6.0f / 8},     // the reverse
        {1, left, 1, right, 1, 2, 6, 0.25f},                // neither
        {1, left, 1, right, 1, 6, 2, 0.75f},
        {1, left, -1, AABB::zero, 2, 4, 0, 0.5f},           // one probe, with the default
        {1, left, -1, AABB::zero, 2, 16, 0, 1.0f},          // clamped
        {1, left, -1, AABB::zero, 1, 4, 0, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeBlendWeight(c.i0, c.b0, c.i1, c.b1, lookup, c.usage, c.w0, c.w1), c.expected);
}

// Builds the bounds and records as parallel arrays, one entry each per probe. Texture ids make the
// chosen probe visible in the results: the probe at index 0 gets 101, index 1 gets 102, and 7
// marks the default.
ReflectionProbesData MakeProbeData(std::initializer_list<std::pair<AABB, int32_t>> probes, bool boxProjection = false)
{
    ReflectionProbesData data;
    TextureID texture = 100;
    for (const auto& [bounds, importance] : probes)
    {
        data.cubeBounds.push_back(bounds);
        ReflectionProbeCubeRecord record{};
        record.texture = ++texture;
        record.position = bounds.m_Center;
        record.boxProjection = boxProjection ? 1.0f : 0.0f;
        record.importance = importance;
        data.cubeRecords.push_back(record);
    }
    data.defaultBlendInfo.probes[0].texture = data.defaultBlendInfo.probes[1].texture = 7;
    return data;
}

TEST(ReflectionProbeBlending, CandidatesAreChosenAndWeighted)
{
    const AABB renderer = Box(0, 0, 0, 1, 1, 1);
    // Two worked cases: boxes reaching x = -0.5 from the left and from the right overlap the
    // lookup by 0.5 * 2 * 2 = 2 and 1.5 * 2 * 2 = 6, so the second probe goes first with 6 / 8 =
    // 0.75. In "importance first" the small box covers just 2 of 8, yet its importance puts it
    // ahead of the box that contains the lookup, and its share is 2 / 8.
    struct Case
    {
        const char* name;
        ReflectionProbesData data;
        AABB lookup;
        int32_t anchor, usage;
        TextureID first, second;
        float blend;
    } cases[] = {
        {"no cube probes", MakeProbeData({}), renderer, -1, 1, 7, 7, 0.0f},
        {"no overlap", MakeProbeData({{Box(10, 0, 0, 1, 1, 1), 1}}), renderer, -1, 1, 7, 7, 0.0f},
        {"one containing, usage 1", MakeProbeData({{Box(0, 0, 0, 4, 4, 4), 1}}), renderer, -1, 1, 101, 7, 1.0f},
        {"one containing, usage 2", MakeProbeData({{Box(0, 0, 0, 4, 4, 4), 1}}), renderer, -1, 2, 101, 7, 1.0f},
        {"half covered, usage 2", MakeProbeData({{Box(2, 0, 0, 2, 4, 4), 1}}), renderer, -1, 2, 101, 7, 0.5f},
        {"overlaps 2 and 6", MakeProbeData({{Box(-2, 0, 0, 1.5f, 1, 1), 1}, {Box(1, 0, 0, 1.5f, 2, 2), 1}}),
         Box(0, 0, 0, 1, 1, 1), -1, 1, 102, 101, 0.75f},
        {"importance first", MakeProbeData({{Box(0, 0, 0, 5, 5, 5), 1}, {Box(1, 0, 0, 0.5f, 1, 1), 2}}), renderer,
         -1, 1, 102, 101, 2.0f / 8},
        {"anchor", MakeProbeData({{Box(0, 0, 0, 5, 5, 5), 1}, {Box(50, 0, 0, 1, 1, 1), 1}}), renderer, 1, 2, 102, 7,
         1.0f},
    };
    for (Case& c : cases)
    {
        ReflectionProbeBlendInfo info;
        c.data.ComputeBlendInfo(c.lookup, c.anchor, -1, c.usage, info);
        EXPECT_EQ(info.probes[0].texture, c.first) << c.name;
        EXPECT_EQ(info.probes[1].texture, c.second) << c.name;
        EXPECT_FLOAT_EQ(info.blend, c.blend) << c.name;
    }
    // An anchor gives that probe alone for every usage.
    const ReflectionProbesData anchored = MakeProbeData({{Box(0, 0, 0, 5, 5, 5), 1}, {Box(50, 0, 0, 1, 1, 1), 1}});
    for (int32_t usage : {1, 2, 3})
    {
        ReflectionProbeBlendInfo info;
        // The lookup at x = 100 touches neither box, so the anchor is taken without any overlap
        // test.
        anchored.ComputeBlendInfo(Box(100, 0, 0, 1, 1, 1), 1, 4, usage, info);
        EXPECT_EQ(info.probes[0].texture, 102u);
        EXPECT_EQ(info.blend, 1.0f);
    }
}

TEST(ReflectionProbeBlending, CandidateOrder)
{
    const ReflectionProbesData data = MakeProbeData({{Box(5, 0, 0, 1, 1, 1), 1}, {Box(1, 0, 0, 1, 1, 1), 1}});
    const AABB lookup = Box(0, 0, 0, 1, 1, 1);
    // The context holds pointers, so the lookup and the data must outlive it.
    const ReflectionProbeCandidateContext context{&lookup, &data};
    // Each candidate is index, weight and importance. Weights 1.002 and 1.0 count as equal, so
    // distance decides: the box at index 1 is centred at x = 1 and beats the one at x = 5 despite
    // its slightly smaller weight. The last row swaps the arguments to check that the order does
    // not depend on them.
    struct Case
    {
        ReflectionProbeCandidate a, b;
        bool aFirst;
    } cases[] = {
        {{0, 1.0f, 2}, {1, 5.0f, 1}, true},          // importance before weight
        {{0, 1.0f, 1}, {1, 5.0f, 1}, false},         // weight
        {{0, 1.002f, 1}, {1, 1.0f, 1}, false},       // weights alike: the nearer box
        {{1, 1.0f, 1}, {0, 1.002f, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareProbeCandidates(context, c.a, c.b), c.aFirst);
}

TEST(ReflectionProbeBlending, BoxProjectedEntriesGrowAfterTheWeight)
{
    // The box spans x from 0 to 4 and the lookup from -1 to 1, so the weight is 4 / 8 = 0.5. The
    // entry then grows to contain the lookup, x from -1 to 4, which gives centre 1.5 and extent
    // 2.5; y and z already contain it. Growing before weighting would give 8 / 8 = 1.
    const ReflectionProbesData data = MakeProbeData({{Box(2, 0, 0, 2, 4, 4), 1}}, true);
    ReflectionProbeBlendInfo info;
    data.ComputeBlendInfo(Box(0, 0, 0, 1, 1, 1), -1, -1, 2, info);
    EXPECT_FLOAT_EQ(info.blend, 0.5f);
    EXPECT_EQ(info.probes[0].boxCenter, Vector3f(1.5f, 0, 0));
    EXPECT_EQ(info.probes[0].boxExtents, Vector3f(2.5f, 4, 4));
    EXPECT_EQ(info.probes[0].position.w, 1.0f);
}

TEST_F(ReflectionProbesTest, AnAnchorWithACubeProbeNamesItElseCentresTheLookup)
{
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Importance = 3;
    // The rebuild assigns the data index that ComputeAnchor hands back.
    manager->RebuildProbeData();
    const AABB renderer = Box(10, 0, 0, 1, 2, 3);
    const Vector3f anchor(-4, 0, 0);
    AABB lookup;
    int32_t index = 0, importance = 0;
    // A cube probe on the anchor wins over the anchor's position: the lookup stays on the renderer
    // and the probe is named by index and importance.
    ReflectionProbes::ComputeAnchor(&probe, &anchor, renderer, lookup, index, importance);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(importance, 3);
    EXPECT_EQ(lookup.m_Center, renderer.m_Center);
    // A card probe cannot serve as the anchor probe, so the index becomes -1 and the lookup keeps
    // the renderer's size but moves to the anchor's position.
    probe.m_Type = kReflectionProbeTypeCard;
    ReflectionProbes::ComputeAnchor(&probe, &anchor, renderer, lookup, index, importance);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(lookup.m_Center, anchor);
    EXPECT_EQ(lookup.m_Extent, renderer.m_Extent);
    ReflectionProbes::ComputeAnchor(nullptr, nullptr, renderer, lookup, index, importance);
    EXPECT_EQ(lookup.m_Center, renderer.m_Center);
}

// --- Requests -----------------------------------------------------------------

TEST_F(ReflectionProbesTest, RequestsQueueTheirSteps)
{
    LogCapture log;
    TestReflectionProbe& disabled = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0), false);
    disabled.m_LastRequestFrame = 12;
    // A refused request returns the frame of the last accepted one, here 12, so callers still get
    // a usable number.
    EXPECT_EQ(manager->RequestUpdate(disabled, 0, 0, false), 12);
    EXPECT_TRUE(log.Contains("Attempting to update a disabled Reflection Probe. Action will be ignored."));
    EXPECT_TRUE(manager->GetTimeSlicedRequests().empty());

    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Mode = 1;
    manager->RequestUpdate(probe, 0, 0, false);
    std::vector<std::pair<int32_t, int32_t>> steps;
    for (const ReflectionProbeUpdateRequest& r : manager->GetTimeSlicedRequests())
        steps.push_back({r.step, r.faceMask});
    // Time slicing mode 0 queues three steps, each with mask 63, the six face bits 1 + 2 + 4 + 8 +
    // 16 + 32.
    EXPECT_EQ(steps, (std::vector<std::pair<int32_t, int32_t>>{{0, 63}, {1, 63}, {2, 63}}));
    EXPECT_TRUE(probe.m_UpdatePending);

    probe.m_LastRequestFrame = 5;
    EXPECT_EQ(manager->RequestUpdate(probe, 0, 0, false), 5); // pending: refused
    EXPECT_EQ(manager->GetTimeSlicedRequests().size(), 3u);
    // Mode 1 queues eight requests: six with a single face bit each, then two more. They go behind
    // the three old ones, which is why the faces start at index 3.
    manager->RequestUpdate(probe, 1, 0, true); // forced: the old steps stay
    EXPECT_EQ(manager->GetTimeSlicedRequests().size(), 3u + 8u);
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(manager->GetTimeSlicedRequests()[3 + face].faceMask, 1 << face);

    // Immediate requests: realtime probes only, once per probe.
    TestReflectionProbe& immediate = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    immediate.m_Mode = 0;
    // Refused because mode 0 is not realtime; the same slicing mode is accepted once the probe's
    // mode is 1.
    manager->RequestUpdate(immediate, 2, 0, false);
    EXPECT_TRUE(manager->GetImmediateRequests().empty());
    immediate.m_Mode = 1;
    manager->RequestUpdate(immediate, 2, 0, true);
    // A second step for a probe already in the immediate queue adds nothing, so the size stays 1.
    manager->QueueRequest(3, immediate, 63);
    EXPECT_EQ(manager->GetImmediateRequests().size(), 1u);

    // Disabling drops the probe's requests from both queues.
    probe.OnDisable();
    immediate.OnDisable();
    EXPECT_TRUE(manager->GetTimeSlicedRequests().empty());
    EXPECT_TRUE(manager->GetImmediateRequests().empty());
}

TEST_F(ReflectionProbesTest, WithoutRealtimeProbesTheQueuesWait)
{
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Mode = 1;
    // Refresh mode 1 makes Update itself request the probe each frame; the other probe keeps its
    // default and is queued only by the explicit call.
    probe.m_RefreshMode = 1;
    TestReflectionProbe& onRequest = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    onRequest.m_Mode = 1;
    manager->RequestUpdate(onRequest, 2, 0, false);
    manager->Update(); // no quality settings: realtime probes off
    EXPECT_EQ(manager->GetTimeSlicedRequests().size(), 3u); // the per-frame probe only
    EXPECT_EQ(manager->GetTimeSlicedRequests()[0].probe, &probe);
    // The immediate request is still there after Update, so it was kept for later and not dropped.
    EXPECT_EQ(manager->GetImmediateRequests().size(), 1u);
    manager->Update(); // pending: not requested again
    EXPECT_EQ(manager->GetTimeSlicedRequests().size(), 3u);
}

TEST_F(ReflectionProbesTest, RenderSetsAreSharedByKey)
{
    LogCapture log;
    TestReflectionProbe& a = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    TestReflectionProbe& b = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    TestReflectionProbe& ldr = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    a.m_Resolution = b.m_Resolution = ldr.m_Resolution = 10;
    ldr.m_HDR = false;
    ReflectionProbeRenderSet* first = manager->AcquireRenderSet(a);
    // A single acquire logs the warning twice, while one CreateProbeTexture call, as at the end of
    // this test, logs its limit once.
    EXPECT_EQ(log.Count("The minimum cubemap resolution is 16. The reflection probe 'Probe' will use this "
                        "resolution instead when baking the cubemap."),
              2);
    ASSERT_NE(first->textures[0], nullptr);
    EXPECT_EQ(first->textures[0]->GetWidth(), 16);
    EXPECT_EQ(first->textures[0]->GetHideFlags(), 61);
    ReflectionProbeRenderSet* second = manager->AcquireRenderSet(b); // first is in use
    EXPECT_NE(second, first);
    // Marks the set as returned by hand; a finished update does the same in
    // ATimeSlicedUpdateDeliversOnTheThirdFrame.
    first->free = true;
    EXPECT_EQ(manager->AcquireRenderSet(b), first);
    EXPECT_NE(manager->AcquireRenderSet(ldr), first);
    // Four further acquires after the first would not all add sets: b reused the freed one,
    // leaving the first, the second and the one for the probe without HDR.
    EXPECT_EQ(manager->GetRenderSets().size(), 3u);

    log.clear();
    a.m_Resolution = 4000;
    RenderTexture* big = manager->CreateProbeTexture(a, false);
    EXPECT_EQ(big->GetWidth(), 2048);
    EXPECT_EQ(log.Count("The maximum cubemap resolution is 2048."), 1);
    // This texture was created directly and belongs to no pooled set, so the test destroys it.
    DestroySingleObject(big);
}

TEST_F(ReflectionProbesTest, AnActiveSceneChangeDropsSetsAndRequestsSafely)
{
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Mode = 1;
    manager->RequestUpdate(probe, 0, 0, false);
    // The probe now points into the pool, so clearing the pool must also reset this pointer or it
    // would dangle.
    probe.m_RenderSet = manager->AcquireRenderSet(probe); // mid-update
    manager->OnActiveSceneChanged(0, 1);
    // The manager here is not the engine-wide one: clear it directly.
    manager->ClearRenderSets(true);
    EXPECT_EQ(probe.m_RenderSet, nullptr);
    EXPECT_TRUE(manager->GetRenderSets().empty());
    EXPECT_TRUE(manager->GetTimeSlicedRequests().empty());
    // The queued steps that would have ended the update are gone, so the mark must go with them;
    // otherwise every later unforced request would be refused as pending.
    EXPECT_FALSE(probe.m_UpdatePending);
    // The next unforced request is accepted.
    manager->RequestUpdate(probe, 0, 0, false);
    EXPECT_EQ(manager->GetTimeSlicedRequests().size(), 3u);
}

TEST_F(ReflectionProbesTest, ATimeSlicedUpdateDeliversOnTheThirdFrame)
{
    // Without this, Update leaves the queues waiting, as WithoutRealtimeProbesTheQueuesWait shows.
    AllowRealtimeProbes();
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Mode = 1;
    probe.m_Resolution = 16;
    manager->RequestUpdate(probe, 0, 0, false);
    // Each Update runs one of the three queued steps. The first takes a set from the pool and
    // holds it, the second leaves the update pending, and the third delivers the texture and
    // returns the set.
    manager->Update();
    ASSERT_NE(probe.m_RenderSet, nullptr);
    EXPECT_FALSE(probe.m_RenderSet->free);
    manager->Update();
    EXPECT_TRUE(probe.m_UpdatePending);
    EXPECT_FALSE(probe.m_RealtimeTextureReady);
    manager->Update();
    EXPECT_FALSE(probe.m_UpdatePending);
    EXPECT_TRUE(probe.m_RealtimeTextureReady);
    ASSERT_NE(probe.m_RealtimeTexture, nullptr);
    EXPECT_EQ(probe.m_RenderSet, nullptr);
    // The set stays in the pool marked free, ready for the next probe with a matching key.
    ASSERT_EQ(manager->GetRenderSets().size(), 1u);
    EXPECT_TRUE(manager->GetRenderSets()[0]->free);
    // The probe now shows its realtime texture.
    EXPECT_EQ(manager->GetProbeTextureID(probe), probe.m_RealtimeTexture->GetInstanceID());
    DestroySingleObject(probe.m_RealtimeTexture);
}

TEST_F(ReflectionProbesTest, ATargetTextureTakesTheResultAndThePendingMarkStays)
{
    AllowRealtimeProbes();
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Mode = 1;
    auto* target = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    target->ResetToDefaults();
    // The target is passed by instance id, and a nonzero id sends the result there instead of to
    // the probe's own texture.
    manager->RequestUpdate(probe, 0, target->GetInstanceID(), false);
    for (int i = 0; i < 3; ++i)
        manager->Update();
    // All steps have run and the queue is empty, yet the mark is still set, so another unforced
    // request for this probe would be refused.
    EXPECT_TRUE(probe.m_UpdatePending);
    EXPECT_EQ(probe.m_RealtimeTexture, nullptr);
    EXPECT_TRUE(manager->GetTimeSlicedRequests().empty());
    DestroySingleObject(target);
}

TEST_F(ReflectionProbesTest, AnUpdateInterruptedByAnActiveSceneChangeCompletesLater)
{
    AllowRealtimeProbes();
    TestReflectionProbe& probe = AddProbe(kReflectionProbeTypeCube, Vector3f(0, 0, 0));
    probe.m_Mode = 1;
    manager->RequestUpdate(probe, 0, 0, false);
    manager->Update(); // faces rendered into a pooled set
    ASSERT_NE(probe.m_RenderSet, nullptr);
    // Interrupts the update between its first and second step, taking away both the set and the
    // remaining steps.
    manager->ClearRenderSets(true);
    EXPECT_EQ(probe.m_RenderSet, nullptr);
    manager->Update(); // nothing left to run
    EXPECT_TRUE(manager->GetRenderSets().empty());
    EXPECT_FALSE(probe.m_RealtimeTextureReady);
    // Accepted without force because the clear reset the pending mark. The update restarts from
    // its first step, so it needs three full frames again.
    manager->RequestUpdate(probe, 0, 0, false);
    for (int i = 0; i < 3; ++i)
        manager->Update();
    EXPECT_TRUE(probe.m_RealtimeTextureReady);
    EXPECT_FALSE(probe.m_UpdatePending);
    DestroySingleObject(probe.m_RealtimeTexture);
}
} // namespace
