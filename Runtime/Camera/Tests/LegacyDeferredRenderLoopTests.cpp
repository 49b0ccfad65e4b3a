/*
 * Checks the legacy deferred loop, from the rule that sorts its objects to whole runs on a
 * recording device. The first tests build small queues by hand and call the ordering, shadow
 * distance and leftover helpers directly. The loop tests add objects and lights to a shared
 * fixture; its RunPrepass creates a render loop, runs it and copies targets, published textures
 * and draw logs into a Result before the temporaries are released. What a run did is then read
 * from that Result, from the recorded device calls and from the camera events. A last test covers
 * how the loop gets into the player's function table.
 */
#include "Runtime/Camera/LegacyDeferredRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/CameraHDRRequest.h"
#include "Runtime/Camera/Tests/DeferredLoopTestSupport.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/ScreenshotRenderer.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{
// The order is decided by the first field that differs; each row makes one
// field decide and a later field point the other way.
TEST(PrepassObjectOrderTest, FieldsDecideInTurn)
{
    struct Case
    {
        const char* what;
        // With buckets the nearer bucket comes first and exact distance decides only late in the
        // order; without them the larger distance comes first at this stage.
        bool distanceBuckets;
        void (*change)(RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b);
        bool aFirst;
    };
    const Case cases[] = {
        {"sorting key", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             // The key compares as unsigned and ascending: read as signed, 0x80000000 would be
             // negative and b would come first. The queues alone would also put b first.
             na.sortingKey = 1, nb.sortingKey = 0x80000000u;
             a.queue = 2001, b.queue = 2000;
         },
         true},
        {"queue, signed", true,
         [](RenderNode&, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             // Here the comparison is signed, as -5 read as unsigned would sort behind 2000. The
             // lightmap index 7 against a's 0xFFFF would favour b.
             a.queue = -5, b.queue = 2000;
             nb.lightmapIndex = 7;
         },
         true},
        {"distance bucket", true,
         [](RenderNode&, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             // Distances 1 and 4 lie in different buckets, and the nearer one wins before the
             // lightmap indices are looked at.
             a.sortDistance = 1.0f, b.sortDistance = 4.0f;
             nb.lightmapIndex = 7;
         },
         true},
        {"no buckets: the larger distance first", false,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.sortDistance = 1.0f, b.sortDistance = 4.0f; },
         false},
        {"dynamic lightmap in the high half", true,
         [](RenderNode& na, RenderNode& nb, RenderObject&, RenderObject&)
         {
             // The two indices act as one key with the dynamic one on top: 0x10009 for a against
             // 0x20000 for b. With the halves swapped, 0x90001 against 0x2 would put b first.
             na.lightmapIndex = 9, na.dynamicLightmapIndex = 1;
             nb.lightmapIndex = 0, nb.dynamicLightmapIndex = 2;
             na.staticBatchID = 1, nb.staticBatchID = 5;
         },
         true},
        {"static batch, higher first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject&)
         {
             // Higher batch IDs go first, so 5 beats 3, although a's material 9 against b's 0
             // would put it last.
             na.staticBatchID = 5, nb.staticBatchID = 3;
             a.materialID = 9;
         },
         true},
        {"material, signed", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             // As with the queue, a negative ID sorts first. The mesh key, where the higher value
             // wins, would choose b.
             a.materialID = -4, b.materialID = 2;
             b.meshSubsetKey = 9;
         },
         true},
        {"mesh, higher first", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             // The mesh key is unsigned: 0x80000000 is the higher value here but would be below 3
             // as a signed number. The distances 1.0 and 1.5 share a bucket and would favour b.
             a.meshSubsetKey = 0x80000000u, b.meshSubsetKey = 3;
             b.sortDistance = 1.5f;
         },
         true},
        {"distance within a bucket, larger first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             // Both distances fall into one bucket, so the bucket test ties and the exact value
             // decides, this time with the larger first. That is the reverse of the order between
             // buckets.
             a.sortDistance = 1.5f, b.sortDistance = 1.25f;
             na.secondarySortValue = 1, nb.secondarySortValue = 2;
         },
         true},
        {"secondary sort value, higher first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject&, RenderObject&)
         { na.secondarySortValue = 0x8000, nb.secondarySortValue = 3; },
         true},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNode node{};
        // Both nodes start with the highest 16-bit index, so a row that sets a smaller one on a
        // node pulls that node forward.
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        queue.GetNodeArray().push_back(node);
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(2, 0);
        RenderObject a{};
        a.queue = 2000;
        a.sortDistance = 1.0f;
        // b starts as a copy of a and differs in its node index alone, so whatever decides a row
        // comes from its change function.
        RenderObject b = a;
        b.nodeIndex = 1;
        c.change(queue.GetNode(0), queue.GetNode(1), a, b);
        const PrepassObjectOrder order = {&queue, c.distanceBuckets};
        // Asking both ways round, and an object against itself, checks what a sort needs from its
        // comparison: exactly one of two differing objects is less, and no object is less than
        // itself.
        EXPECT_EQ(PrepassObjectLess(order, a, b), c.aFirst) << c.what;
        EXPECT_EQ(PrepassObjectLess(order, b, a), !c.aFirst) << c.what;
        EXPECT_FALSE(PrepassObjectLess(order, a, a)) << c.what;
    }
}

