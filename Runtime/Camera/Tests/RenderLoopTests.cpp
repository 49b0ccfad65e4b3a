/*
 * Runs the render loop with a table of substitute functions that log their calls, and checks how
 * material slots are sorted into object lists, how each rendering path orders its steps, and what
 * is restored or given back afterwards. The fixture builds shaders with chosen queues, a camera
 * and a node queue; a test appends nodes, calls Render and compares the log or the recorded device
 * calls. The functions reach the log through a global pointer that is set between SetUp and
 * TearDown. Each render leaves its context on the loop until the next one starts.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// What the test loops saw, in call order.
struct LoopLog
{
    std::vector<std::string> calls;
    // Copied from the first opaque pass alone; a leftovers pass is logged in calls but does not
    // overwrite this list.
    std::vector<RenderObject> opaque;
    std::vector<RenderObject> transparent;
    // Filled by the deferred test loops.
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    // True makes the later depth pass bind the depth target's own depth surface; false makes it
    // bind the camera's.
    bool resolvedDepth = true;
    bool throwFromForward = false;
    bool fog = true;
    // The render loop holds this context, so it may be read after Render returns, up to the point
    // where the next Render releases it.
    const RenderLoopContext* context = nullptr;
};
// The functions in the table below capture nothing, so this pointer is their way to the running
// test's log. SetUp points it at the fixture's loopLog and TearDown clears it.
LoopLog* g_LoopLog = nullptr;

// Which of the deferred loop's textures the device draws into.
std::string BoundTargets()
{
    // Colour and depth are matched separately, so the depth-normals texture can be reported
    // together with the camera's depth. A texture the test left null is never matched, and
    // surfaces that match nothing add no text.
    GfxDevice& device = *GetGfxDevice();
    const RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle depth = device.GetActiveRenderDepthSurface();
    std::string text;
    for (RenderTexture* texture : {g_LoopLog->depthTarget, g_LoopLog->depthNormals})
        if (texture != nullptr && color == texture->GetColorSurface())
            text += texture == g_LoopLog->depthTarget ? " into the depth target" : " into the depth-normals texture";
    if (g_LoopLog->depthTarget != nullptr && depth == g_LoopLog->depthTarget->GetDepthSurface())
        text += " with its own depth";
    else if (depth == device.GetBackBufferDepthSurface())
        text += " with the camera's depth";
    return text;
}

void TestForwardLoop(RenderLoopContext& context, dynamic_array<RenderObject>& objects, CullResults&, bool opaque,
                     bool leftovers, bool clearCamera)
{
    g_LoopLog->context = &context;
    g_LoopLog->calls.push_back(std::string("forward") + (opaque ? " opaque" : " transparent") +
                               (leftovers ? " leftovers" : "") + (clearCamera ? " clear" : "") +
                               (g_LoopLog->fog ? "" : " without fog") + " " + std::to_string(objects.size()));
    if (opaque && !leftovers)
        g_LoopLog->opaque.assign(objects.begin(), objects.end());
    if (!opaque)
        g_LoopLog->transparent.assign(objects.begin(), objects.end());
    if (g_LoopLog->throwFromForward)
    {
        // Changes the device state before throwing, so wireframe can only end up on again if the
        // caller restores it while the exception unwinds.
        GetGfxDevice()->SetWireframe(false);
        throw std::runtime_error("loop failed");
    }
}

// Draws all but the first opaque object and hands that one back.
void TestDeferredLoop(const char* name, dynamic_array<RenderObject>& opaque, DeferredLoopOutput& output)
{
    g_LoopLog->calls.push_back(std::string(name) + " " + std::to_string(opaque.size()));
    // Two opaque objects give "deferred 2" and then a leftovers pass of 1. An empty list hands
    // back nothing.
    if (opaque.size() > 0)
        output.leftovers.push_back(opaque[0]);
    output.depthTarget = g_LoopLog->depthTarget;
    output.depthNormals = g_LoopLog->depthNormals;
    output.resolvedDepth = g_LoopLog->resolvedDepth;
}

// The initialisers are matched to the members by position, so their order has to follow
// RenderLoopFunctions. The deferred and prepass entries share one body and differ only in the name
// they log, which is how a test tells the two deferred paths apart.
const RenderLoopFunctions kTestLoops = {
    &TestForwardLoop,
    [](RenderLoopContext&, dynamic_array<RenderObject>& opaque, CullResults&, DeferredLoopOutput& output)
    { TestDeferredLoop("deferred", opaque, output); },
    [](RenderLoopContext&, dynamic_array<RenderObject>& opaque, CullResults&, DeferredLoopOutput& output)
    { TestDeferredLoop("prepass", opaque, output); },
    [](RenderLoopContext&) { g_LoopLog->calls.push_back("motion vectors"); },
    [](RenderLoopContext&, const dynamic_array<RenderObject>& objects)
    { g_LoopLog->calls.push_back("depth " + std::to_string(objects.size()) + BoundTargets()); },
    [](RenderLoopContext&, const dynamic_array<RenderObject>& objects, Shader&)
    { g_LoopLog->calls.push_back("depth normals " + std::to_string(objects.size()) + BoundTargets()); },
    [](ImageFilters&, ShaderPassContext&, RenderTexture*, bool, bool afterOpaque, bool, bool)
    { g_LoopLog->calls.push_back(afterOpaque ? "filters after opaque" : "final filters"); },
    [](bool enabled)
    {
        const bool previous = g_LoopLog->fog;
        g_LoopLog->fog = enabled;
        return previous;
    },
};

Material* g_SkyboxMaterial = nullptr;

struct DispatchQueueOwner : ThreadSharedObject
{
    DispatchQueueOwner() : queue(kMemTempJobAlloc) {}
    RenderNodeQueue queue;
};

// One node slot as a test describes it.
struct TestSlot
{
    Shader* shader;
    // -1 leaves the choice to the shader; 0 and above override it, so 0 is a real queue and not a
    // missing value.
    int32_t customQueue;
    int32_t subMesh;
};

// Gives each test a recording device, the logging loop functions, a camera and an empty node
// queue. It also owns the materials and slot arrays that nodes refer to by raw pointer, so these
// must live as long as the nodes are rendered.
class RenderLoopTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        MaterialTest::SetUp();
        renderType = GetShaderTagRegistry()->GetID("RenderType");
        // Geometry is queue 2000, so these two shaders land on 2500 and 2501, the two sides of the
        // border between opaque and transparent. Their different RenderType tags select different
        // sub-shaders of the replacement, and the untagged shader selects none.
        queue2500 = MakeQueueShader("Test/Queue2500", "\"Queue\" = \"Geometry+500\" \"RenderType\" = \"Opaque\"");
        queue2501 = MakeQueueShader("Test/Queue2501", "\"Queue\" = \"Geometry+501\" \"RenderType\" = \"Glass\"");
        untagged = MakeQueueShader("Test/Untagged", "\"Queue\" = \"Geometry+100\"");
        // Sub-shader 0 answers the Opaque tag with queue 2100 and sub-shader 1 answers Glass with
        // queue 3000, so the resulting queue tells which one was picked.
        replacement = MakeShader("Shader \"Test/Replace\" { SubShader { Tags { \"RenderType\" = \"Opaque\" "
                                 "\"Queue\" = \"Geometry+100\" } " +
                                 MaterialTestPass("") +
                                 " } SubShader { Tags { \"RenderType\" = \"Glass\" \"Queue\" = \"Transparent\" } " +
                                 MaterialTestPass("") + " } }");
        // The asset build leaves the queue and active sub-shader unchosen.
        for (Shader* shader : {queue2500, queue2501, untagged, replacement})
            shader->GetRuntimeShader()->ChooseSubShaders();
        // The shaders are built; every call from here on is recorded.
        SetGfxDevice(&recording);
        SetRenderLoopFunctions(&kTestLoops);
        g_LoopLog = &loopLog;
        // The image-filter chains run with the shared pass context.
        CreateSharedPassContext();

        camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        made.push_back(camera);
        camera->ResetToDefaults();
        camera->SetClearFlags(Camera::kClearSkybox);
        g_SkyboxMaterial = MakeMaterial(lit);
        CameraRenderSetupHooks hooks;
        hooks.getSceneSkyboxMaterial = [] { return g_SkyboxMaterial; };
        hooks.drawSkybox = [](Camera&, Material&) { g_LoopLog->calls.push_back("skybox"); };
        SetCameraRenderSetupHooks(&hooks);
        surface.width = 64;
        surface.height = 32;
        RenderSurface* color = &surface;
        camera->SetTargetBuffers(nullptr, 1, &color, nullptr, nullptr);
        // Render textures of the default format and depth textures can be made.
        GraphicsCaps& caps = GetGraphicsCaps();
        savedFormats[0] = caps.renderTextureFormatSupported[0];
        savedFormats[1] = caps.renderTextureFormatSupported[kRTFormatDepth];
        caps.renderTextureFormatSupported[0] = true;
        caps.renderTextureFormatSupported[kRTFormatDepth] = true;
        renderLoop = CreateRenderLoop();
        owner = KavelNew<DispatchQueueOwner>(kMemTempJobAlloc);
    }
    void TearDown() override
    {
        // The loop still holds the context of the last render, and that context refers to the
        // owner's queue, so the loop goes first and the fixture's reference to the owner after it.
        DeleteRenderLoop(renderLoop);
        owner->ReleaseWithLabel(kMemTempJobAlloc);
        DestroySharedPassContext();
        g_LoopLog = nullptr;
        SetRenderLoopFunctions(nullptr);
        SetCameraRenderSetupHooks(nullptr);
        GetGraphicsCaps().renderTextureFormatSupported[0] = savedFormats[0];
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatDepth] = savedFormats[1];
        MaterialTest::TearDown();
    }

    // A created texture with colour and depth surfaces.
    RenderTexture* MakeTexture()
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        made.push_back(texture);
        texture->ResetToDefaults();
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->AwakeAfterLoad(4);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    Shader* MakeQueueShader(const char* name, const std::string& tags)
    {
        return MakeShader(std::string("Shader \"") + name + "\" { SubShader { Tags { " + tags + " } " +
                          MaterialTestPass("") + " } }");
    }

    SharedMaterialData& MakeMaterialData(Shader* shader)
    {
        // Each entry has its own allocation, so the references and pointers handed out stay valid
        // while the vector grows. The ID is computed after the insertion: the first material gets
        // 101, the second 102.
        materials.push_back(std::make_unique<SharedMaterialData>());
        materials.back()->shader = shader;
        materials.back()->ownerInstanceID = static_cast<InstanceID>(100 + materials.size());
        return *materials.back();
    }

    // Appends a node with one material slot per entry, each with a material
    // of its own, its bounds centred at center.
    RenderNode& AddNode(const std::vector<TestSlot>& slots, const Vector3f& center = Vector3f(0, 0, -5))
    {
        std::vector<RenderNodeMaterial> entries;
        std::vector<int32_t> slotSubMeshes;
        for (const TestSlot& slot : slots)
        {
            entries.push_back({&MakeMaterialData(slot.shader), slot.customQueue});
            slotSubMeshes.push_back(slot.subMesh);
        }
        return AddNode(std::move(entries), std::move(slotSubMeshes), center);
    }

    // Appends a node with the given slot entries and sub-meshes.
    RenderNode& AddNode(std::vector<RenderNodeMaterial> entries, std::vector<int32_t> slotSubMeshes,
                        const Vector3f& center = Vector3f(0, 0, -5))
    {
        dynamic_array<RenderNode>& nodes = owner->queue.GetNodeArray();
        RenderNode node{};
        node.worldAABB = AABB(center, Vector3f(1, 1, 1));
        node.materialCount = static_cast<int32_t>(entries.size());
        slotMaterials.push_back(std::move(entries));
        subMeshes.push_back(std::move(slotSubMeshes));
        // The pointers go to the heap buffers of the inner vectors. When the outer vectors grow
        // they move the inner ones, which keeps those buffers in place, so the pointers in earlier
        // nodes still hold.
        node.materials = slotMaterials.back().data();
        node.subMeshIndices = subMeshes.back().data();
        nodes.push_back(node);
        // Counts all nodes as visible and none as appended behind them. A test that wants another
        // split has to call SetNodeCounts after its last AddNode, since each AddNode sets both
        // counts again.
        owner->queue.SetNodeCounts(static_cast<uint32_t>(nodes.size()), 0);
        return nodes.back();
    }

    // Ends the previous render first, as the camera does.
    void Render(int32_t path, bool skipQueueCallbackNodes = false)
    {
        // The new context is stored on the loop and DoRenderLoop works from there, so the old one
        // is released first. Nodes stay in the queue, so a later Render draws them again unless
        // the test cleans it up.
        ReleaseRenderLoopTemporaries(*renderLoop);
        CreateRenderLoopContext(camera, *owner, owner->queue, renderLoop);
        DoRenderLoop(*renderLoop, path, cullResults, nullptr, skipQueueCallbackNodes);
    }

    RecordingGfxDevice recording;
    bool savedFormats[2] = {};
    LoopLog loopLog;
    int32_t renderType = -1;
    Shader* queue2500 = nullptr;
    Shader* queue2501 = nullptr;
    Shader* untagged = nullptr;
    Shader* replacement = nullptr;
    Camera* camera = nullptr;
    RenderSurface surface{};
    RenderLoop* renderLoop = nullptr;
    DispatchQueueOwner* owner = nullptr;
    CullResults cullResults;
    std::vector<std::unique_ptr<SharedMaterialData>> materials;
    std::vector<std::vector<RenderNodeMaterial>> slotMaterials;
    std::vector<std::vector<int32_t>> subMeshes;
};

// A queue of up to 2500 goes to the opaque list, 2501 and above to the transparent one. The queue
// is the node's custom value unless that is -1; then it comes from the matching replacement
// sub-shader or, without a replacement, from the material's shader.
TEST_F(RenderLoopTest, EachSlotGoesToTheListOfItsQueue)
{
    struct Case
    {
        const char* name;
        int shader; // 0 queue 2500, 1 queue 2501, 2 without the replacement tag
        int32_t customQueue;
        bool replace;
        int32_t queue; // -1: the slot adds nothing
        int32_t subShader;
    };
    // In the seventh case the glass shader picks replacement sub-shader 1, whose queue is 3000,
    // yet the custom queue 2000 decides: the object is opaque and still reports sub-shader 1.
    // Without a replacement the index stays -1.
    const Case cases[] = {
        {"shader queue 2500 is opaque", 0, -1, false, 2500, -1},
        {"shader queue 2501 is transparent", 1, -1, false, 2501, -1},
        {"custom queue 0 counts", 1, 0, false, 0, -1},
        {"custom queue 2501 over an opaque shader", 0, 2501, false, 2501, -1},
        {"replacement sub-shader's queue", 0, -1, true, 2100, 0},
        {"second replacement sub-shader", 1, -1, true, 3000, 1},
        {"the node's queue over the replacement's", 1, 2000, true, 2000, 1},
        {"no replacement tag: not drawn", 2, -1, true, -1, -1},
    };
    Shader* const shaders[] = {queue2500, queue2501, untagged};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        owner->queue.Cleanup();
        loopLog = LoopLog();
        cullResults.replacementShader = c.replace ? replacement : nullptr;
        cullResults.replacementTag = c.replace ? renderType : -1;
        AddNode({{shaders[c.shader], c.customQueue, 0}});
        Render(kRenderingPathForward);

        const bool opaque = c.queue >= 0 && c.queue <= 2500;
        const bool transparent = c.queue > 2500;
        ASSERT_EQ(loopLog.opaque.size(), opaque ? 1u : 0u);
        ASSERT_EQ(loopLog.transparent.size(), transparent ? 1u : 0u);
        if (c.queue < 0)
            continue;
        const RenderObject& object = opaque ? loopLog.opaque[0] : loopLog.transparent[0];
        EXPECT_EQ(object.queue, c.queue);
        EXPECT_EQ(object.subShaderIndex, c.subShader);
        EXPECT_EQ(object.shader, c.replace ? replacement : shaders[c.shader]);
        EXPECT_EQ(loopLog.context->m_HasReplacementShader, c.replace);
    }
}

// Node 0 casts shadows only and node 2 lies beyond the visible count, so both objects must come
// from node 1, one in each list. Their nodeIndex is the position in the queue, where the skipped
// node 0 still has its place.
TEST_F(RenderLoopTest, VisibleNodesAddOneObjectPerSlotUnlessTheyOnlyCastShadows)
{
    RenderNode& shadowsOnly = AddNode({{queue2500, -1, 0}, {queue2500, -1, 1}});
    // Mode 3 in the shadow bits keeps the node out of both lists although it counts as visible;
    // mode 1, set on the next node, leaves it drawn.
    shadowsOnly.flags = 3u << kShadowCastingShift;
    RenderNode& twoSlots = AddNode({{queue2500, -1, 3}, {queue2501, -1, 0x10005}});
    twoSlots.meshSortID = 9;
    twoSlots.flags = 1u << kShadowCastingShift;
    // AddNode counts this node as visible at first. Once the counts are changed to 2 and 1, its
    // opaque slot adds nothing.
    AddNode({{queue2500, -1, 0}});
    // The last node was appended after the visible ones.
    owner->queue.SetNodeCounts(2, 1);
    Render(kRenderingPathForward);

    ASSERT_EQ(loopLog.opaque.size(), 1u);
    ASSERT_EQ(loopLog.transparent.size(), 1u);
    const RenderObject& first = loopLog.opaque[0];
    const RenderObject& second = loopLog.transparent[0];
    EXPECT_EQ(first.nodeIndex, 1u);
    EXPECT_EQ(first.materialIndex, 0);
    EXPECT_EQ(first.subsetIndex, 3);
    // The mesh sort ID fills the upper 16 bits and the sub-mesh the lower: 9 and 3 give 0x90003.
    EXPECT_EQ(first.meshSubsetKey, (9u << 16) | 3u);
    EXPECT_EQ(first.materialID, twoSlots.materials[0].sharedMaterialData->ownerInstanceID);
    EXPECT_EQ(second.nodeIndex, 1u);
    EXPECT_EQ(second.materialIndex, 1);
    // The slot's sub-mesh is 0x10005. Only its low 16 bits are kept, so the extra bit cannot spill
    // into the sort ID part of the key, which is 0x90005.
    EXPECT_EQ(second.subsetIndex, 5);
    EXPECT_EQ(second.meshSubsetKey, (9u << 16) | 5u);
    EXPECT_EQ(second.materialID, twoSlots.materials[1].sharedMaterialData->ownerInstanceID);
}

TEST_F(RenderLoopTest, ListsKeepNodeAndSlotOrderWhenNodesShareMaterials)
{
    // Every node has the same five slots over three shared materials and an
    // empty one; the lists outgrow one object per node. The camera looks
    // down -z from the origin.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    camera->SetWorldToCameraMatrix(worldToCamera);
    SharedMaterialData& opaque = MakeMaterialData(queue2500);
    SharedMaterialData& glass = MakeMaterialData(queue2501);
    SharedMaterialData& plain = MakeMaterialData(untagged);
    constexpr uint32_t kNodes = 40;
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        // Slot 0 uses the node's index as its sub-mesh, so subsets differ between nodes even where
        // the material is shared. Slot 2 has slot 0's material, but its custom queue 3000 moves it
        // to the transparent list. Slot 3 has no material and adds nothing.
        RenderNode& node = AddNode({{&opaque, -1}, {&glass, -1}, {&opaque, 3000}, {nullptr, -1}, {&plain, -1}},
                                   {static_cast<int32_t>(i), 0, 1, 0, 2}, Vector3f(0, 0, -1.0f - i));
        node.meshSortID = i;
    }

    struct Expected
    {
        uint16_t slot;
        int16_t queue;
        int16_t subShader;
    };
    struct Case
    {
        const char* name;
        bool replace;
        std::vector<Expected> opaque;
        std::vector<Expected> transparent;
    };
    const Case cases[] = {
        {"material shaders", false, {{0, 2500, -1}, {4, 2100, -1}}, {{1, 2501, -1}, {2, 3000, -1}}},
        {"replacement shader", true, {{0, 2100, 0}}, {{1, 3000, 1}, {2, 3000, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the log is reset: both cases draw the same 40 nodes, so a queue or sub-shader
        // carried over from the first case would fail the second.
        loopLog = LoopLog();
        cullResults.replacementShader = c.replace ? replacement : nullptr;
        cullResults.replacementTag = c.replace ? renderType : -1;
        Render(kRenderingPathForward);

        const std::pair<const std::vector<RenderObject>*, const std::vector<Expected>*> lists[] = {
            {&loopLog.opaque, &c.opaque}, {&loopLog.transparent, &c.transparent}};
        for (const auto& [objects, expected] : lists)
        {
            ASSERT_EQ(objects->size(), kNodes * expected->size());
            for (size_t k = 0; k < objects->size(); ++k)
            {
                const RenderObject& object = (*objects)[k];
                // Objects are expected node by node and, within a node, slot by slot. With two
                // expected slots, k = 5 is node 2 and entry 1, which is slot 4 in the opaque list
                // of the first case.
                const Expected& slot = (*expected)[k % expected->size()];
                const uint32_t node = static_cast<uint32_t>(k / expected->size());
                SCOPED_TRACE(k);
                EXPECT_EQ(object.nodeIndex, node);
                EXPECT_EQ(object.materialIndex, slot.slot);
                EXPECT_EQ(object.queue, slot.queue);
                EXPECT_EQ(object.subShaderIndex, slot.subShader);
                const RenderNodeMaterial& entry = owner->queue.GetNode(node).materials[slot.slot];
                EXPECT_EQ(object.materialID, entry.sharedMaterialData->ownerInstanceID);
                EXPECT_EQ(object.shader, c.replace ? replacement : entry.sharedMaterialData->shader);
                const uint32_t subset = static_cast<uint32_t>(owner->queue.GetNode(node).subMeshIndices[slot.slot]);
                EXPECT_EQ(object.subsetIndex, subset);
                EXPECT_EQ(object.meshSubsetKey, (node << 16) | subset);
                const float depth = 1.0f + static_cast<float>(node);
                // Each centre lies on the view axis, so the squared distance is the depth squared:
                // node 4 at z -5 has depth 5 and sort distance -25.
                EXPECT_FLOAT_EQ(object.cameraDepth, depth);
                EXPECT_FLOAT_EQ(object.sortDistance, -depth * depth);
            }
        }
    }
}

// The sorting fudge of 0.5 is subtracted in both modes. The orthographic value is -7 - 0.5 = -7.5.
// The perspective one is -(1 + 4 + 25) - 0.5 = -30.5, measured from the world origin, so the view
// matrix set here changes cameraDepth to 7 but not this distance.
TEST_F(RenderLoopTest, SortDistanceIsViewDepthForOrthographicCamerasElseMinusSquaredDistance)
{
    // The view looks down -z from z = 2: the node at z -5 lies 7 in front.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    worldToCamera.Get(2, 3) = -2.0f;
    camera->SetWorldToCameraMatrix(worldToCamera);
    cullResults.sceneCullParameters.cullingMask = 0x21;
    struct Case
    {
        bool orthographic;
        float sortDistance;
    };
    for (const Case& c : {Case{true, -7.0f - 0.5f}, Case{false, -(1.0f + 4.0f + 25.0f) - 0.5f}})
    {
        SCOPED_TRACE(c.orthographic);
        owner->queue.Cleanup();
        camera->SetOrthographic(c.orthographic);
        AddNode({{queue2500, -1, 0}}, Vector3f(1, 2, -5)).sortingFudge = 0.5f;
        // The same flag is passed as skipQueueCallbackNodes, so the two cases also cover both
        // values of that setting in the context.
        Render(kRenderingPathForward, c.orthographic);

        ASSERT_EQ(loopLog.opaque.size(), 1u);
        EXPECT_FLOAT_EQ(loopLog.opaque[0].sortDistance, c.sortDistance);
        EXPECT_FLOAT_EQ(loopLog.opaque[0].cameraDepth, 7.0f);
        const RenderLoopContext& context = *loopLog.context;
        EXPECT_EQ(context.m_SortByViewDepth, c.orthographic);
        EXPECT_EQ(context.m_SkipQueueCallbackNodes, c.orthographic);
        EXPECT_FLOAT_EQ(context.m_WorldToCameraMatrix.Get(2, 3), -2.0f);
        EXPECT_FLOAT_EQ(context.m_RenderRectangle.width, 64.0f);
        EXPECT_FLOAT_EQ(context.m_RenderRectangle.height, 32.0f);
        EXPECT_EQ(context.m_CullingParameters.cullingMask, 0x21u);
    }
}

// The log is compared as a whole, so a missing, additional or reordered step fails. The forward
// paths have no depth step although the camera asks for depth textures; the deferred paths end
// with one.
TEST_F(RenderLoopTest, EachPathRunsItsLoopsInOrder)
{
    // The deferred paths hand back depth textures; the camera asks for both.
    RenderTexture* depth = MakeTexture();
    camera->SetDepthTextureMode(3);

    struct Case
    {
        int32_t path;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> forward = {"forward opaque clear 2", "skybox", "motion vectors",
                                              "filters after opaque", "forward transparent 1"};
    // Deferred shading draws its leftovers without fog, while the prepass path keeps it. The
    // transparent line has no fog remark in either, so fog must be back on by then.
    const Case cases[] = {
        {kRenderingPathVertexLit, forward},
        {kRenderingPathForward, forward},
        {kRenderingPathLegacyDeferred,
         {"prepass 2", "forward opaque leftovers 1", "skybox", "motion vectors", "filters after opaque",
          "forward transparent 1", "depth 1 into the depth target with its own depth"}},
        {kRenderingPathDeferredShading,
         {"deferred 2", "forward opaque leftovers without fog 1", "skybox", "motion vectors", "filters after opaque",
          "forward transparent 1", "depth 1 into the depth target with its own depth"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        owner->queue.Cleanup();
        loopLog = LoopLog();
        loopLog.depthTarget = depth;
        AddNode({{queue2500, -1, 0}, {queue2500, -1, 1}, {queue2501, -1, 2}});
        // Drops the calls of earlier renders and of the set-up, so the SetSRGBWrite 0 searched for
        // below belongs to this path.
        recording.calls.clear();
        Render(c.path);
        EXPECT_EQ(loopLog.calls, c.calls);
        EXPECT_TRUE(loopLog.fog);
        EXPECT_NE(std::find(recording.calls.begin(), recording.calls.end(), "SetSRGBWrite 0"), recording.calls.end());
    }
}

TEST_F(RenderLoopTest, DeferredDepthTexturesReceiveWhatTheCameraAsksFor)
{
    auto* settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
    made.push_back(settings);
    SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
    BuiltinShaderSettings& depthNormalsShader = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    // The logging function ignores the shader it is given, so any shader that can be found by its
    // instance ID will do here.
    depthNormalsShader.m_Shader.SetInstanceID(replacement->GetInstanceID());
    RenderTexture* depth = MakeTexture();
    RenderTexture* normals = MakeTexture();
    GraphicsCaps& caps = GetGraphicsCaps();

    struct Case
    {
        const char* name;
        // 1 asks for the depth texture, 2 for the depth-normals texture and 3 for both.
        int32_t depthTextureMode;
        bool depthSupported;
        bool resolvedDepth;
        // 0 switches the built-in shader off and the depth-normals steps with it; 1 leaves them
        // on.
        int32_t depthNormalsMode;
        std::vector<std::string> calls;
    };
    const std::string intoNormals = " into the depth-normals texture with the camera's depth";
    // The depth-normals texture is filled in two steps, for the leftovers and for the transparent
    // objects, and the depth step comes between them when both textures are asked for.
    const Case cases[] = {
        {"depth into the target's own surfaces",
         1,
         true,
         true,
         1,
         {"depth 1 into the depth target with its own depth"}},
        {"depth with the camera's depth surface",
         1,
         true,
         false,
         1,
         {"depth 1 into the depth target with the camera's depth"}},
        {"no depth render textures", 1, false, true, 1, {}},
        {"depth-normals for leftovers and transparent objects",
         2,
         true,
         true,
         1,
         {"depth normals 1" + intoNormals, "depth normals 1" + intoNormals}},
        {"depth-normals switched off", 2, true, true, 0, {}},
        {"both",
         3,
         true,
         true,
         1,
         {"depth normals 1" + intoNormals, "depth 1 into the depth target with its own depth",
          "depth normals 1" + intoNormals}},
    };
    // The single opaque object is also the one the deferred loop hands back, so leftovers and
    // transparent objects number one each.
    AddNode({{queue2500, -1, 0}, {queue2501, -1, 0}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera->SetDepthTextureMode(c.depthTextureMode);
        caps.renderTextureFormatSupported[kRTFormatDepth] = c.depthSupported;
        depthNormalsShader.m_Mode = c.depthNormalsMode;
        loopLog = LoopLog();
        loopLog.depthTarget = depth;
        loopLog.depthNormals = normals;
        loopLog.resolvedDepth = c.resolvedDepth;
        Render(kRenderingPathDeferredShading);
        std::vector<std::string> calls;
        // Keeps the "depth 1" and "depth normals 1" lines; "deferred 1" differs at the third
        // letter and is dropped.
        for (const std::string& call : loopLog.calls)
            if (call.rfind("depth", 0) == 0)
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
    }
    SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
}

TEST_F(RenderLoopTest, TheWireframeSettingIsRestoredOnEveryWayOut)
{
    AddNode({{queue2500, -1, 0}});
    for (bool throws : {false, true})
    {
        SCOPED_TRACE(throws);
        // The recorder starts with wireframe on. When nothing is thrown the loop function does not
        // touch it, so the calls collected below come from the render itself; when it throws, the
        // last call must still be the restoring one.
        recording.wireframe = true;
        recording.calls.clear();
        loopLog.throwFromForward = throws;
        if (throws)
            EXPECT_THROW(Render(kRenderingPathForward), std::runtime_error);
        else
            Render(kRenderingPathForward);
        std::vector<std::string> wireframe;
        for (const std::string& call : recording.calls)
            if (call.rfind("SetWireframe", 0) == 0)
                wireframe.push_back(call);
        ASSERT_FALSE(wireframe.empty());
        EXPECT_EQ(wireframe.back(), "SetWireframe 1");
    }
}

TEST_F(RenderLoopTest, TemporariesGoBackToThePoolAndSlotOneReadsTheActiveTarget)
{
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    CreateRenderLoopContext(camera, *owner, owner->queue, renderLoop);
    RenderTexture* lightBuffer = pool.Get(16, 16, 0, 0, kTempRTDeferredCreation, 0, 0, 1);
    RenderTexture* motion = pool.Get(16, 16, 0, 0, kTempRTDeferredCreation, 0, 0, 1);
    ASSERT_NE(lightBuffer, nullptr);
    ASSERT_NE(motion, nullptr);
    renderLoop->SetTemporary(8, lightBuffer);
    renderLoop->SetTemporary(15, motion);
    renderLoop->SetTemporary(16, motion); // outside the slots: dropped
    EXPECT_EQ(renderLoop->GetTemporary(8), lightBuffer);
    EXPECT_EQ(renderLoop->GetTemporary(16), nullptr);

    // Slot 1 is whatever colour target is active, not a stored texture.
    renderLoop->SetTemporary(1, motion);
    ASSERT_TRUE(lightBuffer->Create());
    RenderTexture::SetActive(lightBuffer);
    EXPECT_EQ(renderLoop->GetTemporary(1), lightBuffer);
    RenderTexture::SetActive(nullptr);
    // Motion was passed to slot 1 before, so a null here shows that the getter does not return a
    // stored value for this slot.
    EXPECT_EQ(renderLoop->GetTemporary(1), nullptr);
    // Leaves slot 15 as the only one that can hold motion, so the release gives it back once.
    renderLoop->SetTemporary(1, nullptr);

    ReleaseRenderLoopTemporaries(*renderLoop);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    // Released textures are kept for reuse, not destroyed: both are free in the pool, including
    // motion, on which the test never called Create.
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    for (int32_t slot = 0; slot < kRenderLoopTemporaryCount; ++slot)
        EXPECT_EQ(renderLoop->temporaries[slot], nullptr) << slot;
    EXPECT_EQ(renderLoop->context, nullptr);
    DestroyTemporaryRenderTexturePool();
}
} // namespace
