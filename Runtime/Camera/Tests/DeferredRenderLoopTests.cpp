#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/Tests/CameraHDRRequest.h"
#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <cstring>

namespace
{
std::vector<int32_t>& DeferredCameraEvents()
{
    static std::vector<int32_t> events;
    return events;
}

// The order is decided by the first field that differs; each row makes one
// field decide and a later field point the other way.
TEST(DeferredRecordOrderTest, FieldsDecideInTurn)
{
    struct Case
    {
        const char* what;
        bool frontToBack;
        void (*change)(RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b);
        bool aFirst;
    };
    const Case cases[] = {
        {"sorting key", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject& b)
         {
             na.sortingKey = 1, nb.sortingKey = 2;
             a.queue = 2001, b.queue = 2000;
         },
         true},
        {"queue", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             a.queue = 2000, b.queue = 2001;
             a.sortDistance = 8.0f, b.sortDistance = 1.0f;
         },
         true},
        {"distance bucket", true,
         [](RenderNode& na, RenderNode&, RenderObject& a, RenderObject& b)
         {
             a.sortDistance = 1.0f, b.sortDistance = 4.0f;
             na.lightmapIndex = 7;
         },
         true},
        {"no buckets: the larger distance first", false,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b) { a.sortDistance = 1.0f, b.sortDistance = 4.0f; },
         false},
        {"lightmaps", true,
         [](RenderNode& na, RenderNode& nb, RenderObject&, RenderObject&)
         {
             na.dynamicLightmapIndex = 1, nb.dynamicLightmapIndex = 2;
             na.staticBatchID = 1, nb.staticBatchID = 5;
         },
         true},
        {"static batch, higher first", true,
         [](RenderNode& na, RenderNode& nb, RenderObject& a, RenderObject&)
         {
             na.staticBatchID = 5, nb.staticBatchID = 3;
             a.materialID = 9;
         },
         true},
        {"material", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             a.materialID = -4, b.materialID = 2;
             b.meshSubsetKey = 9;
         },
         true},
        {"mesh, higher first", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             a.meshSubsetKey = 0x80000000u, b.meshSubsetKey = 3;
             b.sortDistance = 1.5f;
         },
         true},
        {"distance, larger first", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b) { a.sortDistance = 1.5f, b.sortDistance = 1.25f; },
         true},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNode node{};
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        queue.GetNodeArray().push_back(node);
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(2, 0);
        RenderObject a{};
        a.queue = 2000;
        a.sortDistance = 1.0f;
        RenderObject b = a;
        b.nodeIndex = 1;
        c.change(queue.GetNode(0), queue.GetNode(1), a, b);
        const DeferredRecordOrder order = {&queue, c.frontToBack};
        EXPECT_EQ(CompareDeferredRecords(order, a, b), c.aFirst) << c.what;
        EXPECT_EQ(CompareDeferredRecords(order, b, a), !c.aFirst) << c.what;
        EXPECT_FALSE(CompareDeferredRecords(order, a, a)) << c.what;
    }
}