TEST(PrepassObjectOrderTest, EqualObjectsAreEquivalent)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNode node{};
    queue.GetNodeArray().push_back(node);
    queue.GetNodeArray().push_back(node);
    queue.SetNodeCounts(2, 0);
    RenderObject a{};
    RenderObject b{};
    // The node index is the one difference between the two, and it must not act as a tie-break.
    // Sorting may therefore leave equal objects in either order.
    b.nodeIndex = 1;
    const PrepassObjectOrder order = {&queue, true};
    EXPECT_FALSE(PrepassObjectLess(order, a, b));
    EXPECT_FALSE(PrepassObjectLess(order, b, a));
}

TEST(PrepassShadowDistanceTest, DepthAndReachAlongTheViewAxis)
{
    struct Case
    {
        float cameraDepth;
        Vector3f extents;
        bool within;
    };
    // Distance 10; the view axis row is (0.6, 0, -0.8), so the reach of
    // extents (1, 1, 1) is 1.4.
    const Case cases[] = {
        {10.0f, Vector3f(0, 0, 0), true},  // at the distance
        {10.5f, Vector3f(0, 0, 0), false}, // beyond, no extents
        {11.0f, Vector3f(1, 1, 1), true},  // its bounds reach back inside
        {11.5f, Vector3f(1, 1, 1), false}, // reach 1.4 is not enough
        {11.5f, Vector3f(0, 5, 0), false}, // y does not count on this axis
        {-20.0f, Vector3f(0, 0, 0), true}, // behind the camera
    };
    // Row 2 of the matrix is the view axis. Its entries count by absolute value: 0.6 + 0.8 = 1.4
    // for unit extents, so depth 11 reaches back to 9.6 and passes, while 11.5 reaches 10.1 and
    // fails. A signed sum of -0.2 would wrongly reject depth 11.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    worldToCamera.Get(2, 0) = 0.6f;
    worldToCamera.Get(2, 1) = 0.0f;
    worldToCamera.Get(2, 2) = -0.8f;
    for (const Case& c : cases)
    {
        RenderNode node{};
        node.worldAABB.m_Extent = c.extents;
        RenderObject object{};
        object.cameraDepth = c.cameraDepth;
        // The limit itself counts as within, and there is no lower limit: an object at depth -20
        // passes too.
        EXPECT_EQ(PrepassWithinShadowDistance(object, node, worldToCamera, 10.0f), c.within) << c.cameraDepth;
    }
}

