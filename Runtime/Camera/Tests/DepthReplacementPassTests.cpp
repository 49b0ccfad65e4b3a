/*
 * Checks which nodes the depth and replacement passes draw, with which sub-shader, and how records
 * are divided into slices. The draw tests run a pass over the whole queue or over a hand-made
 * object list and compare the logged draws. Slice counts are checked by calling the count function
 * and by reading the ranges the device was handed. For the caster keywords, a pass and a scratch
 * are built by hand and the slice function is called directly.
 */
#include "Runtime/Camera/Tests/DepthReplacementPassTestSupport.h"

#include "Runtime/Core/Jobs/JobSystem.h"

namespace
{

TEST_F(DepthReplacementPassTest, EmptyInputsMakeNoPassAndNoDeviceCall)
{
    slicing.calls.clear();
    EXPECT_TRUE(DepthAll().empty());
    dynamic_array<RenderObject> none(kMemTempAlloc);
    // With a node in the queue, an empty list must still draw nothing: the list form does not fall
    // back on the queue's nodes.
    AddNode({opaqueCaster});
    RenderDepthPassFromList(none, *scene, scene->queue, *camera, {}, 0, *GetSharedPassContext());
    EXPECT_TRUE(slicing.slices.empty());
    EXPECT_TRUE(slicing.calls.empty());
}

// Opaque queues only, by the slot's custom queue when set, and only
// sub-shaders with a shadow caster.
TEST_F(DepthReplacementPassTest, DepthRecordsFollowQueueAndShadowCaster)
{
    const struct
    {
        Shader* shader;
        // -1 leaves the shader's own queue in force; 2501 and 2000 show the slot's value winning
        // in both directions.
        int32_t customQueue;
        uint32_t flags;
        bool drawn;
        const char* what;
    } cases[] = {
        {opaqueCaster, -1, 0, true, "opaque caster"},
        {opaqueCaster, 2501, 0, false, "custom queue 2501"},
        {transparentCaster, -1, 0, false, "transparent shader"},
        {transparentCaster, 2000, 0, true, "custom queue 2000 on a transparent shader"},
        {always, -1, 0, false, "no shadow caster"},
        {opaqueCaster, -1, 3u << kShadowCastingShift, false, "shadows only"},
    };
    for (const auto& c : cases)
    {
        ClearNodes();
        AddNode(std::vector<Shader*>{c.shader}, c.customQueue, c.flags);
        const std::vector<std::string> expected = c.drawn ? std::vector<std::string>{"draw 0.0"}
                                                           : std::vector<std::string>{};
        EXPECT_EQ(expected, DepthAll()) << c.what;
    }
}

// Without a replacement shader every material draws its own active
// sub-shader (every pass); with one, the sub-shader whose tag value matches,
// sub-shader 0 without a tag, nothing for a shader lacking the tag.
TEST_F(DepthReplacementPassTest, ReplacementChoosesSubShaderByTag)
{
    AddNode({opaqueCaster});      // node 0: RenderType Opaque, two passes
    AddNode({transparentCaster}); // node 1: RenderType Transparent, one pass
    AddNode({always});            // node 2: no RenderType
    const struct
    {
        Shader* shader;
        const char* tag;
        // Expected lines in sorted order. With the replacement and RenderType, node 0 matches the
        // one-pass Opaque sub-shader and node 1 the two-pass Transparent one, giving one and two
        // draws; node 2 has no tag value and gives none.
        std::vector<std::string> draws;
    } cases[] = {
        {nullptr, "RenderType", {"draw 0.0", "draw 0.0", "draw 1.0", "draw 2.0"}},
        {replacement, "RenderType", {"draw 0.0", "draw 1.0", "draw 1.0"}},
        {replacement, "", {"draw 0.0", "draw 0.0", "draw 1.0", "draw 1.0", "draw 2.0", "draw 2.0"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> result = ReplacementAll(c.shader, c.tag);
        // The order of draws is not under test here, so the lines are sorted before the
        // comparison.
        std::sort(result.begin(), result.end());
        EXPECT_EQ(c.draws, result) << (c.shader != nullptr ? "replacement" : "none") << " '" << c.tag << "'";
    }
}

// The list forms take one record per render object, the all-nodes forms one
// per material slot.
TEST_F(DepthReplacementPassTest, ListVariantGivesOneRecordPerObject)
{
    // Three slots give this node three records in the all-nodes form, while the list names slot 1
    // alone.
    const uint32_t node = AddNode({opaqueCaster, opaqueCaster, opaqueCaster});
    dynamic_array<RenderObject> objects(kMemTempAlloc);
    objects.push_back(ListObject(node, 1));
    draws.clear();
    RenderDepthPassFromList(objects, *scene, scene->queue, *camera, {}, 0, *GetSharedPassContext());
    EXPECT_EQ(std::vector<std::string>{"draw 0.1"}, draws);
    draws.clear();
    RenderReplacementPassFromList(objects, *scene, scene->queue, *camera, replacement, "RenderType",
                                  *GetSharedPassContext());
    EXPECT_EQ(std::vector<std::string>{"draw 0.1"}, draws);
    EXPECT_EQ(3u, DepthAll().size());
}

TEST_F(DepthReplacementPassTest, SliceCounts)
{
    // 1000 records give 4 slices on 8 workers but 2 on 2 workers, so record count and worker count
    // both limit the result. With jobs off, no workers or no records it is 1.
    const struct
    {
        int32_t records;
        bool jobs;
        int32_t workers;
        int32_t slices;
    } cases[] = {
        {300, true, 4, 2}, {1000, true, 2, 2}, {1000, true, 8, 4}, {255, true, 8, 1},
        {0, true, 8, 1},   {5000, false, 8, 1}, {1000, true, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slices, GetDepthOrReplacementSliceCount(c.records, c.jobs, c.workers))
            << c.records << " records, " << c.workers << " workers";

    // On the device: the last slice takes the remainder.
    SharedMaterialData* data = Material(opaqueCaster);
    // 601 is prime, so a split into 2 to 600 slices leaves a remainder for the last one. The nodes
    // share one material data.
    for (int32_t i = 0; i < 601; ++i)
        AddNode(std::vector<SharedMaterialData*>{data});
    ShaderPassContext& passContext = *GetSharedPassContext();
    const bool savedJobs = passContext.m_JobifiedRendering;
    passContext.m_JobifiedRendering = true;
    slicing.slices.clear();
    EXPECT_EQ(601u, DepthAll().size());
    passContext.m_JobifiedRendering = savedJobs;
    const int32_t slices = GetDepthOrReplacementSliceCount(601, true, GetJobWorkerCount());
    std::string expected = "slices";
    // With 3 slices, 601 / 3 is 200, giving 0+200, 200+200 and 400+201.
    for (int32_t i = 0; i < slices; ++i)
        expected += " " + std::to_string(i * (601 / slices)) + "+" +
                    std::to_string(i == slices - 1 ? 601 - i * (601 / slices) : 601 / slices);
    EXPECT_EQ(std::vector<std::string>{expected}, slicing.slices);
}

// The caster keywords on the slice's copy of the pass context, never on the
// shared one, and a zero shadow bias.
TEST_F(DepthReplacementPassTest, DepthSliceSetsCasterKeywordsAndZeroBias)
{
    for (int32_t projection : {0, 1})
    {
        ShaderPassContext& shared = *GetSharedPassContext();
        // Enabled before the scratch copies the context, so the slice has a soft keyword to remove
        // and the shared context has one to keep.
        shared.m_Keywords.Enable(kKeywordShadowsSoft);
        Matrix4x4f identity;
        identity.SetIdentity();
        // The slice function is called directly here, which leaves the pass and the scratch for
        // the test to release.
        DepthPass* pass = KavelNew<DepthPass>(kMemTempJobAlloc, *scene, scene->queue, identity);
        pass->shadowProjection = projection;
        auto* scratch = KavelNew<DepthOrReplacementPassScratch>(kMemTempJobAlloc, shared);
        scratch->device = &slicing;
        // Nonzero values beforehand prove that the slice writes the zero bias itself.
        slicing.GetBuiltinValues().vectors[kBuiltinVectorLightShadowBias] = Vector4f(1, 2, 3, 4);
        DrawDepthPassSlice(scratch, pass);
        const ShaderKeywordSet& keywords = scratch->passContext.m_Keywords;
        EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsDepth));
        EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSoft));
        EXPECT_EQ(projection == 1, keywords.IsEnabled(kKeywordShadowsSplitSpheres)) << projection;
        EXPECT_TRUE(shared.m_Keywords.IsEnabled(kKeywordShadowsSoft));
        const Vector4f bias = slicing.GetBuiltinValues().vectors[kBuiltinVectorLightShadowBias];
        EXPECT_TRUE(bias.x == 0 && bias.y == 0 && bias.z == 0 && bias.w == 0);
        shared.m_Keywords.Disable(kKeywordShadowsSoft);
        scratch->ReleaseWithLabel(kMemTempJobAlloc);
        pass->ReleaseWithLabel(kMemTempJobAlloc);
    }
}

} // namespace
