/*
 * Checks a projector from its matrices up to the draws it causes in a render queue. The first
 * tests compare the matrices with hand-computed values. The queue tests add renderer nodes, let
 * the projector claim the next slot, then call the node's render and cleanup callbacks directly.
 * Draws are logged to a global list and device calls to a recording device, so their order can be
 * checked. A node that was added holds a material reference until its cleanup callback has run.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Compares element by element with an absolute tolerance of 1e-6, not one scaled to the size of
// the values.
bool SameProjectorMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::abs(a.m_Data[i] - b.m_Data[i]) > 1e-6f)
            return false;
    return true;
}
} // namespace

// The orthographic size is half the height, and the aspect ratio scales the width: size 3 with
// aspect 2 gives -6 to 6 across and -3 to 3 up. The perspective case uses the field of view
// instead and keeps the same aspect and clip planes.
TEST(Projector, ProjectionMatrixIsOrthographicOrPerspective)
{
    Projector projector;
    projector.nearClipPlane = 0.5f;
    projector.farClipPlane = 20.0f;
    projector.aspectRatio = 2.0f;
    projector.orthographicSize = 3.0f;
    projector.fieldOfView = 45.0f;
    Matrix4x4f expected;
    projector.orthographic = true;
    expected.SetOrtho(-6.0f, 6.0f, -3.0f, 3.0f, 0.5f, 20.0f);
    EXPECT_TRUE(SameProjectorMatrix(projector.GetProjectionMatrix(), expected));
    projector.orthographic = false;
    expected.SetPerspective(45.0f, 2.0f, 0.5f, 20.0f);
    EXPECT_TRUE(SameProjectorMatrix(projector.GetProjectionMatrix(), expected));
}

// The projection takes -1..1 across the box to 0..1 in texture space, so x = 0 lands on 0.5.
// Distance is depth over the far plane, and clip is depth measured from near to far: at z = 2 they
// are 0.2 and 1.9 / 9.9, about 0.192.
TEST(Projector, MatricesMapTheFrustumToTextureSpaceAndDepthRanges)
{
    Projector projector;
    projector.orthographic = true;
    projector.orthographicSize = 1.0f;
    projector.aspectRatio = 1.0f;
    projector.nearClipPlane = 0.1f;
    projector.farClipPlane = 10.0f;
    ProjectorMatrices m;
    projector.ComputeMatrices(m);
    const struct
    {
        Vector3f local;
        float u, v;
    } cases[] = {{{1, 1, 2}, 1, 1}, {{-1, -1, 5}, 0, 0}, {{0, 0, 9}, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        const Vector3f uv = m.projection.MultiplyPoint3(c.local);
        EXPECT_NEAR(uv.x, c.u, 1e-6f) << c.local.z;
        EXPECT_NEAR(uv.y, c.v, 1e-6f) << c.local.z;
        EXPECT_NEAR(m.distance.MultiplyPoint3(c.local).x, c.local.z / 10.0f, 1e-6f);
        EXPECT_NEAR(m.clip.MultiplyPoint3(c.local).x, (c.local.z - 0.1f) / 9.9f, 1e-6f);
    }
    // The world-to-local matrix comes first: a projector moved to x = 4.
    projector.worldToLocalNoScale.SetTranslate(Vector3f(-4, 0, 0));
    // The matrices are a snapshot written by this call, so a changed field shows only after
    // computing them again. World x = 5 becomes local x = 1, the right edge, hence u = 1.
    projector.ComputeMatrices(m);
    EXPECT_NEAR(m.projection.MultiplyPoint3(Vector3f(5, 1, 2)).x, 1.0f, 1e-6f);
}

namespace
{
// Global because the draw callback is a plain function pointer that cannot capture the fixture.
// SetUp clears it so that draws from one test do not reach the next.
std::vector<std::string> g_ProjectorDraws;
void LogProjectedDraw(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
{
    g_ProjectorDraws.push_back(std::to_string(node) + "/" + std::to_string(subMesh));
}

// An orthographic projector at the origin (size 1, near 0.1, far 10) with a
// two-pass material, and renderer nodes (two sub-meshes each) to project on.
class ProjectorQueueTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        Shader* projection = MakeShader("Shader \"Test/Projection\" { SubShader { " + MaterialTestPass("") +
                                        MaterialTestPass("") + " } }");
        Shader* ignoring = MakeShader("Shader \"Test/NoProjection\" { SubShader { Tags { \"IgnoreProjector\" = "
                                      "\"True\" } " +
                                      MaterialTestPass("") + " } }");
        projection->GetRuntimeShader()->ChooseSubShaders();
        ignoring->GetRuntimeShader()->ChooseSubShaders();
        material = Material::CreateMaterial(projection, 0);
        // Each acquire takes a reference that TearDown gives back. Slot 0 uses a shader that
        // accepts projectors and slot 1 one that ignores them, so every renderer node has one
        // sub-mesh of each sort.
        slotData[0] = Material::CreateMaterial(lit, 0)->AcquireSharedMaterialData();
        slotData[1] = Material::CreateMaterial(ignoring, 0)->AcquireSharedMaterialData();
        for (int i = 0; i < 2; ++i)
            slots[i] = {slotData[i], -1};
        projector.orthographic = true;
        projector.orthographicSize = 1.0f;
        projector.nearClipPlane = 0.1f;
        projector.farClipPlane = 10.0f;
        projector.layer = 2;
        projector.material = PPtr<Material>(material);
        g_ProjectorDraws.clear();
        SetGfxDevice(&recording);
    }
    // Cleanup callbacks run first, while the queue, materials and device are still in place, since
    // they release what the nodes hold. Plain renderer nodes have no callback and are skipped.
    void TearDown() override
    {
        for (uint32_t i = 0; i < queue.GetNodeArray().size(); ++i)
            if (queue.GetNode(i).cleanupCallback != nullptr)
                queue.GetNode(i).cleanupCallback(queue, i);
        for (SharedMaterialData* data : slotData)
            data->ReleaseWithLabel(kMemMaterial);
        SetGfxDevice(nullptr);
        MaterialTest::TearDown();
    }
    // A renderer node at the position, on the layer, with both slots.
    void AddNode(const Vector3f& position, int32_t layer = 0)
    {
        RenderNode node{};
        node.worldMatrix.SetTranslate(position);
        node.worldAABB = AABB(position, Vector3f(0.1f, 0.1f, 0.1f));
        node.layer = layer;
        node.materialCount = 2;
        // All nodes point at the same fixture arrays, which therefore must outlive the queue's use
        // of them.
        node.materials = slots;
        node.subMeshIndices = subMeshes;
        node.drawCallback = &LogProjectedDraw;
        queue.GetNodeArray().push_back(node);
    }
    // The next slot, as the node building leaves it for an extra node.
    bool Add(uint32_t cameraMask = ~0u)
    {
        // The projector fills a slot that already exists, so an empty node is pushed first. On
        // failure it is dropped again, which keeps the next attempt at the same index.
        queue.GetNodeArray().push_back(RenderNode{});
        const uint32_t index = static_cast<uint32_t>(queue.GetNodeArray().size() - 1);
        const bool added = projector.AddToRenderQueue(3000, index, cameraMask, queue, pages);
        if (!added)
            queue.GetNodeArray().resize_uninitialized(index);
        return added;
    }

    RecordingGfxDevice recording;
    Projector projector;
    Material* material = nullptr;
    SharedMaterialData* slotData[2] = {};
    RenderNodeMaterial slots[2] = {{nullptr, -1}, {nullptr, -1}};
    int32_t subMeshes[2] = {0, 1};
    RenderNodeQueue queue{kMemTempAlloc};
    PerThreadPageAllocator pages{queue.GetPageAllocator()};
};
} // namespace

// Each refusal is tried alone, with the other conditions put right again before the final success.
// As failed attempts give their slot back, the projector node ends up at index 2, right after the
// two renderer nodes.
TEST_F(ProjectorQueueTest, NodesOnlyForAMaterialTheCameraLayerAndRenderersInTheFrustum)
{
    AddNode(Vector3f(5, 5, 5)); // outside the unit box's frustum
    AddNode(Vector3f(0, 0, 5), 4);
    projector.ignoreLayers = 1u << 4;
    EXPECT_FALSE(Add()) << "nothing but an ignored layer inside";
    EXPECT_EQ(pages.used, 0) << "no page memory used";
    projector.ignoreLayers = 0;
    EXPECT_FALSE(Add(~(1u << 2))) << "the camera does not render the projector's layer";
    projector.material = PPtr<Material>();
    EXPECT_FALSE(Add()) << "no material";
    projector.material = PPtr<Material>(material);
    ASSERT_TRUE(Add());
    const RenderNode& node = queue.GetNode(2);
    EXPECT_EQ(node.nodeKind, 1u);
    EXPECT_EQ(node.flags & 63u, 1u) << "renderer type 1";
    EXPECT_EQ(node.layer, 3000);
    EXPECT_EQ(node.drawCallback, &ProjectorRenderCallback);
    EXPECT_EQ(node.cleanupCallback, &ProjectorCleanupCallback);
    EXPECT_EQ(node.materialCount, 0);
    const auto& data = *static_cast<const ProjectorRenderData*>(node.customData);
    ASSERT_EQ(data.nodeCount, 1u);
    // Only node 1 is listed, as node 0 at (5, 5, 5) lies outside the projector's box.
    EXPECT_EQ(data.nodeIndices[0], 1u);
    EXPECT_EQ(data.passCount, 2);
    EXPECT_EQ(data.subShaderIndex, 0);
    // One index rounded up to 8 bytes, then the render data.
    EXPECT_EQ(reinterpret_cast<const char*>(&data) - reinterpret_cast<const char*>(data.nodeIndices), 8);
    // The exact total also shows that the two later refusals took no page memory.
    EXPECT_EQ(pages.used, 8 + static_cast<int>((sizeof(ProjectorRenderData) + 7) & ~size_t(7)));
}

TEST_F(ProjectorQueueTest, RenderCallbackDrawsEachPassSkipsIgnoringSubMeshesAndRestoresTheMatrices)
{
    AddNode(Vector3f(0.5f, 0, 5));
    AddNode(Vector3f(-0.5f, 0.5f, 2));
    ASSERT_TRUE(Add());
    // Copied before the callback runs, because it changes both matrices and the test needs the
    // earlier values to check that they are restored.
    const Matrix4x4f view = recording.GetViewMatrix(), world = recording.GetWorldMatrix();
    ShaderPassContext context(kMemTempAlloc);
    // Node 2 is the projector, added after renderer nodes 0 and 1. Passes are the inner loop, so
    // both draws of node 0 come before those of node 1.
    ProjectorRenderCallback(queue, 2, &context, -1);
    // Two nodes x two passes, sub-mesh 1's material ignores projectors.
    EXPECT_EQ(g_ProjectorDraws, (std::vector<std::string>{"0/0", "0/0", "1/0", "1/0"}));
    // The last node's matrices: its local (0.5, 0.5, z) is the projector's
    // local (0, 1, 2 + z).
    int32_t index = -1;
    ASSERT_TRUE(GetBuiltinMatrixIndex("kavel_Projector", index));
    const Vector3f uv = recording.GetBuiltinValues().matrices[index].MultiplyPoint3(Vector3f(0.5f, 0.5f, 0));
    EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
    EXPECT_NEAR(uv.y, 1.0f, 1e-6f);
    ASSERT_TRUE(GetBuiltinMatrixIndex("kavel_ProjectorDistance", index));
    // Node 1 sits at z = 2, so its local z = 1 is depth 3 for the projector: 3 / 10 for distance
    // and (3 - 0.1) / 9.9 for clip.
    EXPECT_NEAR(recording.GetBuiltinValues().matrices[index].MultiplyPoint3(Vector3f(0, 0, 1)).x, 0.3f, 1e-6f);
    ASSERT_TRUE(GetBuiltinMatrixIndex("kavel_ProjectorClip", index));
    EXPECT_NEAR(recording.GetBuiltinValues().matrices[index].MultiplyPoint3(Vector3f(0, 0, 1)).x, 2.9f / 9.9f, 1e-6f);
    ASSERT_GE(recording.calls.size(), 2u);
    // The view matrix must be set back before the world matrix, as the last two device calls. The
    // hash covers 64 bytes, the 16 floats of a matrix.
    EXPECT_EQ(recording.calls[recording.calls.size() - 2], "SetViewMatrix " + RecordingGfxDevice::Hash(&view, 64));
    EXPECT_EQ(recording.calls.back(), "SetWorldMatrix " + RecordingGfxDevice::Hash(&world, 64));
}

// The second cleanup call must change nothing; a further release would leave the count one below
// its starting value.
TEST_F(ProjectorQueueTest, CleanupReleasesTheMaterialReferenceOnce)
{
    AddNode(Vector3f(0, 0, 5));
    SharedMaterialData* shared = material->AcquireSharedMaterialData();
    const int32_t before = shared->GetRefCount();
    ASSERT_TRUE(Add());
    EXPECT_EQ(shared->GetRefCount(), before + 1);
    ProjectorCleanupCallback(queue, 1);
    ProjectorCleanupCallback(queue, 1);
    EXPECT_EQ(shared->GetRefCount(), before);
    // Cleanup has already been done by hand, so the callback is cleared to keep TearDown from
    // running it on this node again.
    queue.GetNode(1).cleanupCallback = nullptr;
    shared->ReleaseWithLabel(kMemMaterial);
}