// Objects without a pre-pass sub-shader go to the leftovers in draw order;
// only those that receive shadows within the distance grow the bounds.
TEST(PrepassLeftoversTest, ForwardOnlyObjectsInSortedOrder)
{
    struct Object
    {
        // Any index from 0 up means the pre-pass can draw the object, so the rows with 0 and 1
        // both stay out of the leftovers.
        int16_t subShader; // -1: no pre-pass sub-shader, no shader
        int32_t materialID;
        bool receives;
        float cameraDepth;
        float x;
    };
    const Object objects[] = {
        {-1, 40, true, 50.0f, 9.0f}, // beyond the shadow distance
        {0, 10, true, 1.0f, 7.0f},   // drawn by the pre-pass
        {-1, 30, false, 1.0f, 5.0f}, // does not receive
        {-1, 20, true, 1.0f, 3.0f},  {1, 5, false, 1.0f, 1.0f},
    };
    RenderNodeQueue queue(kMemTempAlloc);
    dynamic_array<RenderObject> list(kMemTempAlloc);
    for (const Object& o : objects)
    {
        RenderNode node{};
        node.flags = o.receives ? kReceiveShadowsFlag : 0u;
        node.worldAABB.m_Center = Vector3f(o.x, 0, 0);
        node.worldAABB.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
        queue.GetNodeArray().push_back(node);
        RenderObject object{};
        // Read before the push, the list size is the index of the node just added, which keeps
        // each object paired with its own node.
        object.nodeIndex = static_cast<uint32_t>(list.size());
        object.subShaderIndex = o.subShader;
        object.materialID = o.materialID;
        object.cameraDepth = o.cameraDepth;
        object.queue = 2000;
        list.push_back(object);
    }
    queue.SetNodeCounts(static_cast<uint32_t>(list.size()), 0);
    // Queue, distance and node indices are equal throughout, so the material decides and the list
    // becomes 5, 10, 20, 30, 40. The split relies on this order, since it keeps the objects as it
    // meets them.
    SortPrepassObjects(list, PrepassObjectOrder{&queue, true});
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();

    dynamic_array<RenderObject> leftovers(kMemTempAlloc);
    PrepassReceiverBounds bounds;
    EXPECT_TRUE(bounds.IsEmpty());
    SplitPrepassLeftovers(queue, list, worldToCamera, 10.0f, leftovers, bounds);

    ASSERT_EQ(leftovers.size(), 3u);
    EXPECT_EQ(leftovers[0].materialID, 20);
    EXPECT_EQ(leftovers[1].materialID, 30);
    EXPECT_EQ(leftovers[2].materialID, 40);
    EXPECT_TRUE(bounds.forwardReceivers);
    EXPECT_FALSE(bounds.IsEmpty());
    // Material 20 alone grows the box, 3 - 0.5 to 3 + 0.5. Material 30 does not receive shadows,
    // 40 is at depth 50 against a distance of 10, and 10 does receive but belongs to the pre-pass.
    EXPECT_FLOAT_EQ(bounds.box.m_Min.x, 2.5f);
    EXPECT_FLOAT_EQ(bounds.box.m_Max.x, 3.5f);

    // No forward receivers: the flag is cleared, the bounds stay empty.
    list.resize_uninitialized(2); // materials 5 and 10, both pre-pass
    leftovers.clear();
    PrepassReceiverBounds none;
    // Set beforehand to show that the split writes the flag in both directions and does not merely
    // raise it.
    none.forwardReceivers = true;
    SplitPrepassLeftovers(queue, list, worldToCamera, 10.0f, leftovers, none);
    EXPECT_EQ(leftovers.size(), 0u);
    EXPECT_FALSE(none.forwardReceivers);
    EXPECT_TRUE(none.IsEmpty());
    // An empty box has its minimum at infinity, so the first box added to it replaces the limits
    // entirely.
    EXPECT_TRUE(std::isinf(none.box.m_Min.x));
}
} // namespace

namespace
{
FastPropertyName PrepassTestName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// The loop on the recording device, with a legacy deferred shader of two
// passes (0 multiplies, 1 adds) in the graphics settings.
class PrepassLoopTest : public DeferredLoopTest
{
protected:
    void SetUp() override
    {
        DeferredLoopTest::SetUp();
        // The capability is switched on before the loop's shaders and settings are put in place.
        GetGraphicsCaps().hasDeferredLighting = true;
        // Made on the recording device, which then names its pass states.
        legacyShader =
            MakeForwardShader("Hidden/TestLegacyDeferred", "SubShader { " + MaterialTestPass("Blend DstColor Zero") +
                                                               MaterialTestPass("Blend One One") + " }");
        // The scene shader is made on the fixture's other device. The recording device goes back
        // in before any test draws.
        SetGfxDevice(&device);
        prepass = MakeForwardShader("Test/Prepass", "SubShader { " + MaterialTestPass(LightMode("PrepassBase")) +
                                                        MaterialTestPass(LightMode("PrepassFinal")) + " }");
        SetGfxDevice(&recording);
        SetLegacyShader(legacyShader);
        cullResults.renderingPath = kRenderingPathLegacyDeferred;
        camera->SetRenderingPathSetting(kRenderingPathLegacyDeferred);
        // Takes a reference on the material data, which TearDown gives back.
        prepassMaterial = MakeMaterial(prepass)->AcquireSharedMaterialData();
    }
    void TearDown() override
    {
        BuiltinTextures::DestroyAll();
        // The nodes draw with the pre-pass material data, so they are cleared before its reference
        // is released. The base fixture is torn down last, since this one is built on it.
        ClearNodes();
        prepassMaterial->ReleaseWithLabel(kMemMaterial);
        DeferredLoopTest::TearDown();
    }

    // A null shader is stored as instance ID 0, which leaves the loop without a legacy material to
    // light with.
    void SetLegacyShader(Shader* shader)
    {
        settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting)
            .m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
    }

