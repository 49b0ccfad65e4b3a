/*
 * Checks canvas-batch intermediate renderers on a recording device: how they are initialized, how
 * they become render nodes and when they let go of what they hold. The fixture creates two buffers
 * and two property sheets with one reference each, and the tests read the reference counts as a
 * ledger of what renderers, sub-batches and nodes add. Make puts a renderer into the scene's list,
 * or into a camera's when one is given, and Fill turns it into a node of the fixture's queue.
 * Clearing a list gives back the renderer's references, and cleaning up the queue gives back the
 * node's.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Keeps the ranges of every indexed draw.
class CanvasBatchDevice final : public RecordingGfxDevice
{
public:
    // The ranges are stored first, then the base class still gets the call, so its own recording
    // goes on as usual.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* drawRanges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        ranges.insert(ranges.end(), drawRanges, drawRanges + rangeCount);
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, drawRanges, rangeCount, declaration,
                                        channels);
    }
    std::vector<DrawRange> ranges;
};

// Takes the start in indices and stores it in bytes, at two bytes per index: RangeOf(6, 3) starts
// at byte 12.
DrawRange RangeOf(int32_t firstIndex, int32_t count)
{
    DrawRange range;
    range.firstIndexByte = firstIndex * 2;
    range.indexCount = count;
    range.vertexCount = 4;
    return range;
}

class IntermediateRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device is set before the buffers are created, and each wrapper starts with one
        // reference, the fixture's own.
        SetGfxDevice(&device);
        vertices = SharedGfxBuffer::Create(device.CreateVertexBuffer());
        indices = SharedGfxBuffer::Create(device.CreateIndexBuffer());
        for (ShaderPropertySheet*& sheet : sheets)
            sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    }
    // Renderers and nodes hold references to the buffers and sheets, so both are emptied before
    // the fixture releases its own. The device stays set until the buffers are released.
    void TearDown() override
    {
        if (GetRendererScene() != nullptr)
            GetRendererScene()->ClearIntermediateRenderers();
        queue.Cleanup();
        for (ShaderPropertySheet* sheet : sheets)
            sheet->ReleaseWithLabel(kMemShader);
        vertices->Release();
        indices->Release();
        SetGfxDevice(nullptr);
    }

    // Without a camera the renderer joins the scene's list. The vertex declaration is an address
    // where no object lives, so it may be passed on but not read through. The local box, centre
    // (1, 2, 3) and extent 1, is what the world bounds are computed from.
    CanvasBatchIntermediateRenderer* Make(IntermediateUsers* canvas = nullptr, int32_t layer = 0,
                                          const Matrix4x4f& matrix = Matrix4x4f().SetIdentity(),
                                          Camera* camera = nullptr)
    {
        const AABB local(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
        return CanvasBatchIntermediateRenderer::Create(canvas, vertices, reinterpret_cast<VertexDeclaration*>(7), 20,
                                                       indices, matrix, 3, local, 0, layer, 1, true, camera);
    }
    // Fills the renderer's node as the main-thread filler does.
    int32_t Fill(BaseRenderer& renderer)
    {
        // The new slot is not initialized, so FillRenderNode has to write what is read later. The
        // node count moves on after a success alone: a result of -1 leaves it as it was, and the
        // next call uses the same slot.
        const uint32_t at = queue.GetNodeCount();
        queue.GetNodeArray().resize_uninitialized(at + 1);
        const int32_t index = renderer.FillRenderNode(queue, {&renderer, 0.0f, at, &scratch});
        if (index != -1)
            queue.SetNodeCounts(at + 1, 0);
        return index;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    RuntimeForTest runtime;
    CanvasBatchDevice device;
    SharedGfxBuffer* vertices = nullptr;
    SharedGfxBuffer* indices = nullptr;
    ShaderPropertySheet* sheets[2] = {};
    RenderNodeQueue queue{kMemTempJobAlloc};
    // Built from the queue's page allocator, so it must be declared after the queue; it is then
    // also destroyed before it.
    PerThreadPageAllocator scratch{queue.GetPageAllocator()};
};

TEST_F(IntermediateRendererTest, InitializeSetsLayerFlagsAndWorldBounds)
{
    struct Case
    {
        int32_t layer;
        int32_t storedLayer;
        uint32_t mask;
    };
    // Layers outside 0..31 are stored as 0, so 40 and -3 both end with mask 1. Layer 31 uses the
    // top bit, which is why the shift is unsigned.
    for (const Case& c : {Case{5, 5, 1u << 5}, Case{31, 31, 1u << 31}, Case{40, 0, 1u}, Case{-3, 0, 1u}})
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        matrix.m_Data[0] = 2.0f;   // x scaled by 2
        matrix.m_Data[12] = 10.0f; // moved by 10 on x
        CanvasBatchIntermediateRenderer* r = Make(nullptr, c.layer, matrix);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetLayer(), c.storedLayer) << c.layer;
        EXPECT_EQ(r->GetLayerMask(), c.mask) << c.layer;
        const uint32_t flags = r->GetFlags();
        EXPECT_EQ(GetRendererType(flags), kRendererIntermediate);
        EXPECT_EQ(flags & (kHasLastPositionDataFlag | kMotionVectorsFlag), 0u);
        EXPECT_NE(flags & kVisibleFlag, 0u);
        EXPECT_EQ(GetShadowCastingMode(flags), 1u);
        EXPECT_NE(flags & kReceiveShadowsFlag, 0u);
        const RendererData& d = r->GetRendererData();
        EXPECT_FALSE(d.transformDirty || d.boundsDirty);
        EXPECT_EQ(d.transformType, 2u); // non-uniform scale
        // On x the centre is 1 * 2 + 10 = 12 and the extent 1 * 2 = 2; y and z pass through
        // unchanged.
        EXPECT_EQ(d.worldAABB.m_Center, Vector3f(12, 2, 3));
        EXPECT_EQ(d.worldAABB.m_Extent, Vector3f(2, 1, 1));
    }
    // Each went into the renderer scene's list, which culling reads as its own array.
    SceneNodeArray arrays[kVisibleListCount] = {};
    GetRendererScene()->GetSceneNodeArrays(arrays);
    ASSERT_EQ(arrays[kVisibleSceneIntermediate].count, 4u);
    // Entry 2 comes from the layer 40 case, so the scene node must carry the corrected layer and
    // not the requested one.
    EXPECT_EQ(arrays[kVisibleSceneIntermediate].nodes[2].layer, 0);
    EXPECT_EQ(arrays[kVisibleSceneIntermediate].nodes[2].staticIndex, -1);
    EXPECT_EQ(arrays[kVisibleSceneIntermediate].bounds[0].m_Center, Vector3f(12, 2, 3));
}

TEST_F(IntermediateRendererTest, NodeHoldsItsOwnReferencesUntilItsCleanup)
{
    CanvasBatchIntermediateRenderer* r = Make();
    EXPECT_EQ(Fill(*r), -1) << "no sub-batches, no node";

    r->AddSubBatch(RangeOf(0, 6), sheets[0]);
    r->AddSubBatch(RangeOf(6, 3), nullptr);
    r->AddSubBatch(RangeOf(9, 3), sheets[0]);
    r->AddSubBatch(RangeOf(12, 6), sheets[1]);
    // The fixture's reference plus one per sub-batch using the sheet: 1 + 2 = 3 here and 1 + 1 = 2
    // for the other. A sub-batch with a null sheet is accepted and adds none.
    EXPECT_EQ(sheets[0]->GetRefCount(), 3);
    EXPECT_EQ(sheets[1]->GetRefCount(), 2);
    EXPECT_EQ(vertices->GetRefCount(), 2);

    const int32_t index = Fill(*r);
    ASSERT_EQ(index, 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.secondarySortValue, 3);
    // The node takes one reference per sub-batch, not per distinct sheet: 3 + 2 = 5. Each buffer
    // gains a single one.
    EXPECT_EQ(sheets[0]->GetRefCount(), 5);
    EXPECT_EQ(sheets[1]->GetRefCount(), 3);
    EXPECT_EQ(vertices->GetRefCount(), 3);
    EXPECT_EQ(indices->GetRefCount(), 3);

    // The renderer goes while its node is in flight: the node still draws.
    GetRendererScene()->ClearIntermediateRenderers();
    // The renderer's two references are gone and the node's two remain beside the fixture's own.
    EXPECT_EQ(sheets[0]->GetRefCount(), 3);
    EXPECT_EQ(vertices->GetRefCount(), 2);

    ShaderChannelBindings channels{};
    node.drawCallback(queue, 0, &channels, 0);
    ASSERT_EQ(device.ranges.size(), 4u);
    // First indices 0, 6, 9 and 12 at two bytes each. The ranges adjoin, yet each sub-batch keeps
    // its own draw.
    const int32_t firstBytes[] = {0, 12, 18, 24};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(device.ranges[i].firstIndexByte, firstBytes[i]);
    int propertySets = 0;
    for (const std::string& call : device.calls)
        propertySets += call.rfind("SetShaderPropertiesCopied", 0) == 0;
    // Three of the four sub-batches have a sheet, and sheet 0 is set again for its second use.
    EXPECT_EQ(propertySets, 3);

    queue.Cleanup();
    EXPECT_EQ(sheets[0]->GetRefCount(), 1);
    EXPECT_EQ(sheets[1]->GetRefCount(), 1);
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(indices->GetRefCount(), 1);
}

TEST_F(IntermediateRendererTest, DeletedSourceLeavesNoNodeAndNoReferences)
{
    IntermediateUsers canvas;
    CanvasBatchIntermediateRenderer* a = Make(&canvas);
    CanvasBatchIntermediateRenderer* b = Make(&canvas);
    a->AddSubBatch(RangeOf(0, 3), sheets[0]);
    b->AddSubBatch(RangeOf(0, 3), sheets[1]);
    // A second initialization with the same canvas keeps one link.
    b->Initialize(&canvas, vertices, nullptr, 20, indices, Matrix4x4f().SetIdentity(), 4, AABB::zero, 0, 0, 0, false);
    // A duplicate link for b would make this three.
    int users = 0;
    canvas.ForEach([&](IntermediateRenderer&) { ++users; });
    EXPECT_EQ(users, 2);

    // The two events differ in effect: changed bounds leave the renderer able to fill a node, a
    // deleted source does not.
    NotifyIntermediateUsers(canvas, kIntermediateSourceBoundsChanged);
    EXPECT_EQ(Fill(*a), 0) << "a bounds change keeps the batch";
    // Drops the references of the node just filled, so that the counts below speak of the
    // renderers alone.
    queue.Cleanup();

    // The notification walks the links, so it has to come before they are cut.
    NotifyIntermediateUsers(canvas, kIntermediateSourceDeleted);
    canvas.UnlinkAll();
    // All counts are back at the fixture's own reference. That includes b, which was initialized
    // twice, so a second Initialize must not leave an extra reference behind.
    EXPECT_EQ(sheets[0]->GetRefCount(), 1);
    EXPECT_EQ(sheets[1]->GetRefCount(), 1);
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(indices->GetRefCount(), 1);
    // The renderers are still in the scene's list, but they no longer yield a node.
    EXPECT_EQ(Fill(*a), -1);
    EXPECT_EQ(Fill(*b), -1);
    GetRendererScene()->ClearIntermediateRenderers();
    EXPECT_EQ(vertices->GetRefCount(), 1) << "destruction releases nothing more";
}

TEST_F(IntermediateRendererTest, ClearDeletesFromTheGivenIndex)
{
    IntermediateRenderers& list = GetRendererScene()->GetIntermediateRenderers();
    for (int32_t i = 0; i < 5; ++i)
        Make(nullptr, i);
    EXPECT_EQ(vertices->GetRefCount(), 6);
    // The index is the first one deleted: layers 0, 1 and 2 stay, and the count falls from 1 + 5
    // to 1 + 3.
    list.Clear(3);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetNodes()[2].layer, 2);
    EXPECT_EQ(vertices->GetRefCount(), 4);
    list.Clear(0);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(vertices->GetRefCount(), 1);
    // Clearing an empty list is allowed and changes nothing.
    list.Clear(0);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetSceneNodeArray().count, 0u);
}

TEST_F(IntermediateRendererTest, CameraListIsClearedAfterItsRender)
{
    // The classes must be registered before Produce can make a camera.
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    auto* camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
    Make(nullptr, 0, Matrix4x4f().SetIdentity(), camera);
    Make(nullptr, 0, Matrix4x4f().SetIdentity(), camera);
    EXPECT_EQ(camera->GetIntermediateRenderers().GetCount(), 2u);
    // A renderer made for a camera is in that camera's list alone, so other cameras do not meet it
    // through the scene.
    EXPECT_EQ(GetRendererScene()->GetIntermediateRenderers().GetCount(), 0u);
    EXPECT_EQ(vertices->GetRefCount(), 3);
    camera->ClearIntermediateRenderers(0);
    EXPECT_EQ(camera->GetIntermediateRenderers().GetCount(), 0u);
    EXPECT_EQ(vertices->GetRefCount(), 1);
    // A camera that goes takes its renderers with it.
    Make(nullptr, 0, Matrix4x4f().SetIdentity(), camera);
    DestroySingleObject(camera);
    EXPECT_EQ(vertices->GetRefCount(), 1);
    Object::CleanupAllClasses();
}
} // namespace
