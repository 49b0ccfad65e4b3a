// The shadow-map job's caster lists over materials built from shader text:
// which material slots become caster parts and with which shader.

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a lit and an unlit material, then runs the shadow-map job over render nodes written by
// hand and reads back its caster lists and matrices. SetUp acquires one shared data block per
// material in the fixed order lit, unlit, and the tests pick them by that index. Job turns a
// nested list of these blocks into a header's node array, with the slot storage kept beside it.
// RunShadowMapJob then fills casters, casterParts and the matrices in that same header. TearDown
// gives the shared data back before the base fixture goes down.
class ShadowCasterPartsTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // No pass of this shader casts shadows.
        unlit = MakeShader("Shader \"Test/Unlit\" { SubShader { " + MaterialTestPass("Name \"MAIN\"") + " } }");
        replacement = MakeShader(LitMaterialShaderText("Test/Replacement"));
        for (Shader* shader : {lit, unlit})
        {
            Material* material = MakeMaterial(shader);
            ASSERT_NE(material, nullptr);
            // The acquire is paired with the release in TearDown; the Job structs only borrow the
            // pointer.
            shared.push_back(material->AcquireSharedMaterialData());
            ASSERT_NE(shared.back(), nullptr);
        }
    }
    void TearDown() override
    {
        for (SharedMaterialData* data : shared)
            data->ReleaseWithLabel(kMemMaterial);
        shared.clear();
        MaterialTest::TearDown();
    }

    // A spot light's header over nodes whose slots hold the given materials
    // (null for an empty slot); the nodes' queue keeps no count, so it
    // releases nothing of these test-owned slots.
    struct Job
    {
        Job(const std::vector<std::vector<SharedMaterialData*>>& nodes, Shader* replacementShader)
        {
            light = KavelNew<LightData>(kMemRenderer);
            light->type = kLightSpot;
            light->range = 20.0f;
            light->spotAngle = 60.0f;
            light->worldMatrix.SetIdentity();
            PrepareShadowCasterCullContext(MakeShadowTestCamera(), replacementShader, -1, nullptr, cull);
            header = KavelNew<ShadowMapJobHeader>(kMemTempJobAlloc, *light, cull);
            // Both outer vectors get their final size before the loop, because the nodes store raw
            // pointers into the inner ones; each inner vector is filled before its data() is
            // taken, so no later growth moves it.
            slots.resize(nodes.size());
            subMeshes.resize(nodes.size());
            dynamic_array<RenderNode>& array = header->renderNodes.GetNodeArray();
            array.resize_initialized(nodes.size(), RenderNode{});
            for (size_t j = 0; j < nodes.size(); ++j)
            {
                for (size_t k = 0; k < nodes[j].size(); ++k)
                {
                    slots[j].push_back(RenderNodeMaterial{nodes[j][k], nodes[j][k] != nullptr ? 2000 : -1});
                    // The index encodes node and slot as 10 * j + k, so slot 1 of node 2 gives 21
                    // and a part can be traced back to its origin.
                    subMeshes[j].push_back(static_cast<int32_t>(10 * j + k));
                }
                RenderNode& node = array[j];
                node.materialCount = static_cast<int32_t>(nodes[j].size());
                node.materials = slots[j].data();
                node.subMeshIndices = subMeshes[j].data();
                // Boxes are one unit wide and one unit apart in z: node 0 spans 4.5 to 5.5, node 2
                // spans 6.5 to 7.5.
                node.worldAABB = AABB(Vector3f(0, 0, 5.0f + static_cast<float>(j)), Vector3f(0.5f, 0.5f, 0.5f));
            }
            header->renderNodeCount = static_cast<int32_t>(nodes.size());
        }
        ~Job()
        {
            ReleaseShadowMapJobHeader(header);
            light->ReleaseWithLabel(kMemRenderer);
        }
        LightData* light;
        ShadowCasterCullContext cull;
        ShadowMapJobHeader* header;
        std::vector<std::vector<RenderNodeMaterial>> slots;
        std::vector<std::vector<int32_t>> subMeshes;
    };

    Shader* unlit = nullptr;
    Shader* replacement = nullptr;
    std::vector<SharedMaterialData*> shared; // lit, unlit
};

// Compares exactly, so one non-zero element, however small, or a NaN makes the result false.
bool IsZeroMatrix(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST_F(ShadowCasterPartsTest, OnlySlotsWithACasterPassBecomeParts)
{
    SharedMaterialData* casting = shared[0];
    SharedMaterialData* plain = shared[1];
    // Node 0: a casting and a plain material; node 1: plain only; node 2: an
    // empty slot, then a casting one.
    Job job({{casting, plain}, {plain}, {nullptr, casting}}, nullptr);
    RunShadowMapJob(job.header);
    const ShadowMapJobHeader& h = *job.header;
    ASSERT_EQ(h.casters.size(), 2u);
    ASSERT_EQ(h.casterParts.size(), 2u);
    // nodeIndex refers to the node array, not to the caster list: node 1 yields no caster, so the
    // second caster names node 2.
    EXPECT_EQ(h.casters[0].nodeIndex, 0);
    // firstPart and endPart form a half-open range into casterParts, and the second caster starts
    // where the first one ends.
    EXPECT_EQ(h.casters[0].firstPart, 0u);
    EXPECT_EQ(h.casters[0].endPart, 1u);
    EXPECT_EQ(h.casters[1].nodeIndex, 2);
    EXPECT_EQ(h.casters[1].firstPart, 1u);
    EXPECT_EQ(h.casters[1].endPart, 2u);
    EXPECT_EQ(h.casterParts[0].material, casting);
    EXPECT_EQ(h.casterParts[0].shader, lit);
    EXPECT_EQ(h.casterParts[0].subMeshIndex, 0);
    EXPECT_EQ(h.casterParts[1].subMeshIndex, 21);
    // The casters' boxes: z from 4.5 (node 0) to 7.5 (node 2).
    EXPECT_FLOAT_EQ(h.casterBoundsMin.z, 4.5f);
    EXPECT_FLOAT_EQ(h.casterBoundsMax.z, 7.5f);
    // A filled matrix shows that the job went on past the lists.
    EXPECT_FALSE(IsZeroMatrix(h.worldToShadow[0]));
}

TEST_F(ShadowCasterPartsTest, AReplacementShaderDrawsEveryPart)
{
    Job job({{shared[0], shared[1]}}, replacement);
    RunShadowMapJob(job.header);
    // The unlit material has no caster pass of its own, yet its slot becomes a part here, since
    // the replacement shader supplies the pass. Without a replacement the same node gives one
    // part, as in the test above.
    ASSERT_EQ(job.header->casterParts.size(), 2u);
    for (const CasterPartEntry& part : job.header->casterParts)
    {
        EXPECT_EQ(part.shader, replacement);
        EXPECT_EQ(part.subShaderIndex, 0);
    }
    EXPECT_EQ(job.header->casterParts[1].material, shared[1]);
}

TEST_F(ShadowCasterPartsTest, NoCasterPassAnywhereEndsTheJobAtTheLists)
{
    Job job({{shared[1]}, {shared[1], nullptr}}, nullptr);
    RunShadowMapJob(job.header);
    EXPECT_TRUE(job.header->casters.empty());
    EXPECT_TRUE(job.header->casterParts.empty());
    // With no casters the matrices keep their zeros, which is how the early end shows from
    // outside.
    for (const Matrix4x4f& m : job.header->worldToShadow)
        EXPECT_TRUE(IsZeroMatrix(m));
    EXPECT_TRUE(IsZeroMatrix(job.header->spotProjection));
}