    // Overwrites the material ID so that a test can choose the draw order: where the earlier
    // fields tie, lower IDs draw first.
    RenderObject& AddPrepassObject(RenderNodeMaterial& slot, Shader* shader, int32_t materialID)
    {
        RenderObject& object = AddLoggedObject(slot, shader);
        object.materialID = materialID;
        return object;
    }

    // A directional main light: drawn as a quad, no volume mesh needed.
    void AddMainLight()
    {
        // The active light stores a pointer to this data, which is why it is a member of the
        // fixture and not a local.
        mainLight.type = kLightDirectional;
        ActiveLight light{};
        light.light = &mainLight;
        light.lightType = kLightDirectional;
        light.isOnScreen = true;
        light.cullingMask = 0xFFFFFFFFu;
        // No shadow map is assigned, and the mask above admits all 32 layers.
        light.shadowMapSlot = -1;
        light.range = 10.0f;
        cullResults.activeLights.lights.push_back(light);
        cullResults.activeLights.hasMainLight = true;
    }

    // Plain values copied from one run, so that tests can look at them after the render loop is
    // deleted. A light buffer format of -1 means the slot held no texture.
    struct Result
    {
        std::vector<uint32_t> leftovers; // node indices
        std::vector<std::string> draws;
        bool depthTargetIsNormals = false;
        bool normalsPublished = false; // "_CameraNormalsTexture" is the normals buffer
        std::string depthTargetName;
        bool resolvedDepth = false;
        // The light-buffer slot's texture: size, format and name.
        int32_t lightBufferWidth = 0, lightBufferHeight = 0, lightBufferFormat = -1;
        std::string lightBufferName;
        bool lightBufferBound = false;    // "_LightBuffer" is the slot's texture
        TextureID lightBufferTexture = 0; // "_LightBuffer"'s texture id
    };

    Result RunPrepass()
    {
        // Logs and events are emptied first, so a test that runs the loop repeatedly sees each run
        // on its own.
        jobLog.clear();
        recording.calls.clear();
        CameraEvents().clear();
        RenderLoop* renderLoop = CreateRenderLoop();
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, renderLoop);
        context->m_WorldToCameraMatrix.SetIdentity();
        DeferredLoopOutput output(kMemTempAlloc);
        RunPrepassRenderLoop(*context, objects, cullResults, output);
        Result result;
        for (const RenderObject& object : output.leftovers)
            result.leftovers.push_back(object.nodeIndex);
        result.draws = jobLog;
        // Null is ruled out first: if no normals buffer was made, the slot is null as well and the
        // comparison would pass for the wrong reason.
        result.depthTargetIsNormals =
            output.depthTarget != nullptr &&
            output.depthTarget == renderLoop->GetTemporary(kBuiltinRenderTextureNormalsSpecSlot);
        result.depthTargetName = output.depthTarget != nullptr ? output.depthTarget->GetName() : "";
        result.resolvedDepth = output.resolvedDepth;
        int32_t count = 0;
        // The published property holds a texture ID and not a texture, so the match with the
        // normals buffer is made on IDs. FindValue gives null when nothing was published.
        const void* normals = GetSharedPassContext()->m_Properties.FindValue(
            kShaderPropertyTexture, PrepassTestName("_CameraNormalsTexture"), count);
        RenderTexture* normalsBuffer = renderLoop->GetTemporary(kBuiltinRenderTextureNormalsSpecSlot);
        result.normalsPublished =
            normals != nullptr && normalsBuffer != nullptr &&
            static_cast<const TexturePropertyValue*>(normals)->texID == normalsBuffer->GetTextureID();
        const void* value = GetSharedPassContext()->m_Properties.FindValue(kShaderPropertyTexture,
                                                                           PrepassTestName("_LightBuffer"), count);
        if (value != nullptr)
            result.lightBufferTexture = static_cast<const TexturePropertyValue*>(value)->texID;
        // The slot is empty when the loop made no light buffer; the Result then keeps its
        // defaults.
        if (RenderTexture* buffer = renderLoop->GetTemporary(kBuiltinRenderTextureLightBufferSlot))
        {
            result.lightBufferWidth = buffer->GetDataWidth();
            result.lightBufferHeight = buffer->GetDataHeight();
            result.lightBufferFormat = buffer->GetColorFormat();
            result.lightBufferName = buffer->GetName();
            result.lightBufferBound = result.lightBufferTexture == buffer->GetTextureID();
        }
        // The buffers above belong to the loop's temporaries, so they are read before this point
        // and not after.
        ReleaseRenderLoopTemporaries(*renderLoop);
        DeleteRenderLoop(renderLoop);
        return result;
    }

    // Compares the whole recorded text, arguments included.
    bool HasCall(const std::string& call) const
    {
        return std::find(recording.calls.begin(), recording.calls.end(), call) != recording.calls.end();
    }
    // Lets the recorder write the expected text itself by issuing the clear, then takes that entry
    // out again. Left in the log, it would satisfy the very search it is meant for.
    std::string ClearCall(uint32_t flags, const ColorRGBA& color)
    {
        const float values[4] = {color.r, color.g, color.b, color.a};
        recording.Clear(flags, values, 1.0f, 0);
        std::string call = recording.calls.back();
        recording.calls.pop_back();
        return call;
    }
    // The blend state a pass of the legacy material sets.
    std::string LegacyPassBlend(int32_t pass)
    {
        Material* material = GetLegacyDeferredMaterial();
        if (material == nullptr)
            return "";
        // Remembers where the log ended, so that only states set by this SetPass are looked at;
        // the last one wins. Without a legacy material the result is empty.
        const size_t before = recording.calls.size();
        material->SetPass(pass, *GetSharedPassContext(), 0);
        std::string blend;
        for (size_t i = before; i < recording.calls.size(); ++i)
            if (recording.calls[i].rfind("SetBlendState", 0) == 0)
                blend = recording.calls[i];
        return blend;
    }
    // The blend state set last before the light's quad.
    std::string BlendBeforeFirstQuad() const
    {
        // Stops at the first quad, so blend states set by later stages do not count. An empty
        // result means that no quad was drawn or no blend state came before it.
        std::string blend;
        for (const std::string& call : recording.calls)
        {
            if (call.rfind("ImmediateBegin", 0) == 0)
                return blend;
            if (call.rfind("SetBlendState", 0) == 0)
                blend = call;
        }
        return "";
    }

    Shader* legacyShader = nullptr;
    Shader* prepass = nullptr;
    SharedMaterialData* prepassMaterial = nullptr;
    LightData mainLight;
};