TEST(DeferredStencilTest, LayerBitsAndLightMasks)
{
    LayerStencilBits table;
    // Six excluded layers: the four lowest get bits 3, 2, 1, 0.
    BuildLayerStencilBits(table, (1u << 2) | (1u << 5) | (1u << 6) | (1u << 9) | (1u << 20) | (1u << 31));
    EXPECT_EQ(table.count, 6);
    const int32_t expected[][2] = {{2, 3}, {5, 2}, {6, 1}, {9, 0}, {20, -1}, {31, -1}, {0, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(table.bits[e[0]], e[1]) << "layer " << e[0];

    const struct
    {
        uint32_t cullingMask;
        uint32_t mask;
    } lights[] = {
        {0xFFFFFFFFu, 0},                      // all layers
        {~(1u << 5), 1u << 2},                 // excludes layer 5
        {~((1u << 2) | (1u << 9)), 0x9},       // layers 2 and 9
        {~((1u << 20) | (1u << 31)), 0},       // layers without a bit
        {0, 0xF},                              // nothing included
    };
    for (const auto& light : lights)
        EXPECT_EQ(ComputeLightStencilMask(light.cullingMask, table), light.mask) << std::hex << light.cullingMask;

    BuildLayerStencilBits(table, 0);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(ComputeLightStencilMask(~1u, table), 0u);
}

TEST(DeferredStencilTest, GBufferCodeOfAnObject)
{
    LayerStencilBits table;
    BuildLayerStencilBits(table, (1u << 4) | (1u << 8));
    LightmapSnapshot snapshot{};
    snapshot.flags = kSnapshotHasLightProbes;
    struct Case
    {
        const char* what;
        uint16_t lightmapIndex;
        uint32_t nodeFlags;
        uint8_t recordFlags;
        int32_t layer;
        uint32_t code;
    };
    const uint32_t probes = kLightProbeUsageBlendProbes << kLightProbeUsageShift;
    const Case cases[] = {
        {"plain, in shadow distance", 0xFFFF, 0, kDeferredRecordInShadowDistance, 0, 0xC0},
        {"beyond the shadow distance", 0xFFFF, 0, 0, 0, 0xE0},
        {"lightmapped", 3, 0, kDeferredRecordInShadowDistance, 0, 0x80},
        {"probe-lit", 0xFFFF, probes, kDeferredRecordInShadowDistance, 0, 0x80},
        {"first excluded layer", 0xFFFF, 0, kDeferredRecordInShadowDistance, 4, 0xC8},
        {"second excluded layer", 0xFFFF, 0, kDeferredRecordInShadowDistance, 8, 0xC4},
    };
    for (const Case& c : cases)
    {
        RenderNode node{};
        node.lightmapIndex = c.lightmapIndex;
        node.dynamicLightmapIndex = 0xFFFF;
        node.flags = c.nodeFlags;
        node.layer = c.layer;
        EXPECT_EQ(ComputeGBufferStencilRef(node, c.recordFlags, table, snapshot), c.code) << c.what;
    }
}

// The loop on the recording device, with a deferred shading shader of two
// passes in the graphics settings and G-buffer targets from the pool.
class DeferredShadingLoopTest : public ForwardShaderRenderLoopTest
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        saved = {caps.hasDeferredShading, caps.hasRenderTextures, caps.renderTextureFormatSupported[0],
                 caps.renderTextureFormatSupported[kDeferredFormatARGB2101010]};
        caps.hasDeferredShading = true;
        caps.hasRenderTextures = true;
        caps.renderTextureFormatSupported[0] = true;
        ForwardShaderRenderLoopTest::SetUp();
        CameraRenderSetupHooks setupHooks = GetCameraRenderSetupHooks();
        setupHooks.runCameraEvent = [](Camera&, int32_t event, RenderNodeQueue&)
        { DeferredCameraEvents().push_back(event); };
        SetCameraRenderSetupHooks(&setupHooks);
        // Programs are made by the shader tests' device, as the fixture's are.
        SetGfxDevice(&device);
        deferredShading = MakeForwardShader("Hidden/TestDeferredShading",
                                            "SubShader { " + MaterialTestPass("") + MaterialTestPass("") + " }");
        deferred = MakeForwardShader("Test/Deferred", "SubShader { " + MaterialTestPass(LightMode("Deferred")) + " }");
        twoPasses = MakeForwardShader("Test/TwoDeferred", "SubShader { " + MaterialTestPass(LightMode("Deferred")) +
                                                              MaterialTestPass(LightMode("Deferred")) + " }");
        SetGfxDevice(&recording);
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        made.push_back(settings);
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(deferredShading->GetInstanceID());
        CreateTemporaryRenderTexturePool();
        RenderTextureCameraHooks hooks;
        hooks.getCurrentCameraRect = [](Rectf& rect, bool& applies)
        {
            rect = Rectf(0, 0, 64, 32);
            applies = false;
            return true;
        };
        SetRenderTextureCameraHooks(&hooks);
        cullResults.renderingPath = kRenderingPathDeferredShading;
        material = MakeMaterial(deferred)->AcquireSharedMaterialData();
        twoPassMaterial = MakeMaterial(twoPasses)->AcquireSharedMaterialData();
        alwaysMaterial = MakeMaterial(always)->AcquireSharedMaterialData();
    }
    void TearDown() override
    {
        ClearNodes();
        for (SharedMaterialData* data : {material, twoPassMaterial, alwaysMaterial})
            data->ReleaseWithLabel(kMemMaterial);
        cullResults.activeLights.lights.clear();
        cullResults.activeLights.hasMainLight = false;
        DestroyTemporaryRenderTexturePool();
        SetRenderTextureCameraHooks(nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        SetCameraRenderSetupHooks(nullptr);
        ForwardShaderRenderLoopTest::TearDown();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredShading = saved.deferredShading;
        caps.hasRenderTextures = saved.renderTextures;
        caps.renderTextureFormatSupported[0] = saved.argb32;
        caps.renderTextureFormatSupported[kDeferredFormatARGB2101010] = saved.tenBit;
    }

    // An object drawn through the log callbacks, with its material slot.
    RenderObject& AddDeferredObject(RenderNodeMaterial& slot, Shader* shader, float cameraDepth = 0.0f)
    {
        RenderObject& object = AddObject(shader);
        object.cameraDepth = cameraDepth;
        object.materialID = static_cast<int32_t>(objects.size());
        RenderNode& node = scene->queue.GetNode(object.nodeIndex);
        node.materialCount = 1;
        node.materials = &slot;
        node.drawCallback = &LogForwardDraw;
        node.batchDrawCallback = &LogForwardBatch;
        return object;
    }

    struct Result
    {
        std::vector<uint32_t> leftovers; // node indices
        std::vector<std::string> draws;
        std::vector<int32_t> targetFormats; // of the four G-buffer slots, -1 empty
        bool depthTargetIsGBuffer0 = false;
    };

    Result RunDeferred()
    {
        jobLog.clear();
        recording.calls.clear();
        DeferredCameraEvents().clear();
        RenderLoop* renderLoop = CreateRenderLoop();
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, renderLoop);
        context->m_WorldToCameraMatrix.SetIdentity();
        DeferredLoopOutput output(kMemTempJobAlloc);
        DoDeferredShadingLoop(*context, objects, cullResults, output);
        Result result;
        for (const RenderObject& object : output.leftovers)
            result.leftovers.push_back(object.nodeIndex);
        result.draws = jobLog;
        for (int32_t i = 0; i < 4; ++i)
        {
            RenderTexture* texture = renderLoop->GetTemporary(kBuiltinRenderTextureGBuffer0 + i);
            result.targetFormats.push_back(texture != nullptr ? texture->GetColorFormat() : -1);
        }
        result.depthTargetIsGBuffer0 =
            output.depthTarget != nullptr && output.depthTarget == renderLoop->GetTemporary(kBuiltinRenderTextureGBuffer0);
        ReleaseRenderLoopTemporaries(*renderLoop);
        DeleteRenderLoop(renderLoop);
        return result;
    }

    // The references of the G-buffer stencil state, in call order.
    std::vector<int32_t> GBufferStencilRefs() const
    {
        std::vector<int32_t> refs;
        for (const std::string& call : recording.calls)
        {
            int32_t ref = 0;
            char state[32] = {};
            if (std::sscanf(call.c_str(), "SetStencilState %31s %d", state, &ref) == 2 && ref != 0)
                refs.push_back(ref);
        }
        return refs;
    }

    int32_t CountCalls(const std::string& prefix) const
    {
        int32_t count = 0;
        for (const std::string& call : recording.calls)
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    void SetMixedMainLight(LightData& data, bool mixed)
    {
        data.type = kLightDirectional;
        data.lightmappingMode = mixed ? 1 : 0;
        ActiveLight light{};
        light.light = &data;
        cullResults.activeLights.lights.clear();
        cullResults.activeLights.lights.push_back(light);
        cullResults.activeLights.hasMainLight = true;
    }

    Shader* deferredShading = nullptr;
    Shader* deferred = nullptr;
    Shader* twoPasses = nullptr;
    GraphicsSettings* settings = nullptr;
    SharedMaterialData* material = nullptr;
    SharedMaterialData* twoPassMaterial = nullptr;
    SharedMaterialData* alwaysMaterial = nullptr;
    struct
    {
        bool deferredShading;
        bool renderTextures;
        bool argb32;
        bool tenBit;
    } saved = {};
};

TEST_F(DeferredShadingLoopTest, WithoutTheShadingMaterialNothingIsDrawn)
{
    RenderNodeMaterial slot = {material, -1};
    AddDeferredObject(slot, deferred);
    for (int32_t passes : {0, 1})
    {
        Shader* shader = passes == 0 ? nullptr
                                     : MakeForwardShader("Hidden/OnePassShading", "SubShader { " + MaterialTestPass("") + " }");
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
        const Result result = RunDeferred();
        EXPECT_TRUE(result.leftovers.empty()) << passes;
        EXPECT_TRUE(result.draws.empty()) << passes;
        EXPECT_EQ(result.targetFormats, std::vector<int32_t>(4, -1)) << passes;
        EXPECT_FALSE(result.depthTargetIsGBuffer0) << passes;
        EXPECT_EQ(CountCalls("SetRenderTargets"), 0) << passes;
    }
}

// Which objects the G-buffer draws and which go to the forward loop.
TEST_F(DeferredShadingLoopTest, SplitHandsObjectsWithoutADeferredPassToTheForwardLoop)
{
    RenderNodeMaterial deferredSlot = {material, -1};
    RenderNodeMaterial alwaysSlot = {alwaysMaterial, -1};
    LightData mainLight;
    struct Case
    {
        const char* what;
        bool mixedMainLight;
        std::vector<uint32_t> leftovers;
        std::vector<std::string> draws;
    };
    // Node 0 deferred, node 1 forward only, node 2 deferred and lightmapped
    // (sorted first by its lightmap).
    const Case cases[] = {
        {"realtime main light", false, {1}, {"draw 2", "draw 0"}},
        {"mixed main light", true, {2, 1}, {"draw 0"}},
    };
    for (const Case& c : cases)
    {
        ClearNodes();
        AddDeferredObject(deferredSlot, deferred).materialID = 1;
        AddDeferredObject(alwaysSlot, always).materialID = 2;
        RenderObject& lightmapped = AddDeferredObject(deferredSlot, deferred);
        lightmapped.materialID = 3;
        scene->queue.GetNode(lightmapped.nodeIndex).lightmapIndex = 0;
        SetMixedMainLight(mainLight, c.mixedMainLight);
        const Result result = RunDeferred();
        EXPECT_EQ(result.leftovers, c.leftovers) << c.what;
        EXPECT_EQ(result.draws, c.draws) << c.what;
        EXPECT_TRUE(result.depthTargetIsGBuffer0) << c.what;
    }
}

TEST_F(DeferredShadingLoopTest, AnEmptyListStillClearsAndComposes)
{
    const Result result = RunDeferred();
    EXPECT_TRUE(result.leftovers.empty());
    EXPECT_TRUE(result.draws.empty());
    EXPECT_EQ(result.targetFormats.size(), 4u);
    EXPECT_NE(result.targetFormats[3], -1);
    EXPECT_EQ(CountCalls("SetRenderTargets 4 "), 1);
    EXPECT_EQ(CountCalls("Clear 7 "), 1);
    // The final pass draws into the camera target after the G-buffer.
    EXPECT_EQ(CountCalls("SetRenderTargets 1 bb bb"), 2);
}

// Formats of the four targets by 10-bit support; the camera's clear mode 4
// keeps depth and stencil.
TEST_F(DeferredShadingLoopTest, TargetsAndClearFollowSupportAndClearMode)
{
    struct Case
    {
        bool tenBit;
        uint32_t clearMode;
        std::vector<int32_t> formats;
        const char* clear;
    };
    const Case cases[] = {
        {true, Camera::kClearSolidColor, {0, 0, 8, 8}, "Clear 7 "},
        {false, Camera::kClearSolidColor, {0, 0, 0, 0}, "Clear 7 "},
        {true, Camera::kClearNothing, {0, 0, 8, 8}, "Clear 1 "},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().renderTextureFormatSupported[kDeferredFormatARGB2101010] = c.tenBit;
        camera->SetClearFlags(c.clearMode);
        const Result result = RunDeferred();
        EXPECT_EQ(result.targetFormats, c.formats) << c.tenBit << " " << c.clearMode;
        EXPECT_EQ(CountCalls(c.clear), 1) << c.tenBit << " " << c.clearMode;
    }
}

// The stencil code per object; a record with two deferred passes is drawn
// once per pass with the same reference; the state writes every bit but 4.
TEST_F(DeferredShadingLoopTest, GBufferDrawsCarryTheStencilCode)
{
    RenderNodeMaterial slot = {material, -1};
    RenderNodeMaterial twoPassSlot = {twoPassMaterial, -1};
    // In the shadow distance (0 here) by its bounds, lightmapped, beyond.
    AddDeferredObject(slot, deferred, 0.5f).materialID = 1;
    RenderObject& lightmapped = AddDeferredObject(slot, deferred, 0.0f);
    lightmapped.materialID = 2;
    scene->queue.GetNode(lightmapped.nodeIndex).lightmapIndex = 0;
    AddDeferredObject(twoPassSlot, twoPasses, 5.0f).materialID = 3;

    const Result result = RunDeferred();
    // The lightmapped object sorts first.
    EXPECT_EQ(result.draws, (std::vector<std::string>{"draw 1", "draw 0", "draw 2", "draw 2"}));
    EXPECT_EQ(GBufferStencilRefs(), (std::vector<int32_t>{0x80, 0xC0, 0xE0, 0xE0}));

    std::string gbufferState;
    for (const std::string& call : recording.calls)
        if (call.rfind("SetStencilState", 0) == 0 && call.find(" 192") != std::string::npos)
            gbufferState = call;
    StencilStateDesc expected;
    expected.writeMask = 0xEF;
    expected.SetFrontFace(8, 2, 0, 0);
    expected.stencilFuncBack = 8;
    expected.stencilPassOpBack = 2;
    recording.SetStencilState(recording.CreateStencilState(expected), 192);
    EXPECT_EQ(recording.calls.back(), gbufferState);
}

TEST_F(DeferredShadingLoopTest, WithoutTargetsTheFrameIsDrawnForward)
{
    RenderNodeMaterial slot = {material, -1};
    AddDeferredObject(slot, deferred).materialID = 2;
    AddDeferredObject(slot, deferred).materialID = 1;
    DestroyTemporaryRenderTexturePool();
    const Result result = RunDeferred();
    CreateTemporaryRenderTexturePool();
    EXPECT_EQ(result.leftovers, (std::vector<uint32_t>{1, 0})); // in draw order
    EXPECT_TRUE(result.draws.empty());
    EXPECT_FALSE(result.depthTargetIsGBuffer0);
    EXPECT_EQ(log.Count("Deferred shading could not get its G-buffer render textures; the camera is drawn forward"),
              1);
}
} // namespace

