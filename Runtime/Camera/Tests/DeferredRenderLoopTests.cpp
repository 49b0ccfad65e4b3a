/*
 * Checks the deferred loop from its small decisions up to whole frames. Plain tests call the
 * ordering, stencil, light-shape and reflection functions with tables of cases; the fixture tests
 * run DoDeferredShadingLoop on a recording device and compare the calls, draws, events and shader
 * values it leaves. RunDeferred is their shared path: it clears the logs, runs one frame over the
 * objects and lights set up so far, and copies the results out before the frame's targets are
 * released. Devices, caps and lighting sources are global, so whatever a test swaps must be put
 * back.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/DeferredLights.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/LightShaderValues.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/Tests/CameraHDRRequest.h"
#include "Runtime/Camera/Tests/DeferredLoopTestSupport.h"
#include "Runtime/Camera/Tests/DeferredVolumeMeshes.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Material and sheet lookups take an initialised property name instead of a string, so each lookup
// in the tests builds one here.
FastPropertyName DeferredTestName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// The order is decided by the first field that differs; each row makes one
// field decide and a later field point the other way.
TEST(DeferredRecordOrderTest, FieldsDecideInTurn)
{
    struct Case
    {
        const char* what;
        bool frontToBack;
        // Gets both the nodes and the records, because the compared fields are spread over the
        // two: sorting key, lightmaps and static batch are on the node; queue, distance, material
        // and mesh are on the record.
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
             // Queue 2000 goes before 2001. The distances 8 and 1 would put b first if they were
             // looked at before the queue.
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
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.sortDistance = 1.0f, b.sortDistance = 4.0f; },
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
             // Material ids are instance ids and may be negative, so they compare as signed
             // numbers: -4 goes before 2. Read as unsigned, -4 would be huge and a would come
             // last.
             a.materialID = -4, b.materialID = 2;
             b.meshSubsetKey = 9;
         },
         true},
        {"mesh, higher first", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         {
             // Mesh keys compare as unsigned: 0x80000000 is larger than 3 and goes first. As a
             // signed number it would be negative and lose. The distances 1.0 and 1.5 share a
             // bucket, so they do not decide earlier.
             a.meshSubsetKey = 0x80000000u, b.meshSubsetKey = 3;
             b.sortDistance = 1.5f;
         },
         true},
        {"distance, larger first", true,
         [](RenderNode&, RenderNode&, RenderObject& a, RenderObject& b)
         { a.sortDistance = 1.5f, b.sortDistance = 1.25f; },
         true},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        // Both nodes start without lightmaps, which 0xFFFF stands for, and equal in every other
        // field, so the row's change alone decides.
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
        // The order reads node fields through nodeIndex. Without a second index both records would
        // point at node 0, and the rows that change node fields would compare a node with itself.
        b.nodeIndex = 1;
        c.change(queue.GetNode(0), queue.GetNode(1), a, b);
        const DeferredRecordOrder order = {&queue, c.frontToBack};
        EXPECT_EQ(CompareDeferredRecords(order, a, b), c.aFirst) << c.what;
        // The order feeds a sort, which needs a strict ordering: swapping the arguments must flip
        // the answer, and a record must not go before itself. A comparison that returned true for
        // equal records could send the sort out of bounds.
        EXPECT_EQ(CompareDeferredRecords(order, b, a), !c.aFirst) << c.what;
        EXPECT_FALSE(CompareDeferredRecords(order, a, a)) << c.what;
    }
}

TEST(DeferredStencilTest, LayerBitsAndLightMasks)
{
    LayerStencilBits table;
    // Six excluded layers: the four lowest get bits 3, 2, 1, 0.
    BuildLayerStencilBits(table, (1u << 2) | (1u << 5) | (1u << 6) | (1u << 9) | (1u << 20) | (1u << 31));
    // The count covers all six excluded layers although just four get a bit; layers 20 and 31 are
    // counted but hold -1, like layer 0, which is not excluded at all.
    EXPECT_EQ(table.count, 6);
    const int32_t expected[][2] = {{2, 3}, {5, 2}, {6, 1}, {9, 0}, {20, -1}, {31, -1}, {0, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(table.bits[e[0]], e[1]) << "layer " << e[0];

    const struct
    {
        // A light's mask collects the bits of the layers it leaves out. Leaving out layers 2 and 9
        // gives bit 3 and bit 0, so 0x8 | 0x1 = 0x9. Layers 20 and 31 have no bit and add nothing,
        // so the stencil cannot keep such a light off them. A culling mask of 0 leaves out all
        // four layers with a bit and gives 0xF.
        uint32_t cullingMask;
        uint32_t mask;
    } lights[] = {
        {0xFFFFFFFFu, 0},                // all layers
        {~(1u << 5), 1u << 2},           // excludes layer 5
        {~((1u << 2) | (1u << 9)), 0x9}, // layers 2 and 9
        {~((1u << 20) | (1u << 31)), 0}, // layers without a bit
        {0, 0xF},                        // nothing included
    };
    for (const auto& light : lights)
        EXPECT_EQ(ComputeLightStencilMask(light.cullingMask, table), light.mask) << std::hex << light.cullingMask;

    // Building again with no excluded layers must wipe the earlier entries. A light that leaves
    // out layer 0 then finds no bit and gets mask 0; a stale entry would show up here.
    BuildLayerStencilBits(table, 0);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(ComputeLightStencilMask(~1u, table), 0u);
}

TEST(DeferredStencilTest, GBufferCodeOfAnObject)
{
    LayerStencilBits table;
    // Layer 4 gets bit 3 (0x8) and layer 8 gets bit 2 (0x4), as bits are handed out from the top,
    // starting at the lowest layer.
    BuildLayerStencilBits(table, (1u << 4) | (1u << 8));
    LightmapSnapshot snapshot{};
    // Probe usage on the node counts towards the code while the scene has light probes, so the
    // snapshot says that it has them; the probe-lit row depends on this.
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
    // The codes add up from separate bits. A plain object has 0x80 | 0x40 = 0xC0. Lightmaps or
    // probes take 0x40 away and leave 0x80. Being beyond the shadow distance adds 0x20, giving
    // 0xE0. An excluded layer adds its own bit, so layer 4 gives 0xC0 | 0x08 = 0xC8 and layer 8
    // gives 0xC4. Bit 0x10 does not appear in any row: the light marking pass uses it.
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
class DeferredShadingLoopTest : public DeferredLoopTest
{
protected:
    void SetUp() override
    {
        // The base fixture sets up the object system, so further classes are registered before it
        // runs.
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        DeferredLoopTest::SetUp();
        // Set after the base SetUp, which has saved the old value by then; the base TearDown
        // restores it.
        GetGraphicsCaps().hasDeferredShading = true;
        // Programs are made by the shader tests' device, as the fixture's are.
        SetGfxDevice(&device);
        deferredShading = MakeForwardShader("Hidden/TestDeferredShading",
                                            "SubShader { " + MaterialTestPass("") + MaterialTestPass("") + " }");
        deferred = MakeForwardShader("Test/Deferred", "SubShader { " + MaterialTestPass(LightMode("Deferred")) + " }");
        twoPasses = MakeForwardShader("Test/TwoDeferred", "SubShader { " + MaterialTestPass(LightMode("Deferred")) +
                                                              MaterialTestPass(LightMode("Deferred")) + " }");
        SetGfxDevice(&recording);
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(deferredShading->GetInstanceID());
        cullResults.renderingPath = kRenderingPathDeferredShading;
        // The records need shared material data and not the material, so a reference is taken here
        // and given back in TearDown.
        material = MakeMaterial(deferred)->AcquireSharedMaterialData();
        twoPassMaterial = MakeMaterial(twoPasses)->AcquireSharedMaterialData();
    }
    void TearDown() override
    {
        // The nodes point at material slots that hold the two data blocks, so the nodes go before
        // the references are released.
        ClearNodes();
        for (SharedMaterialData* data : {material, twoPassMaterial})
            data->ReleaseWithLabel(kMemMaterial);
        DeferredLoopTest::TearDown();
    }

    // An object drawn through the log callbacks, with its material slot.
    RenderObject& AddDeferredObject(RenderNodeMaterial& slot, Shader* shader, float cameraDepth = 0.0f)
    {
        RenderObject& object = AddLoggedObject(slot, shader);
        object.cameraDepth = cameraDepth;
        // Takes the material id from the number of objects so far. With all else equal, lower ids
        // draw first, so objects are drawn in the order they were added unless a test overwrites
        // the id.
        object.materialID = static_cast<int32_t>(objects.size());
        return object;
    }

    // Plain copies of what a frame left. The output list and the loop's temporaries do not outlive
    // RunDeferred, so tests must not keep pointers to them.
    struct Result
    {
        std::vector<uint32_t> leftovers; // node indices
        std::vector<std::string> draws;
        std::vector<int32_t> targetFormats; // of the four G-buffer slots, -1 empty
        bool depthTargetIsGBuffer0 = false;
    };

    // Runs one deferred frame over the fixture's objects and culling results. It can be called
    // again in one test: the three logs are cleared first, so the counts cover the last frame
    // alone. Objects, lights, settings and caps stay as the test set them, and the targets are
    // released at the end, so one run does not hold textures the next one needs.
    Result RunDeferred()
    {
        jobLog.clear();
        recording.calls.clear();
        CameraEvents().clear();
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
            // Has to be read before the temporaries are released below. A slot the frame never
            // filled gives null, recorded as -1.
            RenderTexture* texture = renderLoop->GetTemporary(kBuiltinRenderTextureGBuffer0 + i);
            result.targetFormats.push_back(texture != nullptr ? texture->GetColorFormat() : -1);
        }
        // The null test comes first because a frame that made no targets has null on both sides,
        // and two nulls would otherwise count as a match.
        result.depthTargetIsGBuffer0 = output.depthTarget != nullptr &&
                                       output.depthTarget == renderLoop->GetTemporary(kBuiltinRenderTextureGBuffer0);
        // The textures go back to the pool while the loop that holds them still exists; deleting
        // it first would lose track of them.
        ReleaseRenderLoopTemporaries(*renderLoop);
        DeleteRenderLoop(renderLoop);
        return result;
    }

    // An on-screen light of every layer with a shadow-map slot, over the
    // middle of the view.
    static ActiveLight MakeActiveLight(LightData& data, float range)
    {
        // Keeps a pointer to data, so the LightData must outlive each frame the light is used in.
        // The near and far plane flags stay false, which makes point and spot lights draw as
        // volumes unless a test sets them.
        ActiveLight light{};
        light.light = &data;
        light.lightType = data.type;
        light.isOnScreen = true;
        light.cullingMask = 0xFFFFFFFFu;
        light.shadowMapSlot = 0;
        light.range = range;
        light.shadowType = data.shadowType;
        light.screenRects[0] = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
        return light;
    }

    // Replaces the whole light list with one directional main light. Changing just the
    // lightmapping mode between runs shows whether the split looks at it. The list keeps a pointer
    // to data, which therefore has to live as long as the runs.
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
    SharedMaterialData* material = nullptr;
    SharedMaterialData* twoPassMaterial = nullptr;
};

TEST_F(DeferredShadingLoopTest, WithoutTheShadingMaterialNothingIsDrawn)
{
    RenderNodeMaterial slot = {material, -1};
    AddDeferredObject(slot, deferred);
    // First no shader at all, then a shader with one pass where two are needed. Both have to stop
    // the frame in the same way.
    for (int32_t passes : {0, 1})
    {
        Shader* shader = passes == 0
                             ? nullptr
                             : MakeForwardShader("Hidden/OnePassShading", "SubShader { " + MaterialTestPass("") + " }");
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading)
            .m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
        const Result result = RunDeferred();
        // The object is not handed to the forward loop either: without the shading material the
        // frame ends before the split. A missing G-buffer, in contrast, sends everything forward.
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
    // Declared outside the case loop, because the light list points at it during each run.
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
        // Starts the node numbering again, so the indices expected in the cases hold for every
        // run.
        ClearNodes();
        AddDeferredObject(deferredSlot, deferred).materialID = 1;
        AddDeferredObject(alwaysSlot, always).materialID = 2;
        RenderObject& lightmapped = AddDeferredObject(deferredSlot, deferred);
        lightmapped.materialID = 3;
        // Any index other than 0xFFFF means the node has a lightmap; 0 is a real first lightmap
        // and not the absence of one.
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
    // No objects were added. Even so the targets are made, cleared and composed, because the
    // camera still has to get its background.
    const Result result = RunDeferred();
    EXPECT_TRUE(result.leftovers.empty());
    EXPECT_TRUE(result.draws.empty());
    EXPECT_EQ(result.targetFormats.size(), 4u);
    // The fourth slot is filled too, as an LDR camera has its light buffer come from the pool; in
    // HDR the camera target takes its place.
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
    // The third and fourth targets take format 8 where the 10-bit format is supported and fall
    // back to 0 otherwise, while the first two stay at 0. The camera's clear flags change the
    // clear call and not the formats.
    const Case cases[] = {
        {true, Camera::kClearSolidColor, {0, 0, 8, 8}, "Clear 7 "},
        {false, Camera::kClearSolidColor, {0, 0, 0, 0}, "Clear 7 "},
        {true, Camera::kClearNothing, {0, 0, 8, 8}, "Clear 1 "},
    };
    for (const Case& c : cases)
    {
        // The fixture has saved this cap and restores it in TearDown, so the loop may leave it
        // changed.
        GetGraphicsCaps().renderTextureFormatSupported[kDeferredFormatARGB2101010] = c.tenBit;
        camera->SetClearFlags(c.clearMode);
        const Result result = RunDeferred();
        EXPECT_EQ(result.targetFormats, c.formats) << c.tenBit << " " << c.clearMode;
        // The counted prefix ends in a space, so "Clear 1 " cannot match a call such as "Clear
        // 17".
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
    // A lightmap takes bit 0x40 out of the code, so this object gets 0x80, and it also moves the
    // object to the front of the draw order despite its higher material id.
    RenderObject& lightmapped = AddDeferredObject(slot, deferred, 0.0f);
    lightmapped.materialID = 2;
    scene->queue.GetNode(lightmapped.nodeIndex).lightmapIndex = 0;
    AddDeferredObject(twoPassSlot, twoPasses, 5.0f).materialID = 3;

    const Result result = RunDeferred();
    // The lightmapped object sorts first.
    EXPECT_EQ(result.draws, (std::vector<std::string>{"draw 1", "draw 0", "draw 2", "draw 2"}));
    // In draw order: lightmapped 0x80, plain 0xC0, then 0xE0 twice, once per pass of the object
    // beyond the shadow distance. StencilRefs leaves out references of 0, so resets between the
    // passes do not show up.
    EXPECT_EQ(StencilRefs(), (std::vector<int32_t>{0x80, 0xC0, 0xE0, 0xE0}));

    // Picks the logged call whose reference is 192, which is 0xC0, the code of the plain object.
    std::string gbufferState;
    for (const std::string& call : recording.calls)
        if (call.rfind("SetStencilState", 0) == 0 && call.find(" 192") != std::string::npos)
            gbufferState = call;
    StencilStateDesc expected;
    // 0xEF is all bits but 0x10. That bit belongs to the light marking pass, and a G-buffer draw
    // that wrote it would make pixels look marked before any light was drawn.
    expected.writeMask = 0xEF;
    expected.SetFrontFace(8, 2, 0, 0);
    expected.stencilFuncBack = 8;
    expected.stencilPassOpBack = 2;
    // Setting the expected state on the same device logs it in the same text form, so comparing
    // the two lines compares the whole state without picking the log apart.
    recording.SetStencilState(recording.CreateStencilState(expected), 192);
    EXPECT_EQ(recording.calls.back(), gbufferState);
}

// 32 records, too few for a sort job, are sorted on the calling thread:
// materials given in falling order are drawn in rising order.
TEST_F(DeferredShadingLoopTest, ThirtyTwoRecordsAreDrawnSorted)
{
    RenderNodeMaterial slot = {material, -1};
    std::vector<std::string> expected;
    for (int32_t i = 0; i < 32; ++i)
    {
        // Object 0 gets id 32 and object 31 gets id 1. Lower ids draw first, so the expected list
        // runs from "draw 31" down to "draw 0", which is why each entry is put in at the front.
        AddDeferredObject(slot, deferred).materialID = 32 - i;
        expected.insert(expected.begin(), "draw " + std::to_string(i));
    }
    EXPECT_EQ(RunDeferred().draws, expected);
}

TEST_F(DeferredShadingLoopTest, WithoutTargetsTheFrameIsDrawnForward)
{
    RenderNodeMaterial slot = {material, -1};
    AddDeferredObject(slot, deferred).materialID = 2;
    AddDeferredObject(slot, deferred).materialID = 1;
    // With no pool the loop cannot get any render texture. The pool is made again right after the
    // run, before the checks, because TearDown destroys it once more.
    DestroyTemporaryRenderTexturePool();
    const Result result = RunDeferred();
    CreateTemporaryRenderTexturePool();
    // The list is already sorted when the targets turn out to be missing, so node 1 with material
    // id 1 comes ahead of node 0 with id 2.
    EXPECT_EQ(result.leftovers, (std::vector<uint32_t>{1, 0})); // in draw order
    EXPECT_TRUE(result.draws.empty());
    EXPECT_FALSE(result.depthTargetIsGBuffer0);
    EXPECT_EQ(log.Count("Deferred shading could not get its G-buffer render textures; the camera is drawn forward"), 1);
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
    // The base fixture does not save these two caps, so the test keeps them itself and writes them
    // back at the end.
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
    // Guards the premise: if the camera did not count as HDR, the run would take the LDR path and
    // the format check below would fail without saying why.
    ASSERT_TRUE(camera->GetUsingHDR());

    const Result result = RunDeferred();
    // The fourth slot is -1 although four targets get bound: lighting goes straight into the
    // camera target, which the loop does not own as a temporary.
    EXPECT_EQ(result.targetFormats, (std::vector<int32_t>{0, 0, 8, -1}));
    EXPECT_EQ(CountCalls("SetRenderTargets 3 "), 1);
    EXPECT_EQ(CountCalls("SetRenderTargets 4 "), 1);
    EXPECT_EQ(CountCalls("AddSetPassCall"), 0); // no final pass
    // Events 4 to 9 fire in both modes. Command buffers hooked to the final pass would otherwise
    // stop running as soon as a camera turned HDR on.
    EXPECT_EQ(CameraEvents(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));

    // The same camera without its HDR target falls back to the LDR path: four targets are bound
    // once and the final pass is back. Detaching also has to happen before the texture is released
    // to the pool.
    camera->SetCurrentTargetTexture(nullptr);
    RunDeferred();
    EXPECT_EQ(CountCalls("SetRenderTargets 4 "), 1);
    EXPECT_EQ(CountCalls("AddSetPassCall"), 1); // the final pass
    EXPECT_EQ(CameraEvents(), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));

    GetTemporaryRenderTexturePool()->Release(target);
    caps.hdrDeferredShading = savedHDR[0];
    caps.renderTextureFormatSupported[hdrFormat] = savedHDR[1];
}
} // namespace

namespace
{
TEST(DeferredLightShapeTest, QuadsVolumesAndMarking)
{
    struct Case
    {
        const char* what;
        int32_t type;
        bool nearPlane, farPlane;
        int32_t lightmapMode;
        bool quad, marked, enclosing;
    };
    // A directional light, or a light crossing both planes, has no usable volume face in view and
    // becomes a full-screen quad. A volume is marked when it crosses neither plane and the light
    // is not mixed. It encloses the camera when it crosses the near plane but not the far one. A
    // light crossing just the far plane is none of the three and is drawn as a plain volume.
    const Case cases[] = {
        {"directional", kLightDirectional, false, false, 0, true, false, false},
        {"point inside the view", kLightPoint, false, false, 0, false, true, false},
        {"mixed point inside the view", kLightPoint, false, false, 1, false, false, false},
        {"spot inside the view", kLightSpot, false, false, 0, false, true, false},
        {"point crossing the near plane", kLightPoint, true, false, 0, false, false, true},
        {"point crossing the far plane", kLightPoint, false, true, 0, false, false, false},
        {"spot crossing both planes", kLightSpot, true, true, 0, true, false, false},
    };
    for (const Case& c : cases)
    {
        LightData data;
        data.type = c.type;
        ActiveLight light{};
        // The type is stored both in the light data and in the culled entry. Both are set, so the
        // result does not depend on which one a function reads.
        light.light = &data;
        light.lightType = c.type;
        light.intersectsNear = c.nearPlane;
        light.intersectsFar = c.farPlane;
        EXPECT_EQ(IsLightDrawnAsQuad(light), c.quad) << c.what;
        EXPECT_EQ(IsLightVolumeMarked(light, c.lightmapMode), c.marked) << c.what;
        EXPECT_EQ(IsLightVolumeEnclosingCamera(light), c.enclosing) << c.what;
    }

    // The finer sphere only above a quarter of the viewport height.
    ActiveLight point{};
    // The limit itself still takes the coarse mesh: a height of 0.25 gives the icosahedron and
    // 0.2501 the icosphere. The width is 0.5 in both, so a check on the width would be noticed.
    for (const auto& rect :
         {std::make_pair(0.25f, kLightVolumeIcosahedron), std::make_pair(0.2501f, kLightVolumeIcosphere)})
    {
        point.screenRects[0] = Rectf(0, 0, 0.5f, rect.first);
        EXPECT_EQ(ChoosePointLightMesh(point), rect.second) << rect.first;
    }
}

TEST(DeferredLightShapeTest, LightStencilTable)
{
    struct Case
    {
        int32_t lightmapMode;
        uint32_t mask;
        bool marked;
        uint8_t readMask, writeMask, op;
        int32_t reference;
    };
    // The read mask starts at 0x80. Lightmap mode 1 adds 0x40 and marking adds 0x10, and both also
    // go into the reference. Excluded layer bits go into the read mask alone, so a pixel passes if
    // those bits are 0. Second row: 0x80 | 0x40 | 0x03 = 0xC3 against 0xC0. A lightmapped pixel
    // coded 0x80 gives 0x80 & 0xC3 = 0x80 and is skipped by that light.
    const Case cases[] = {
        {0, 0, false, 0x80, 0xFF, 0, 0x80},
        {1, 0x3, false, 0xC3, 0xFF, 0, 0xC0},
        {0, 0x1, true, 0x91, 0x10, 1, 0x90},
        {1, 0, true, 0xD0, 0x10, 1, 0xD0},
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no row expects, so a function that forgot to write the reference
        // would fail.
        int32_t reference = -1;
        const StencilStateDesc desc = MakeLightStencilState(c.lightmapMode, c.mask, c.marked, reference);
        const std::string what = std::to_string(&c - cases);
        EXPECT_EQ(reference, c.reference) << what;
        EXPECT_EQ(desc.readMask, c.readMask) << what;
        // An unmarked light keeps its pixels' stencil through operation 0 and can leave the write
        // mask at 0xFF. A marked one changes the stencil while drawing, so its writes are held to
        // bit 0x10 and the object's code survives for the next light.
        EXPECT_EQ(desc.writeMask, c.writeMask) << what;
        EXPECT_EQ(desc.stencilEnable, 1) << what;
        for (uint8_t func : {desc.stencilFuncFront, desc.stencilFuncBack})
            EXPECT_EQ(func, 3) << what; // equal
        for (uint8_t op : {desc.stencilPassOpFront, desc.stencilFailOpFront, desc.depthFailOpFront,
                           desc.stencilPassOpBack, desc.stencilFailOpBack, desc.depthFailOpBack})
            EXPECT_EQ(op, c.op) << what;
    }
}

TEST(DeferredLightShapeTest, WorldToLightMatrices)
{
    LightData light;
    light.worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    light.range = 10.0f;
    Matrix4x4f m;
    struct Case
    {
        int32_t type;
        float cookieSize;
        Vector3f world, expected;
    };
    // The light is at (1, 2, 3). For a point light the offset is left unscaled: (2, 2, 5) becomes
    // (1, 0, 2), with no division by the range of 10. A directional light divides x and y by the
    // cookie size, adds 0.5 and drops z: (1.25, 1.5) is (0.25, -0.5) away and gives (0.75, 0).
    // With size 2, (2, 3) is (1, 1) away and gives 1 / 2 + 0.5 = 1.
    const Case cases[] = {
        {kLightPoint, 1.0f, Vector3f(2, 2, 5), Vector3f(1, 0, 2)},
        {kLightDirectional, 1.0f, Vector3f(1.25f, 1.5f, 9), Vector3f(0.75f, 0.0f, 0.0f)},
        {kLightDirectional, 2.0f, Vector3f(2, 3, 9), Vector3f(1.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        light.type = c.type;
        light.cookieSize = c.cookieSize;
        ASSERT_TRUE(ComputeWorldToLightMatrix(light, m, WorldToLightForm::kDeferred));
        const Vector3f p = m.MultiplyPoint3(c.world);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.type;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.type;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.type;
    }
    // Spot: the light's axis lands in the middle of the cookie.
    light.type = kLightSpot;
    ASSERT_TRUE(ComputeWorldToLightMatrix(light, m, WorldToLightForm::kDeferred));
    // A spot matrix projects, so x and y mean something just after the division by w. The four
    // rows are multiplied out by hand to keep w. The point (1, 2, 8) lies 5 units in front of the
    // light on its z axis.
    Vector4f axis;
    const Vector3f onAxis(1, 2, 8);
    for (int row = 0; row < 4; ++row)
        axis[row] = m.Get(row, 0) * onAxis.x + m.Get(row, 1) * onAxis.y + m.Get(row, 2) * onAxis.z + m.Get(row, 3);
    EXPECT_NEAR(axis.x / axis.w, 0.5f, 1e-5f);
    EXPECT_NEAR(axis.y / axis.w, 0.5f, 1e-5f);
    // Area lights have no such matrix and return false, so a caller has to check the result before
    // using m.
    light.type = kLightArea;
    EXPECT_FALSE(ComputeWorldToLightMatrix(light, m, WorldToLightForm::kDeferred));
}

// Lights in the loop: off-screen lights are left out, the main light comes
// last, a directional light is one full-screen quad whose normals are the
// view rays of its corners, and a light whose volume mesh is missing is
// skipped.
TEST_F(DeferredShadingLoopTest, LightsAreDrawnIntoTheLightBuffer)
{
    LightData directional, point, offScreen;
    directional.type = kLightDirectional;
    point.type = kLightPoint;
    offScreen.type = kLightSpot;
    cullResults.activeLights.lights.push_back(MakeActiveLight(directional, 10.0f));
    cullResults.activeLights.lights.push_back(MakeActiveLight(point, 10.0f));
    cullResults.activeLights.lights.push_back(MakeActiveLight(offScreen, 10.0f));
    cullResults.activeLights.lights.back().isOnScreen = false;
    // Makes the first entry of the list the main light, so the order of the additions above
    // matters.
    cullResults.activeLights.hasMainLight = true;

    DeferredLightList list(kMemTempAlloc);
    BuildDeferredLightList(list, cullResults, nullptr, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Of three lights one is left in the entries: the spot is off screen and the directional light
    // is held apart as the main light, which lets the loop draw it after the others. Both keep
    // pointers into the culling results, so that array must not change while the list is in use.
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].light, &cullResults.activeLights.lights[1]);
    EXPECT_EQ(list.mainLight.light, &cullResults.activeLights.lights[0]);
    ReleaseDeferredLightList(list);

    // Lights without a cookie take the spot cookie of the render settings.
    struct SpotCookieSource : DeferredLightingSource
    {
        Texture* GetSpotCookie() const override { return cookie; }
        Texture* cookie = nullptr;
    } source;
    source.cookie = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    // Handed to the fixture's list of objects, which takes care of destroying the texture after
    // the test.
    made.push_back(source.cookie);
    SetDeferredLightingSource(&source);
    RunDeferred();
    // The source is a local object and the setter stores a global pointer, so it is cleared as
    // soon as the run is over.
    SetDeferredLightingSource(nullptr);
    // The point light has no volume mesh here: only the directional quad.
    std::vector<std::string> quad; // the first immediate primitive; the final pass's blit follows
    for (const std::string& call : recording.calls)
    {
        if (call == "ImmediateEnd")
            break;
        if (call.rfind("ImmediateNormal", 0) == 0 || call.rfind("ImmediateVertex", 0) == 0)
            quad.push_back(call);
    }
    // The corner rays are taken slightly beyond the near plane, at 1.001 times its distance, and
    // the test has to use the same depth to get the same numbers.
    const float depth = camera->GetProjectionNear() * 1.001f;
    const Vector3f corners[4] = {{0, 0, depth}, {0, 1, depth}, {1, 1, depth}, {1, 0, depth}};
    std::vector<std::string> expected;
    for (const Vector3f& corner : corners)
    {
        // Each corner sends its view ray as the normal and its viewport position as the vertex.
        // The shader can rebuild positions from interpolated rays this way without a volume mesh.
        // The strings use std::to_string, so the comparison is exact to six decimals.
        const Vector3f ray = camera->ViewportToCameraPoint(corner);
        expected.push_back("ImmediateNormal " + std::to_string(ray.x) + " " + std::to_string(ray.y) + " " +
                           std::to_string(ray.z) + " ");
        expected.push_back("ImmediateVertex " + std::to_string(corner.x) + " " + std::to_string(corner.y) + " " +
                           std::to_string(0.0f) + " ");
    }
    EXPECT_EQ(quad, expected);
    // LDR multiplies into the light buffer.
    Material* material = GetDeferredShadingMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetFloat(DeferredTestName("_SrcBlend")), 2.0f);
    EXPECT_EQ(material->GetFloat(DeferredTestName("_DstBlend")), 0.0f);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    int32_t count = 0;
    // The cookie is looked up in the material's shared data, since that is what the draw binds.
    // The reference taken for this is released again below.
    const void* cookie = data->properties.FindValue(kShaderPropertyTexture, DeferredTestName("_LightTexture0"), count);
    ASSERT_NE(cookie, nullptr);
    // Rules out a match between two zero ids, which would say nothing about the cookie.
    EXPECT_NE(source.cookie->GetTextureID(), TextureID());
    EXPECT_EQ(static_cast<const TexturePropertyValue*>(cookie)->texID, source.cookie->GetTextureID());
    data->ReleaseWithLabel(kMemMaterial);
    const ShaderPropertySheet& globals = GetSharedPassContext()->m_Properties;
    // The pass context still holds the values of the last light drawn, which is the main light.
    // Its w is one over the squared range, 1 / (10 * 10) = 0.01.
    const int32_t lightPos = globals.FindPropertyIndex(DeferredTestName("_LightPos"), kShaderPropertyVector);
    ASSERT_GE(lightPos, 0);
    EXPECT_FLOAT_EQ(globals.GetVector(lightPos).w, 1.0f / 100.0f); // the directional light's range 10
}

// The marking pass writes only bit 4, no colour, and tests against the
// light's excluded layers when it has any.
TEST_F(DeferredShadingLoopTest, MarkingPassState)
{
    // Mask 0 is a light that leaves out no layer, and 0x5 one that leaves out two of the layers
    // with a stencil bit.
    for (uint32_t mask : {0u, 0x5u})
    {
        recording.calls.clear();
        SetupStencilMarkingPass(recording, *GetSharedPassContext(), mask, 0xC0);
        BlendStateDesc blend;
        blend.renderTargetWriteMask = 0;
        RasterStateDesc raster;
        raster.cullMode = kCullOff;
        DepthStateDesc depth;
        depth.depthWrite = 0;
        depth.depthFunc = 4;
        StencilStateDesc stencil;
        stencil.writeMask = 0x10;
        const uint8_t compare = mask != 0 ? 6 : 8;
        stencil.SetFrontFace(compare, 0, 0, 5);
        stencil.SetBackFace(compare, 0, 0, 5);
        // The pass ends with its blend, raster, depth and stencil states in this order. Taking the
        // last four calls skips what was logged before them, but a further call at the end of the
        // setup would shift the window and break the match.
        const std::vector<std::string> made(recording.calls.end() - 4, recording.calls.end());
        recording.calls.clear();
        recording.SetBlendState(recording.CreateBlendState(blend));
        recording.SetRasterState(recording.CreateRasterState(raster));
        recording.SetDepthState(recording.CreateDepthState(depth));
        // The layer bits go into the reference next to the code: 0x5 | 0xC0 = 0xC5. The write mask
        // 0x10 keeps these bits from being written over the object's code.
        recording.SetStencilState(recording.CreateStencilState(stencil), static_cast<int32_t>(mask | 0xC0));
        EXPECT_EQ(made, recording.calls) << mask;
    }
}
} // namespace

namespace
{
// The loop function table holds plain function pointers, so the replacement cannot capture
// anything and reports through this static list.
std::vector<size_t>& DeferredDepthPassCounts()
{
    static std::vector<size_t> counts;
    return counts;
}

// Which forward objects get their depth written ahead of the lighting.
TEST_F(DeferredShadingLoopTest, ForwardObjectsDepthTakesReceiversWithACaster)
{
    RenderLoopFunctions functions = GetRenderLoopFunctions();
    // Kept as a whole so the original table can go back at the end; the fixture does not restore
    // this entry.
    const RenderLoopFunctions saved = functions;
    functions.renderDepthPassFromList = [](RenderLoopContext&, const dynamic_array<RenderObject>& objects)
    { DeferredDepthPassCounts().push_back(objects.size()); };
    SetRenderLoopFunctions(&functions);
    // Stands for the first G-buffer target, which carries the depth that forward objects have to
    // be written into.
    RenderTexture* gbuffer0 = GetTemporaryRenderTexturePool()->Get(-1, -1, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(gbuffer0, nullptr);
    ASSERT_TRUE(gbuffer0->Create());

    struct Case
    {
        const char* what;
        int32_t depthMode;
        bool receives;
        bool caster;
        std::vector<size_t> passes; // objects per depth pass
    };
    // An object needs both the receive flag and a caster pass. The first of the three objects has
    // no caster in any row, so the first row gives 2 and not 3. If the camera asks for a depth
    // texture, all three go in whatever their flags and passes. An empty list means the depth pass
    // is not even started.
    const Case cases[] = {
        {"receiver with a caster", 0, true, true, {2}},
        {"receiver without a caster", 0, true, false, {}},
        {"caster that receives nothing", 0, false, true, {}},
        {"depth asked for: all", 1, false, false, {3}},
    };
    for (const Case& c : cases)
    {
        ClearNodes();
        dynamic_array<RenderObject> leftovers(kMemTempAlloc);
        for (int i = 0; i < 3; ++i)
        {
            RenderObject& object = AddObject(i == 0 ? always : (c.caster ? casterOnly : always));
            // Overwrites all flags on purpose, so that nothing set when the object was made can
            // decide the case.
            scene->queue.GetNode(object.nodeIndex).flags = c.receives ? kReceiveShadowsFlag : 0u;
            leftovers.push_back(object);
        }
        camera->SetDepthTextureMode(c.depthMode);
        DeferredDepthPassCounts().clear();
        recording.calls.clear();
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, nullptr);
        RenderForwardObjectsDepth(*context, nullptr, &leftovers, gbuffer0);
        // No loop takes over this context, so the test gives back the reference itself.
        context->ReleaseWithLabel(kMemTempJobAlloc);
        EXPECT_EQ(DeferredDepthPassCounts(), c.passes) << c.what;
        // With nothing to draw, the target must not be bound either, as a needless switch costs a
        // resolve on tile-based devices.
        EXPECT_EQ(CountCalls("SetRenderTargets 1 "), c.passes.empty() ? 0 : 1) << c.what;
    }
    camera->SetDepthTextureMode(0);
    GetTemporaryRenderTexturePool()->Release(gbuffer0);
    SetRenderLoopFunctions(&saved);
}

// "Deferred Depth" is resolved on GLES 3 and GL core only.
TEST_F(DeferredShadingLoopTest, DeferredDepthOnlyWhereTheDeviceNeedsIt)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedDepth = caps.renderTextureFormatSupported[kRTFormatDepth];
    // The base fixture switches depth textures off. Without this line no device would get the
    // texture, and the Metal and GLES 2 rows would prove nothing.
    caps.renderTextureFormatSupported[kRTFormatDepth] = true;
    const struct
    {
        GfxDeviceRenderer renderer;
        bool made;
    } cases[] = {{kGfxRendererOpenGLES3x, true},
                 {kGfxRendererOpenGLCore, true},
                 {kGfxRendererOpenGLES20, false},
                 {kGfxRendererMetal, false}};
    for (const auto& c : cases)
    {
        // Each row has its own device, because the renderer type is fixed when the device is made.
        // It hides the fixture's member of the same name inside the loop.
        RecordingGfxDevice device(c.renderer);
        SetGfxDevice(&device);
        RenderLoop* renderLoop = CreateRenderLoop();
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, renderLoop);
        auto* loop = KavelNew<DeferredRenderLoop>(kMemTempJobAlloc, *context);
        RenderTexture* target = nullptr;
        TextureID id = 0;
        bool resolved = false;
        ResolveDeferredDepth(device, *loop, 2, target, id, resolved);
        EXPECT_EQ(resolved, c.made) << c.renderer;
        EXPECT_EQ(target != nullptr, c.made) << c.renderer;
        // The texture has to sit in the render loop's slot, so that releasing the loop's
        // temporaries returns it to the pool. Where none is made, both sides are null.
        EXPECT_EQ(renderLoop->GetTemporary(kBuiltinRenderTextureDeferredDepthSlot), target) << c.renderer;
        int resolves = 0;
        for (const std::string& call : device.calls)
            resolves += call.rfind("ResolveDepthIntoTexture", 0) == 0 ? 1 : 0;
        EXPECT_EQ(resolves, c.made ? 1 : 0) << c.renderer;
        if (target != nullptr)
        {
            EXPECT_EQ(id, target->GetTextureID());
            EXPECT_EQ(target->GetColorFormat(), kRTFormatDepth);
        }
        // The deferred loop was built on the context and the render loop, so it goes first; then
        // the temporaries go back, then the render loop goes.
        loop->ReleaseWithLabel(kMemTempJobAlloc);
        ReleaseRenderLoopTemporaries(*renderLoop);
        DeleteRenderLoop(renderLoop);
        // The row's device dies at the end of this block, so the global must point at the
        // fixture's device again before that.
        SetGfxDevice(&recording);
    }
    caps.renderTextureFormatSupported[kRTFormatDepth] = savedDepth;
}
} // namespace

namespace
{
TEST(DeferredReflectionsTest, ProbeOrderBufferFormatAndProbeTexture)
{
    DeferredReflectionProbe small{}, large{}, important{};
    small.boxExtents = Vector3f(1, 1, 1);
    large.boxExtents = Vector3f(2, 1, 1);
    important.boxExtents = Vector3f(0.5f, 0.5f, 0.5f);
    important.importance = 2;
    // Importance decides first, lower before higher, then size, larger before smaller. The
    // important probe has the smallest box and would come last by size as well, so size alone does
    // not contradict importance here; large goes before small by the wider box.
    EXPECT_TRUE(CompareReflectionProbes(large, small));
    EXPECT_FALSE(CompareReflectionProbes(small, large));
    EXPECT_TRUE(CompareReflectionProbes(large, important));
    EXPECT_FALSE(CompareReflectionProbes(important, small));
    EXPECT_FALSE(CompareReflectionProbes(small, small));

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved[2] = {caps.renderTextureFormatSupported[kDeferredFormatARGBHalf],
                           caps.renderTextureFormatSupported[kDeferredFormatARGB2101010]};
    const struct
    {
        bool hdr, half, tenBit;
        int32_t format;
    } formats[] = {{true, true, true, 2}, {false, true, true, 8}, {true, false, true, 8}, {true, false, false, 0}};
    for (const auto& f : formats)
    {
        caps.renderTextureFormatSupported[kDeferredFormatARGBHalf] = f.half;
        caps.renderTextureFormatSupported[kDeferredFormatARGB2101010] = f.tenBit;
        EXPECT_EQ(GetReflectionsBufferFormat(f.hdr, caps), f.format) << f.hdr << f.half << f.tenBit;
    }
    caps.renderTextureFormatSupported[kDeferredFormatARGBHalf] = saved[0];
    caps.renderTextureFormatSupported[kDeferredFormatARGB2101010] = saved[1];

    // Catches the message expected for the unknown mode, so it can be checked below.
    LogCapture log;
    // Each of the three candidates has its own id, so the result tells which one was picked. A
    // mode that is not known gives 0, meaning no texture, and names itself in the log.
    EXPECT_EQ(ChooseReflectionProbeTexture(kReflectionProbeRealtime, 1, 2, 3), 2u);
    EXPECT_EQ(ChooseReflectionProbeTexture(kReflectionProbeCustom, 1, 2, 3), 3u);
    EXPECT_EQ(ChooseReflectionProbeTexture(7, 1, 2, 3), 0u);
    EXPECT_TRUE(log.Contains("Unknown probe mode: 7"));
}

// Probes and the default reflection as the lighting system gives them.
class DeferredTestReflections : public DeferredLightingSource
{
public:
    TextureID GetDefaultReflection(Vector4f& hdrDecode) const override
    {
        // A recognisable decode value and texture id 77, which the frame test looks for on the
        // device afterwards. The id does not belong to a real texture; the recording device just
        // notes it.
        hdrDecode = Vector4f(2, 1, 0, 0);
        return 77;
    }
    void GetReflectionProbes(dynamic_array<DeferredReflectionProbe>& out) const override
    {
        // Appends and does not clear, so the caller has to pass in an empty list.
        for (const DeferredReflectionProbe& probe : probes)
            out.push_back(probe);
    }
    std::vector<DeferredReflectionProbe> probes;
};

// With reflections on, the G-buffer objects see the black cube; the default
// reflection is one full-screen quad; the combine multiplies in LDR; a
// one-pass reflections shader fills the buffer but adds nothing; a probe
// deeper than the view is a quad too.
TEST_F(DeferredShadingLoopTest, ReflectionsFillTheBufferAndAddIntoTheLightBuffer)
{
    // Shaders are made on the shader tests' device and drawn on the recording one, as in SetUp.
    SetGfxDevice(&device);
    Shader* twoPassReflections = MakeForwardShader("Hidden/TestReflections",
                                                   "SubShader { " + MaterialTestPass("") + MaterialTestPass("") + " }");
    Shader* onePassReflections =
        MakeForwardShader("Hidden/TestOnePassReflections", "SubShader { " + MaterialTestPass("") + " }");
    SetGfxDevice(&recording);
    DeferredTestReflections source;
    SetDeferredLightingSource(&source);
    DeferredReflectionProbe deep{};
    // Half extents of 1000 reach past both the near and the far plane, and such a probe has to be
    // drawn as a full-screen quad.
    deep.boxExtents = Vector3f(1000, 1000, 1000);
    deep.blendDistance = 0.0f;
    struct Case
    {
        const char* what;
        Shader* shader;
        bool probe;
        int32_t quads; // immediate primitives: reflections, combine, final pass
        bool combined;
    };
    // The frame always has the default reflection's quad and the final pass. A second shader pass
    // adds the combine: 1 + 1 + 1 = 3. With one pass there is nothing to combine with, which
    // leaves 2. The deep probe adds a quad of its own and makes 4.
    const Case cases[] = {
        {"two passes, no probes", twoPassReflections, false, 3, true},
        {"one pass", onePassReflections, false, 2, false},
        {"a probe deeper than the view", twoPassReflections, true, 4, true},
    };
    for (const Case& c : cases)
    {
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections)
            .m_Shader.SetInstanceID(c.shader->GetInstanceID());
        source.probes.clear();
        if (c.probe)
            source.probes.push_back(deep);
        RunDeferred();
        EXPECT_EQ(CountCalls("ImmediateBegin"), c.quads) << c.what;
        // Fetched after the run, when it still holds the blend values of the last pass that used
        // it.
        Material* material = GetDeferredReflectionsMaterial();
        ASSERT_NE(material, nullptr) << c.what;
        // The combine leaves destination colour; without it the probes' source alpha stays.
        EXPECT_EQ(material->GetFloat(DeferredTestName("_SrcBlend")), c.combined ? 2.0f : 5.0f) << c.what;
        // The shaders read the values from the device's built-in store.
        const BuiltinShaderValues& builtins = recording.GetBuiltinValues();
        // The built-in store keeps what was sent last. The default reflection has no box, so its
        // lower corner is at minus infinity. The deep probe is drawn after it and leaves 0 - 1000
        // = -1000, together with its own texture id, which is 0 here.
        const float reach = c.probe ? -1000.0f : -std::numeric_limits<float>::infinity();
        EXPECT_EQ(builtins.vectors[kBuiltinVectorSpecCube0HDR + 2], Vector4f(reach, reach, reach, 1)) << c.what;
        EXPECT_EQ(builtins.textures[kBuiltinTextureSpecCube0].textureID, c.probe ? 0u : 77u) << c.what;
    }
    // The source is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    SetDeferredLightingSource(nullptr);
}

// Every object has a probe of its own (cubemap 500 + its x position).
class DeferredTestObjectProbes : public SceneProbeSource
{
public:
    void BlendReflectionProbes(const SharedRendererScene&, const RenderNode& node, const ReflectionProbeBlock& defaults,
                               ReflectionProbeBlock& out) const override
    {
        // Starts from the defaults and replaces the first probe alone, so the second slot keeps
        // whatever the loop gave as default. The test uses this to tell an object's own cube from
        // the black one, which fills both slots.
        out = defaults;
        out.probes[0].texture = 500 + static_cast<TextureID>(node.worldAABB.m_Center.x);
        out.probes[0].hdrDecode = Vector4f(1, 1, 0, 0);
    }
};

// Counts the per-object property sends that carry a probe cubemap.
class DeferredProbeSendCounter : public RecordingGfxDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        FastPropertyName cube;
        // Built-in textures are named by an index with a flag bit and not by a string, so the name
        // is put together directly.
        cube.index = FastPropertyName::kBuiltinTexture | kBuiltinTextureSpecCube0;
        probeSends += sheet.GetTextureValueOffset(cube) >= 0 ? 1 : 0;
        // The sheet is still passed on, because LogDrawnProbes reads the values back from the
        // device's store.
        RecordingGfxDevice::SetShaderPropertiesCopied(sheet);
    }
    int32_t probeSends = 0;
};

// What the device holds in both probe slots when an object draws.
void LogDrawnProbes(const RenderNodeQueue&, uint32_t node, const void*, int32_t)
{
    // Reads the device at the moment of the draw and not after the frame, so a probe set too late,
    // or replaced by a later object, would be visible. The second slot's values start four vectors
    // after the first's, hence the + 4.
    const BuiltinShaderValues& values = GetGfxDevice()->GetBuiltinValues();
    g_ForwardJobLog->push_back(
        "draw " + std::to_string(node) + " cubes " +
        std::to_string(values.textures[kBuiltinTextureSpecCube0].textureID) + " " +
        std::to_string(values.textures[kBuiltinTextureSpecCube1].textureID) + " decode " +
        std::to_string(values.vectors[kBuiltinVectorSpecCube0HDR].x) + " " +
        std::to_string(values.vectors[kBuiltinVectorSpecCube0HDR + 4].x));
}

// With reflections on, the G-buffer job puts the black cube with neutral
// decode values into both probe slots once, and every object draws with
// it whatever its own probes; with them off each object sends its own.
TEST_F(DeferredShadingLoopTest, WithReflectionsTheGBufferSeesTheBlackCubeOnce)
{
    // The fixture does not make the built-in textures, and without them there would be no black
    // cube to look for.
    BuiltinTextures::Initialize();
    const TextureID black = GetBlackCubeTextureID();
    ASSERT_NE(black, TextureID());
    SetGfxDevice(&device);
    Shader* reflections = MakeForwardShader("Hidden/TestCubeReflections",
                                            "SubShader { " + MaterialTestPass("") + MaterialTestPass("") + " }");
    DeferredProbeSendCounter counter;
    // From here on the counting device gets the calls, so the fixture's own log stays empty; the
    // draws are read from the job log instead.
    SetGfxDevice(&counter);
    DeferredTestObjectProbes probes;
    SetSceneProbeSource(&probes);
    RenderNodeMaterial slot = {material, -1};
    for (int32_t i = 0; i < 3; ++i)
    {
        AddDeferredObject(slot, deferred, float(i));
        RenderNode& node = scene->queue.GetNode(static_cast<uint32_t>(i));
        // The centre's x gives each object its own cube: nodes 0, 1 and 2 ask for 500, 501 and
        // 502.
        node.worldAABB.m_Center.x = float(i);
        node.flags |= 1u << kReflectionProbeUsageShift;
        node.drawCallback = &LogDrawnProbes;
    }
    const std::string blackCubes = " cubes " + std::to_string(black) + " " + std::to_string(black) + " decode " +
                                   std::to_string(0.0f) + " " + std::to_string(0.0f);
    for (bool on : {true, false})
    {
        // An instance id of 0 leaves the slot without a shader, and that is what turns deferred
        // reflections off.
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections)
            .m_Shader.SetInstanceID(on ? reflections->GetInstanceID() : 0);
        counter.probeSends = 0;
        const Result result = RunDeferred();
        ASSERT_EQ(result.draws.size(), 3u) << on;
        for (const std::string& draw : result.draws)
        {
            // Skips the five characters of "draw " and reads the node number. The expected cube is
            // built from it, so the check holds in whatever order the objects are drawn.
            const uint32_t node = static_cast<uint32_t>(std::stoul(draw.substr(5)));
            if (on)
                EXPECT_EQ(draw, "draw " + std::to_string(node) + blackCubes);
            else
                EXPECT_EQ(draw.substr(0, draw.find(" decode")),
                          "draw " + std::to_string(node) + " cubes " + std::to_string(500 + node) + " 0")
                    << draw;
        }
        // With reflections on, a single send covers all three objects, even though each has a
        // probe of its own. Off, every object sends its cube, which makes three.
        EXPECT_EQ(counter.probeSends, on ? 1 : 3) << on;
    }
    // Both globals point at locals of this test and have to be reset before these are destroyed.
    SetSceneProbeSource(nullptr);
    SetGfxDevice(&recording);
    BuiltinTextures::DestroyAll();
}
} // namespace

namespace
{
// The built-in volume meshes, as a fresh load of the built-in resources
// would give them (ids from a persistent store starting at firstID).
class DeferredBuiltinVolumes
{
public:
    // The persistent manager is a member, so it exists before the body registers resources and is
    // still there when the destructor's body destroys them. Callers must check made, since a
    // constructor cannot use a fatal assertion.
    explicit DeferredBuiltinVolumes(InstanceID firstID) : m_Persistent(firstID)
    {
        InitializeBuiltinResources();
        made = MakeBuiltinVolumeMeshes();
    }
    ~DeferredBuiltinVolumes() { DestroyBuiltinResources(); }
    bool made = false;

private:
    FakePersistentManager m_Persistent;
};

TEST_F(DeferredShadingLoopTest, VolumeMeshesAreLookedUpAgainAfterTheBuiltinResourcesUnload)
{
    // Kept outside the inner block, as the first mesh is gone by the time the ids are compared.
    InstanceID firstID = 0;
    {
        DeferredBuiltinVolumes volumes(1 << 24);
        ASSERT_TRUE(volumes.made);
        LoadLightVolumeMeshes();
        Mesh* first = GetLightVolumeMesh(kLightVolumeIcosphere);
        ASSERT_NE(first, nullptr);
        firstID = first->GetInstanceID();
    }
    // The set was unloaded at the end of the block above. The lookup has to notice this and return
    // null instead of the pointer found earlier, which no longer points at a mesh.
    EXPECT_EQ(GetLightVolumeMesh(kLightVolumeIcosphere), nullptr);
    // Starts at 33554432 where the first set started at 16777216, so the two sets cannot share an
    // id and a cached old id would be caught.
    DeferredBuiltinVolumes reloaded(1 << 25);
    ASSERT_TRUE(reloaded.made);
    LoadLightVolumeMeshes();
    Mesh* again = GetLightVolumeMesh(kLightVolumeIcosphere);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), firstID);
}

// A probe around the camera that stops short of the far plane is drawn from
// inside (front faces culled, depth test greater) without a marking pass; a
// blend distance below 0.001 is sent as 0.001.
TEST_F(DeferredShadingLoopTest, ProbeAroundTheNearPlaneIsDrawnFromInsideWithoutMarking)
{
    DeferredBuiltinVolumes volumes(1 << 24);
    ASSERT_TRUE(volumes.made);
    SetGfxDevice(&device);
    Shader* reflections = MakeForwardShader("Hidden/TestNearReflections",
                                            "SubShader { " + MaterialTestPass("") + MaterialTestPass("") + " }");
    SetGfxDevice(&recording);
    settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections)
        .m_Shader.SetInstanceID(reflections->GetInstanceID());
    DeferredTestReflections source;
    DeferredReflectionProbe around{};
    // Small enough to end well before the far plane, yet placed around the camera, so it crosses
    // the near plane only and counts as enclosing it.
    around.boxExtents = Vector3f(0.1f, 0.1f, 0.1f);
    around.blendDistance = 0.0005f;
    source.probes.push_back(around);
    SetDeferredLightingSource(&source);
    RunDeferred();
    SetDeferredLightingSource(nullptr);
    // Copied, because the same device is used below to write down the expected states and its log
    // is cleared for that.
    const std::vector<std::string> calls = recording.calls;
    // The value sent is 0.001 although the probe says 0.0005. The lower limit keeps a shader that
    // divides by the blend distance away from zero.
    EXPECT_EQ(recording.GetBuiltinValues().vectors[kBuiltinVectorSpecCube0HDR + 7].w, 0.001f);

    recording.calls.clear();
    RasterStateDesc cullFront;
    cullFront.cullMode = kCullFront;
    // The three states are set on the recording device to get their log text. Each set call leaves
    // one line and making a state leaves none, so index 0 is the raster, 1 the depth and 2 the
    // stencil state.
    recording.SetRasterState(recording.CreateRasterState(cullFront));
    DepthStateDesc greater;
    greater.depthWrite = 0;
    greater.depthFunc = 5;
    recording.SetDepthState(recording.CreateDepthState(greater));
    StencilStateDesc marking;
    marking.writeMask = 0x10;
    marking.SetFrontFace(8, 0, 0, 5);
    marking.SetBackFace(8, 0, 0, 5);
    // The state a marking pass would have used for this probe. It has to be absent from the frame:
    // with the camera inside the box, marking its faces would miss the pixels in front of it.
    recording.SetStencilState(recording.CreateStencilState(marking), 0x80);
    const auto has = [&](const std::string& call)
    { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    EXPECT_TRUE(has(recording.calls[0])) << recording.calls[0];
    EXPECT_TRUE(has(recording.calls[1])) << recording.calls[1];
    EXPECT_FALSE(has(recording.calls[2])) << recording.calls[2];
}
} // namespace

namespace
{
// Shadow maps come from the lighting system's services: rendered for a
// light with casters, taken from the cache for a cached one, none while
// the quality level has shadows off; kept for the forward loop when forward
// receivers need them and cascades let it use a directional map.
TEST_F(DeferredShadingLoopTest, LightShadowsComeFromTheShadowServices)
{
    auto* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
    ASSERT_NE(quality, nullptr);
    quality->ResetToDefaults();
    made.push_back(quality);
    // Guards the premise that the default level has shadows on; otherwise the "shadows on" rows
    // would show nothing.
    ASSERT_EQ(quality->GetCurrent().shadows, 2);
    LightData directional, point;
    directional.type = kLightDirectional;
    directional.shadowType = kShadowTypeSoft;
    point.type = kLightPoint;
    point.shadowType = 1;
    cullResults.activeLights.lights.push_back(MakeActiveLight(directional, 10.0f));
    cullResults.activeLights.lights.push_back(MakeActiveLight(point, 3.0f));
    cullResults.activeLights.hasMainLight = true;
    // The services know lights by address. Both lights are already in the list at this point;
    // adding another one later could move the array and leave these pointers dangling.
    lighting.castable.insert(&cullResults.activeLights.lights[0]);
    lighting.cached.insert(&cullResults.activeLights.lights[1]);
    RenderNodeMaterial slot = {alwaysMaterial, -1};

    struct Case
    {
        const char* what;
        bool qualityLoaded;
        bool forwardReceiver;
        bool cascades;
        std::vector<std::string> events;
    };
    // Events name lights by range: 10 is the directional and 3 the point light. Just the
    // directional one is rendered, since the point light's map is found in the cache. The main
    // light's map is rendered before any light is drawn, but it is released last because it is
    // drawn last. Storing needs both a forward receiver and cascades.
    const Case cases[] = {
        {"shadows off", false, false, false, {"release 3", "release 10"}},
        {"shadows on", true, false, false, {"render 10 depth", "release 3", "release 10"}},
        {"forward receivers, no cascades", true, true, false, {"render 10 depth", "release 3", "release 10"}},
        {"forward receivers, cascades", true, true, true, {"render 10 depth", "store 2010", "release 3", "release 10"}},
    };
    const int32_t tier = GetGraphicsCaps().activeTier.load();
    for (const Case& c : cases)
    {
        ClearNodes();
        if (c.forwardReceiver)
            AddDeferredObject(slot, always, 0.0f);
        // With no quality manager in the context, the loop treats shadows as off, which is how the
        // first row switches them off.
        SetManagerInContext(ManagerContext::kQualitySettings, c.qualityLoaded ? quality : nullptr);
        settings->GetTierSettings(tier).useCascadedShadowMaps = c.cascades;
        lighting.events.clear();
        RunDeferred();
        EXPECT_EQ(lighting.events, c.events) << c.what;
    }
    // Taken out of the context before the fixture destroys the object.
    SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
}
} // namespace

namespace
{
// Shadow maps as real pool textures, so their sizes and ids can be checked;
// every call that shapes a light's shadow values is logged.
class DeferredShadowStepsLighting : public ForwardTestLighting
{
public:
    bool FindCachedShadow(CameraShadowMapCache*, ShadowedLight& entry) const override
    {
        if (cached.count(entry.light) == 0)
            return false;
        // Marks the entry as coming from the cache; the value just has to be non-null, and the
        // light's address is at hand.
        entry.cachedShadow = entry.light;
        Fill(entry);
        return true;
    }
    bool RenderShadowMap(RenderLoopContext&, ShadowedLight& entry, ShaderPassContext&) const override
    {
        events.push_back("render");
        Fill(entry);
        return true;
    }
    void SetupShadowCascades(const ShadowedLight& entry, int32_t projection, ShaderPassContext&) const override
    {
        // Logs whether the entry still holds the raw map. Cascades have to be set up from the map
        // itself, before the screen-space texture takes its place, so 1 is expected.
        events.push_back("cascades " + std::to_string(entry.shadowMap.textureID == map->GetTextureID()) + " " +
                         std::to_string(projection));
    }
    RenderTexture* CollectScreenSpaceShadows(RenderLoopContext&, ShadowedLight&, int32_t, ShaderPassContext&,
                                             const TextureBindingInfo&, const TextureBindingInfo&) const override
    {
        events.push_back("collect");
        return screenSpace;
    }
    TextureBindingInfo GetTextureBinding(RenderTexture* texture) const override
    {
        TextureBindingInfo binding{};
        binding.textureID = texture->GetTextureID();
        return binding;
    }
    void StoreCachedShadow(CameraShadowMapCache*, const ShadowedLight& entry) const override
    {
        // By the time of the store, the entry should hold the collected texture and not the map,
        // and the two texts tell these apart.
        events.push_back(entry.shadowMap.textureID == map->GetTextureID() ? "store map" : "store screen");
    }
    // Does nothing on purpose: one map serves all cases and belongs to the test, which releases it
    // at the end.
    void ReleaseShadowedLight(ShadowedLight&) const override {}

    void Fill(ShadowedLight& entry) const
    {
        entry.shadowMap.textureID = map->GetTextureID();
        // Puts the light's range into the x translation. The value can then be found again on the
        // device, which shows that the matrix came from this entry.
        entry.worldToShadow.SetTranslate(Vector3f(entry.light->range, 0, 0));
    }

    RenderTexture* map = nullptr;
    RenderTexture* screenSpace = nullptr;
};

// A light's shadow values: the cached point light's position and range, the
// spot's matrix, the directional light's cascades and screen-space texture,
// and the offsets and material texture from the map actually bound.
TEST_F(DeferredShadingLoopTest, ShadowValuesFollowTheLightAndItsMap)
{
    auto* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
    ASSERT_NE(quality, nullptr);
    quality->ResetToDefaults();
    made.push_back(quality);
    SetManagerInContext(ManagerContext::kQualitySettings, quality);
    const int32_t projection = quality->GetCurrent().shadowProjection;
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    DeferredShadowStepsLighting shadows;
    // At 32 x 16 the map differs in size from the 8 x 4 screen-space texture, so the offsets show
    // which of the two they were made from.
    shadows.map = pool.Get(32, 16, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(shadows.map, nullptr);
    // The bound texture's size has to be found from its id, so the lookup must work for pool
    // textures.
    ASSERT_EQ(Texture::FindTextureByID(shadows.map->GetTextureID()), shadows.map);
    SetForwardLightingSource(&shadows);
    const int32_t tier = GetGraphicsCaps().activeTier.load();
    // A reference into the settings: writing it changes the tier the loop reads, and the old value
    // goes back through it at the end.
    bool& useCascades = settings->GetTierSettings(tier).useCascadedShadowMaps;
    const bool savedCascades = useCascades;
    useCascades = true;
    RenderNodeMaterial slot = {alwaysMaterial, -1};
    const std::string cascades = "cascades 1 " + std::to_string(projection);

    struct Case
    {
        const char* what;
        int32_t type;
        bool cached;
        bool forwardReceiver;
        std::vector<std::string> events;
        bool positionRange;    // "_LightPositionRange" written
        bool worldToShadow;    // "kavel_WorldToShadow0" written
        bool boundScreenSpace; // the screen-space texture, not the map, is bound
    };
    // A spot sends its matrix. A cached point light sends position and range, because no render
    // has done so in this frame; a rendered one leaves that to the render step, which is a stub
    // here. A cached directional light gets cascades but no collection, so the map stays bound. A
    // rendered one collects and binds the screen-space texture, and stores that when forward
    // receivers need it.
    const Case cases[] = {
        {"spot", kLightSpot, false, false, {"render"}, false, true, false},
        {"point, cached", kLightPoint, true, false, {}, true, false, false},
        {"point, rendered", kLightPoint, false, false, {"render"}, false, false, false},
        {"directional, cached", kLightDirectional, true, false, {cascades}, false, false, false},
        {"directional, rendered", kLightDirectional, false, false, {"render", cascades, "collect"}, false, false, true},
        {"directional, kept for forward receivers",
         kLightDirectional,
         false,
         true,
         {"render", cascades, "collect", "store screen"},
         false,
         false,
         true},
    };
    // Values no light would produce, written before each run, so an untouched entry can be told
    // from one that was written.
    const Vector4f unset(-7, -7, -7, -7);
    Matrix4x4f unsetMatrix;
    unsetMatrix.SetIdentity();
    int32_t positionRange = -1, offsets[4] = {-1, -1, -1, -1}, worldToShadow = -1;
    ASSERT_TRUE(GetBuiltinVectorIndex("_LightPositionRange", positionRange));
    ASSERT_TRUE(GetBuiltinMatrixIndex("kavel_WorldToShadow0", worldToShadow));
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(GetBuiltinVectorIndex(("_ShadowOffsets" + std::to_string(i)).c_str(), offsets[i]));
    BuiltinShaderValues& values = recording.GetBuiltinValues();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearNodes();
        if (c.forwardReceiver)
            AddDeferredObject(slot, always, 0.0f);
        LightData data;
        data.type = c.type;
        data.range = 4.0f;
        data.shadowType = 1;
        // Replaced before the address is taken below; the sets then hold a pointer to the one
        // entry of this case.
        cullResults.activeLights.lights.clear();
        cullResults.activeLights.lights.push_back(MakeActiveLight(data, 4.0f));
        cullResults.activeLights.hasMainLight = false;
        ActiveLight& light = cullResults.activeLights.lights[0];
        light.worldPosition = Vector3f(1, 2, 3);
        light.intersectsNear = light.intersectsFar = true; // drawn as a quad, no volume mesh needed
        shadows.cached.clear();
        shadows.castable.clear();
        (c.cached ? shadows.cached : shadows.castable).insert(&light);
        // A new one for each case, because the loop may give it back to the pool during the run.
        shadows.screenSpace = pool.Get(8, 4, 0, 0, 0, 0, 0, 1);
        ASSERT_NE(shadows.screenSpace, nullptr);
        // Counted after the texture was taken, so the number includes it and falls by one exactly
        // if the loop returns it.
        const uint64_t inUse = pool.GetInUseCount();
        values.vectors[positionRange] = unset;
        for (int32_t offset : offsets)
            values.vectors[offset] = unset;
        values.matrices[worldToShadow] = unsetMatrix;
        shadows.events.clear();

        RunDeferred();

        EXPECT_EQ(shadows.events, c.events);
        // The w is one over the range: 1 / 4 = 0.25.
        EXPECT_EQ(values.vectors[positionRange], c.positionRange ? Vector4f(1, 2, 3, 0.25f) : unset);
        EXPECT_FLOAT_EQ(values.matrices[worldToShadow].Get(0, 3), c.worldToShadow ? 4.0f : 0.0f);
        RenderTexture* bound = c.boundScreenSpace ? shadows.screenSpace : shadows.map;
        // Half a texel of the bound texture. The 32 x 16 map gives 0.015625 and 0.03125, the 8 x 4
        // screen-space texture 0.0625 and 0.125. The four offsets are the sign combinations, x
        // changing fastest.
        const float x = 0.5f / static_cast<float>(bound->GetGpuWidth());
        const float y = 0.5f / static_cast<float>(bound->GetGpuHeight());
        EXPECT_EQ(values.vectors[offsets[0]], Vector4f(-x, -y, 0, 0));
        EXPECT_EQ(values.vectors[offsets[1]], Vector4f(x, -y, 0, 0));
        EXPECT_EQ(values.vectors[offsets[2]], Vector4f(-x, y, 0, 0));
        EXPECT_EQ(values.vectors[offsets[3]], Vector4f(x, y, 0, 0));
        SharedMaterialData* material = GetDeferredShadingMaterial()->AcquireSharedMaterialData();
        int32_t count = 0;
        const void* texture =
            material->properties.FindValue(kShaderPropertyTexture, DeferredTestName("_ShadowMapTexture"), count);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(static_cast<const TexturePropertyValue*>(texture)->texID, bound->GetTextureID());
        material->ReleaseWithLabel(kMemMaterial);
        // A screen-space texture goes back to the pool after the light unless
        // the cache kept it.
        const bool kept = c.boundScreenSpace && c.forwardReceiver;
        const bool returned = c.boundScreenSpace && !kept;
        EXPECT_EQ(pool.GetInUseCount(), inUse - (returned ? 1 : 0));
        // Covers both the kept texture and the one never collected. Releasing it after the loop
        // had done so would be a double release, hence the condition.
        if (!returned)
            pool.Release(shadows.screenSpace);
    }
    pool.Release(shadows.map);
    useCascades = savedCascades;
    // The fixture's own source goes back in before the local one is destroyed; setting null would
    // leave the fixture's later steps without a source.
    SetForwardLightingSource(&lighting);
    SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
}
} // namespace