// Base and final passes draw the pre-pass objects in sorted order; the
// forward-only ones are handed back in that order too; the camera events
// run around each stage.
TEST_F(PrepassLoopTest, StagesDrawPrepassObjectsAndHandBackTheRest)
{
    RenderNodeMaterial prepassSlot = {prepassMaterial, -1};
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    AddPrepassObject(prepassSlot, prepass, 3);
    AddPrepassObject(alwaysSlot, always, 4);
    AddPrepassObject(prepassSlot, prepass, 1);
    AddPrepassObject(alwaysSlot, always, 2);
    // Node 2 is lightmapped: it sorts first and its stencil code lacks 0x40.
    scene->queue.GetNode(2).lightmapIndex = 0;

    const Result result = RunPrepass();
    // Nodes 1 and 3 have materials 4 and 2, so node 3 comes back first.
    EXPECT_EQ(result.leftovers, (std::vector<uint32_t>{3, 1}));
    // Node 2 before node 0, once in the base pass and once in the final pass.
    EXPECT_EQ(result.draws, (std::vector<std::string>{"draw 2", "draw 0", "draw 2", "draw 0"}));
    EXPECT_TRUE(result.depthTargetIsNormals);
    EXPECT_TRUE(result.normalsPublished);
    EXPECT_EQ(CameraEvents(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
    // Shadow distance 0: both are beyond it only when their bounds do not
    // reach back; the test nodes sit at depth 0.
    EXPECT_EQ(StencilRefs(), (std::vector<int32_t>{0x80, 0xC0}));
}

// Without lights a 16 x 16 buffer of "no light" stands in: white for LDR,
// black for HDR. Without the legacy material no light buffer is made and
// the built-in white or black texture is read instead.
TEST_F(PrepassLoopTest, LightBufferWithoutLights)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t hdrFormat = recording.GetDefaultHDRRTFormat();
    // The HDR cases need this format reported as supported. The old value is kept because the
    // capabilities are global and outlive the test.
    const bool savedHDR = caps.renderTextureFormatSupported[hdrFormat];
    caps.renderTextureFormatSupported[hdrFormat] = true;
    RenderNodeMaterial slot = {prepassMaterial, -1};
    AddPrepassObject(slot, prepass, 1);
    // The cases without a material fall back on the built-in white and black textures, so these
    // must exist first.
    BuiltinTextures::Initialize();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    ASSERT_NE(GetBlackTexture(), nullptr);
    struct Case
    {
        bool hdr;
        bool material;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}})
    {
        if (c.hdr)
            RequestHDR(*camera);
        SetLegacyShader(c.material ? legacyShader : nullptr);
        ASSERT_EQ(camera->GetUsingHDR(), c.hdr);
        const Result result = RunPrepass();
        // An LDR buffer holds 2^-light, so no light is 2^0 = 1, or white. An HDR buffer holds the
        // light itself, so no light is 0.
        const ColorRGBA empty = c.hdr ? ColorRGBA(0, 0, 0, 0) : ColorRGBA(1, 1, 1, 1);
        if (c.material)
        {
            EXPECT_EQ(result.lightBufferName, "Fake Light Buffer") << c.hdr;
            EXPECT_EQ(result.lightBufferWidth, 16) << c.hdr;
            EXPECT_EQ(result.lightBufferHeight, 16) << c.hdr;
            // The small buffer has format 0 in HDR too, since it stores nothing but a plain 0 or
            // 1.
            EXPECT_EQ(result.lightBufferFormat, 0) << c.hdr;
            EXPECT_TRUE(result.lightBufferBound) << c.hdr;
            EXPECT_TRUE(HasCall(ClearCall(kGfxClearColor, empty))) << c.hdr;
        }
        else
        {
            EXPECT_EQ(result.lightBufferFormat, -1) << c.hdr;
            EXPECT_EQ(result.lightBufferTexture, (c.hdr ? GetBlackTexture() : GetWhiteTexture())->GetTextureID())
                << c.hdr;
            // Events 6 and 7 are missing compared with a full run: they surround the lighting
            // stage, which does not take place here.
            EXPECT_EQ(CameraEvents(), (std::vector<int32_t>{4, 5, 8, 9})) << c.hdr;
        }
        // The final pass still draws.
        EXPECT_EQ(result.draws, (std::vector<std::string>{"draw 0", "draw 0"})) << c.hdr;
        // Takes back the HDR request so that the next case starts in LDR. It resets the rendering
        // path as well, which therefore has to be set again.
        camera->ResetToDefaults();
        camera->SetRenderingPathSetting(kRenderingPathLegacyDeferred);
    }
    caps.renderTextureFormatSupported[hdrFormat] = savedHDR;
}