namespace
{
// HDR: three targets from the pool, the camera target as the fourth, no
// final pass, but the final-pass events still run.
TEST_F(DeferredShadingLoopTest, HDRAccumulatesIntoTheCameraTarget)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t hdrFormat = recording.GetDefaultHDRRTFormat();
    const bool savedHDR[2] = {caps.hdrDeferredShading, caps.renderTextureFormatSupported[hdrFormat]};
    caps.hdrDeferredShading = true;
    caps.renderTextureFormatSupported[hdrFormat] = true;
    caps.renderTextureFormatSupported[kDeferredFormatARGB2101010] = true;
    RequestHDR(*camera);
    camera->SetRenderingPathSetting(kRenderingPathDeferredShading);
    RenderTexture* target = GetTemporaryRenderTexturePool()->Get(-1, -1, 2, hdrFormat, 0, 0, 0, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->Create());
    camera->SetCurrentTargetTexture(target);
    ASSERT_TRUE(camera->GetUsingHDR());

    const Result result = RunDeferred();
    EXPECT_EQ(result.targetFormats, (std::vector<int32_t>{0, 0, 8, -1}));
    EXPECT_EQ(CountCalls("SetRenderTargets 3 "), 1);
    EXPECT_EQ(CountCalls("SetRenderTargets 4 "), 1);
    EXPECT_EQ(CountCalls("AddSetPassCall"), 0); // no final pass
    EXPECT_EQ(DeferredCameraEvents(), (std::vector<int32_t>{4, 5, 8, 9}));

    camera->SetCurrentTargetTexture(nullptr);
    RunDeferred();
    EXPECT_EQ(CountCalls("SetRenderTargets 4 "), 1);
    EXPECT_EQ(CountCalls("AddSetPassCall"), 1); // the final pass
    EXPECT_EQ(DeferredCameraEvents(), (std::vector<int32_t>{4, 5, 8, 9}));

    GetTemporaryRenderTexturePool()->Release(target);
    caps.hdrDeferredShading = savedHDR[0];
    caps.renderTextureFormatSupported[hdrFormat] = savedHDR[1];
}
} // namespace