// A light makes the full-size light buffer: the device's HDR format and
// pass 1 in HDR, format 0 and pass 0 otherwise, cleared to "no light".
TEST_F(PrepassLoopTest, LightsDrawIntoABufferOfTheCameraRange)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t hdrFormat = recording.GetDefaultHDRRTFormat();
    const bool savedHDR = caps.renderTextureFormatSupported[hdrFormat];
    caps.renderTextureFormatSupported[hdrFormat] = true;
    // Added once for both rounds, as the list of active lights is not emptied between them.
    AddMainLight();
    for (bool hdr : {false, true})
    {
        if (hdr)
            RequestHDR(*camera);
        ASSERT_EQ(camera->GetUsingHDR(), hdr);
        const Result result = RunPrepass();
        EXPECT_EQ(result.lightBufferName, "Light Buffer") << hdr;
        EXPECT_EQ(result.lightBufferWidth, 64) << hdr;
        EXPECT_EQ(result.lightBufferHeight, 32) << hdr;
        EXPECT_EQ(result.lightBufferFormat, hdr ? hdrFormat : 0) << hdr;
        EXPECT_TRUE(result.lightBufferBound) << hdr;
        const ColorRGBA empty = hdr ? ColorRGBA(0, 0, 0, 0) : ColorRGBA(1, 1, 1, 1);
        EXPECT_TRUE(HasCall(ClearCall(kGfxClearColor, empty))) << hdr;
        const std::string lightBlend = BlendBeforeFirstQuad();
        // LDR lights multiply, because 2^-a * 2^-b = 2^-(a + b); HDR lights simply add. The second
        // check makes sure the two passes differ, as otherwise the first would prove nothing.
        EXPECT_EQ(lightBlend, LegacyPassBlend(hdr ? 1 : 0)) << hdr;
        EXPECT_NE(lightBlend, LegacyPassBlend(hdr ? 0 : 1)) << hdr;
        // The passes carry their blending; the material's factors stay unset.
        SharedMaterialData* data = GetLegacyDeferredMaterial()->AcquireSharedMaterialData();
        int32_t count = 0;
        // A null value means the property was never set on the material, so the loop left the
        // blending to the shader's passes.
        EXPECT_EQ(data->properties.FindValue(kShaderPropertyFloat, PrepassTestName("_SrcBlend"), count), nullptr)
            << hdr;
        data->ReleaseWithLabel(kMemMaterial);
        camera->ResetToDefaults();
        camera->SetRenderingPathSetting(kRenderingPathLegacyDeferred);
    }
    caps.renderTextureFormatSupported[hdrFormat] = savedHDR;
}

// The normals buffer keeps the camera's depth and stencil under clear mode
// 4; the final pass clears colour only.
TEST_F(PrepassLoopTest, ClearModeNothingKeepsDepthAndStencil)
{
    for (uint32_t mode : {uint32_t(Camera::kClearSolidColor), uint32_t(Camera::kClearNothing)})
    {
        camera->SetClearFlags(mode);
        RunPrepass();
        // Solid colour clears colour, depth and stencil together; clear mode nothing still clears
        // the colour, since the normals buffer has no earlier contents worth keeping.
        const uint32_t flags = mode == Camera::kClearNothing ? kGfxClearColor : kGfxClearAll;
        EXPECT_TRUE(HasCall(ClearCall(flags, ColorRGBA(0, 0, 0, 0)))) << mode;
        // The count of one also shows that the final pass does not repeat the full clear. The
        // blank at the end of the prefix keeps a longer flag number with the same first digits
        // from matching.
        EXPECT_EQ(CountCalls("Clear " + std::to_string(kGfxClearAll) + " "), mode == Camera::kClearNothing ? 0 : 1)
            << mode;
    }
}

TEST_F(PrepassLoopTest, WithoutANormalsBufferTheFrameIsDrawnForward)
{
    RenderNodeMaterial slot = {prepassMaterial, -1};
    AddPrepassObject(slot, prepass, 2);
    AddPrepassObject(slot, prepass, 1);
    // Without the pool the loop cannot get its normals buffer. The pool is created again right
    // after the run, before the checks, so a failed check cannot leave it missing.
    DestroyTemporaryRenderTexturePool();
    const Result result = RunPrepass();
    CreateTemporaryRenderTexturePool();
    // Both objects have a pre-pass sub-shader and are handed back all the same, so that the
    // forward path can draw them. Node 1 has the lower material ID and leads.
    EXPECT_EQ(result.leftovers, (std::vector<uint32_t>{1, 0})); // in draw order
    EXPECT_TRUE(result.draws.empty());
    EXPECT_FALSE(result.depthTargetIsNormals);
    EXPECT_EQ(
        log.Count("Legacy deferred lighting could not get its normals render texture; the camera is drawn forward"), 1);
}

// The depth target by device: ES 2.0 draws the base pass again into a depth
// texture of its own, ES 3 resolves the depth buffer, others keep the
// normals buffer's binding.
TEST_F(PrepassLoopTest, DepthTargetByRenderer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The cases that end with a depth texture need the depth format to be supported.
    caps.renderTextureFormatSupported[kRTFormatDepth] = true;
    RenderNodeMaterial slot = {prepassMaterial, -1};
    AddPrepassObject(slot, prepass, 1);
    struct Case
    {
        GfxDeviceRenderer renderer;
        const char* depthTarget;
        bool resolved;
        // With one object, base and final pass make two draws; drawing the base pass again for
        // depth makes three.
        size_t draws;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES20, "Deferred BasePassDepth", true, 3},
        {kGfxRendererOpenGLES3x, "Deferred Depth", true, 2},
        {kGfxRendererMetal, "Deferred NormalsSpec", false, 2},
    };
    for (const Case& c : cases)
    {
        // Each case records on a device of its own, which hides the fixture's member of the same
        // name. The shared recorder is set again before this one goes out of scope.
        RecordingGfxDevice device(c.renderer);
        SetGfxDevice(&device);
        const Result result = RunPrepass();
        SetGfxDevice(&recording);
        EXPECT_EQ(result.depthTargetName, c.depthTarget) << c.renderer;
        EXPECT_EQ(result.resolvedDepth, c.resolved) << c.renderer;
        EXPECT_EQ(result.draws.size(), c.draws) << c.renderer;
        // The base-pass depth is cleared whole, as the normals buffer is.
        const std::string clearAll = "Clear " + std::to_string(kGfxClearAll) + " ";
        // On ES 2.0 the second base pass brings its own full clear, hence two there and one on ES
        // 3.
        const auto clears = std::count_if(device.calls.begin(), device.calls.end(),
                                          [&](const std::string& call) { return call.rfind(clearAll, 0) == 0; });
        // (Metal may clear with a quad.)
        if (c.renderer != kGfxRendererMetal)
            EXPECT_EQ(clears, c.renderer == kGfxRendererOpenGLES20 ? 2 : 1) << c.renderer;
    }
}

// The receiver bounds each light's shadow entry starts from, as the shadow
// services see them.
class PrepassReceiverBoundsLighting : public ForwardTestLighting
{
public:
    // Notes the bounds the entry arrives with, then answers as the base class does, so watching
    // does not change the result.
    bool FindCachedShadow(CameraShadowMapCache* cache, ShadowedLight& entry) const override
    {
        bounds.push_back({entry.receiverMin, entry.receiverMax});
        return ForwardTestLighting::FindCachedShadow(cache, entry);
    }
    // Mutable because the override that fills it is const.
    mutable std::vector<std::pair<Vector3f, Vector3f>> bounds;
};

// The light list takes the bounds of the shadow receivers, of both the
// pre-pass objects and the forward-only ones, grown by 0.01 on every side;
// without receivers they stay at +infinity .. -infinity.
TEST_F(PrepassLoopTest, LightListTakesTheReceiverBoundsWithAMargin)
{
    PrepassReceiverBoundsLighting capture;
    SetForwardLightingSource(&capture);
    AddMainLight();
    RenderNodeMaterial prepassSlot = {prepassMaterial, -1};
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        bool prepassReceives, forwardReceives;
        Vector3f min, max;
    };
    // The pre-pass object spans (0.5, 1.5, 2.5) .. (1.5, 2.5, 3.5), the
    // forward-only one (-3, -1, -1) .. (-1, 1, 1).
    const Case cases[] = {
        {"no receivers", false, false, Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)},
        {"pre-pass receiver", true, false, Vector3f(0.49f, 1.49f, 2.49f), Vector3f(1.51f, 2.51f, 3.51f)},
        {"forward-only receiver", false, true, Vector3f(-3.01f, -1.01f, -1.01f), Vector3f(-0.99f, 1.01f, 1.01f)},
        {"both", true, true, Vector3f(-3.01f, -1.01f, -1.01f), Vector3f(1.51f, 2.51f, 3.51f)},
    };
    for (const Case& c : cases)
    {
        // Starts each case from no nodes, so that indices 0 and 1 below are the two objects just
        // added.
        ClearNodes();
        AddPrepassObject(prepassSlot, prepass, 1);
        AddPrepassObject(alwaysSlot, always, 2);
        RenderNode& prepassNode = scene->queue.GetNode(0);
        prepassNode.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
        prepassNode.flags = c.prepassReceives ? kReceiveShadowsFlag : 0u;
        RenderNode& forwardNode = scene->queue.GetNode(1);
        forwardNode.worldAABB = AABB(Vector3f(-2, 0, 0), Vector3f(1, 1, 1));
        forwardNode.flags = c.forwardReceives ? kReceiveShadowsFlag : 0u;
        capture.bounds.clear();
        RunPrepass();
        // One light, so one cache lookup is expected.
        ASSERT_EQ(capture.bounds.size(), 1u) << c.what;
        for (int axis = 0; axis < 3; ++axis)
        {
            // With both receiving, x runs from min(0.5, -3) - 0.01 = -3.01 to max(1.5, -1) + 0.01
            // = 1.51. Without receivers the margin has no effect, as infinity minus 0.01 is still
            // infinity.
            EXPECT_FLOAT_EQ(capture.bounds[0].first[axis], c.min[axis]) << c.what << " axis " << axis;
            EXPECT_FLOAT_EQ(capture.bounds[0].second[axis], c.max[axis]) << c.what << " axis " << axis;
        }
    }
    SetForwardLightingSource(&lighting);
}

TEST(PrepassLoopSlot, ThePlayerGetsThePrepassLoopUnlessOneIsInstalled)
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // The function table is global, so a copy is kept and written back at the end.
    const PlayerSubsystems saved = subsystems;
    // With no functions set, the install is expected to fill the slot with the built-in loop.
    SetRenderLoopFunctions(nullptr);
    InstallRenderManagerSlots();
    EXPECT_EQ(&RunPrepassRenderLoop, GetRenderLoopFunctions().runPrepassRenderLoop);

    RenderLoopFunctions other;
    // An empty function with an address of its own, so comparing pointers shows whether the slot
    // was overwritten.
    other.runPrepassRenderLoop = [](RenderLoopContext&, dynamic_array<RenderObject>&, CullResults&,
                                    DeferredLoopOutput&) {};
    SetRenderLoopFunctions(&other);
    // A second install must leave the occupied slot alone, so a loop set earlier is kept whichever
    // way startup is ordered.
    InstallRenderManagerSlots();
    EXPECT_EQ(other.runPrepassRenderLoop, GetRenderLoopFunctions().runPrepassRenderLoop);

    SetRenderLoopFunctions(nullptr);
    SetScreenshotRenderer(nullptr);
    subsystems = saved;
}
} // namespace
