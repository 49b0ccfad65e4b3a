// The forward draw job on hand-built pass records: a fake lighting system
// logs the light set-ups and scissors, the device logs pass applications and
// scissor changes, and the nodes' callbacks log their draws, all into one
// sequence.

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/SHConstants.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Log lines of the fake device, the lighting and the node callbacks all go here. JobLog does not
// test for null, so the fixture sets the pointer before it makes the job device current and clears
// it after switching back.
std::vector<std::string>* g_JobLog = nullptr;
// The job's pass context, as the light set-up last saw it.
const ShaderPassContext* g_JobPassContext = nullptr;

void JobLog(const std::string& line)
{
    g_JobLog->push_back(line);
}

// The names of the shadow keywords set, each after a space.
std::string ShadowKeywordsOf(const ShaderKeywordSet& keywords)
{
    // Walks the shadow keyword ids in numeric order, so expected strings list the names in id
    // order and not in the order they were enabled. An empty string means that none of them is
    // set.
    std::string text;
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        if (keywords.IsEnabled(keyword))
            text += std::string(" ") + GetShaderKeywordName(keyword);
    return text;
}

std::string RectText(const RectInt& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Turns the device calls a job makes into log lines and then forwards them to the base device, so
// the sequence can be checked while the device state is still updated. Scissors set by the
// lighting arrive here too, since the lighting sets them through the device it is given.
class ForwardJobDevice : public VariantTestDevice
{
public:
    // Programs whose bindings allow batching.
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, size_t length, GpuProgramParameters* parameters,
                                 GpuProgramCreateInfo* info) override
    {
        GpuProgram* program = VariantTestDevice::CreateGpuProgram(type, source, length, parameters, info);
        if (info != nullptr)
            info->channelBindings->inputMask |= 1u;
        return program;
    }
    // Every pass application sets the blend state once.
    void SetBlendState(const DeviceBlendState* state) override
    {
        // A pass application shows up as this line, so two draws without it between them shared
        // one application.
        JobLog("apply");
        VariantTestDevice::SetBlendState(state);
    }
    void SetScissorRect(const RectInt& rect) override
    {
        JobLog("scissor " + RectText(rect));
        VariantTestDevice::SetScissorRect(rect);
    }
    void DisableScissor() override
    {
        JobLog("scissor off");
        VariantTestDevice::DisableScissor();
    }
    // Per-object values: the spherical harmonics, and whether probe or
    // proxy-volume values are among them.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // Other properties are passed over. Lines follow the sheet's own order, which is why a
        // volume line precedes a probes line when both change for one draw, and std::to_string
        // gives six decimals, as in "SH 0.500000".
        for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
        {
            const std::string name = sheet.GetNames()[i].GetName();
            if (name == "kavel_SHAr")
                JobLog("SH " + std::to_string(sheet.GetVector(i).w));
            else if (name == "kavel_SpecCube0_HDR")
                JobLog("probes " + std::to_string(sheet.GetVector(i).x));
            else if (name == "kavel_ProbeVolumeParams")
                JobLog("volume " + std::to_string(sheet.GetVector(i).x));
        }
    }
};

// Lights are named by their position in the fixture's array.
class ForwardJobLighting : public ForwardLightingSource
{
public:
    // First element of the fixture's light array. A light's number is its distance from here, so
    // lights outside that array cannot be named.
    const ActiveLight* lights = nullptr;
    // The answer to every shadow volume query; true keeps that test from hiding a receiver's
    // shadows.
    bool inShadowVolume = true;

    std::string Name(const ActiveLight* light) const
    {
        return light == nullptr ? "none" : "L" + std::to_string(light - lights);
    }
    bool IsInShadowCullingVolume(const RenderLoopContext&, const AABB&) const override { return inShadowVolume; }
    void SetShadowProperties(const ShadowedLight& entry, float, float, ShaderPassContext&) const override
    {
        // Names the light of the shadow entry, which need not be the light whose keywords are
        // being set.
        JobLog("shadow " + Name(entry.light));
    }
    void SetupForwardBaseLights(const ForwardLightBlock& block, ShaderPassContext& passContext, BuiltinShaderValues&,
                                const TextureBindingInfo&, const TextureBindingInfo&) const override
    {
        // Remembered here because draw callbacks are not given the pass context; Draw reads the
        // shadow keywords from it at the moment of the draw.
        g_JobPassContext = &passContext;
        JobLog("base " + Name(block.mainLight));
    }
    void SetupForwardAddLight(float fade, const ActiveLight& light, ShaderPassContext& passContext,
                              BuiltinShaderValues&, const TextureBindingInfo&, const TextureBindingInfo&) const override
    {
        g_JobPassContext = &passContext;
        // The fade is cut to four characters: 0.25 becomes "0.250000" and then "0.25".
        JobLog("add " + Name(&light) + " fade " + std::to_string(fade).substr(0, 4));
    }
    void SetupVertexLights(int32_t count, const ActiveLight* const*, ShaderPassContext&,
                           BuiltinShaderValues&) const override
    {
        // Leaves g_JobPassContext alone, so a draw after this set-up reads keywords through the
        // context that an earlier base or add set-up remembered.
        JobLog("vertex " + std::to_string(count));
    }
    // Light i's rectangle is (i, i, 10, 10).
    void SetLightScissor(const ActiveLight& light, int32_t, const Rectf&, GfxDevice& device) const override
    {
        const int32_t i = static_cast<int32_t>(&light - lights);
        device.SetScissorRect({i, i, 10, 10});
    }
};

// Positions in the fixture's light array and, through the names, in the log: L0 is the spot light,
// L1 the directional light and L2 the point light. Reordering them changes the expected strings.
enum JobLight
{
    kJobSpot,
    kJobDirectional,
    kJobPoint,
    kJobLightCount,
};

// Describes one render object together with its node, light block and pass record. The defaults
// give an opaque ForwardBase object without lights, and two of those in a row form one batch.
struct JobObject
{
    // Packed into the record's bits from 8 up; the record's pass is the shader's first whatever
    // mode is given.
    int32_t lightMode = kShaderLightModeForwardBase;
    uint32_t propertiesHash = 0;
    int16_t subShader = 0;
    float lodFade = 0.0f;
    // 2000 lies in the range of an opaque call, 3000 in that of a transparent one.
    int16_t queue = 2000;
    bool useLodFadingShader = false;
    // Indices into the light array. Additional lights come first in the block and vertex lights
    // follow, so the two counts are what divides the list.
    std::vector<int> additionalLights;
    std::vector<int> vertexLights;
    float lastFade = 1.0f;
    float sh = 0.0f; // the first coefficient
    // -1 leaves the block without a main light, which is logged as "base none".
    int mainLight = -1;
    bool receivesShadows = true;
    bool usesReflectionProbes = false;
    int16_t proxyVolume = -1;
    bool mirrored = false;
};

// Blends a block whose first probe's decode x is 2; one proxy volume.
class ForwardJobProbes : public SceneProbeSource
{
public:
    // The volume's parameter of 1 and the blended decode x of 2 both differ from the zeros of the
    // defaults, so the log shows which values were sent.
    ForwardJobProbes()
    {
        ProxyVolumeData volume{};
        volume.parameter = 1.0f;
        volumes.push_back(volume);
    }
    void BlendReflectionProbes(const SharedRendererScene&, const RenderNode&, const ReflectionProbeBlock& defaults,
                               ReflectionProbeBlock& out) const override
    {
        out = defaults;
        out.probes[0].hdrDecode.x = 2.0f;
    }
    const dynamic_array<ProxyVolumeData>* GetProxyVolumes(const SharedRendererScene&) const override
    {
        return &volumes;
    }

    // Handed out by address, so the probe source has to outlive the job that reads it.
    dynamic_array<ProxyVolumeData> volumes{kMemTempAlloc};
};

// Builds the job's input by hand: AddObjects and AddExtraNode fill the scene and the loop, RunJob
// starts ForwardDrawJob on a range of records, and the test compares the log. ResetLoop replaces
// the loop, context and scene between the rows of a table, while shaders, material data and the
// shared pass context last for the whole test.
class ForwardDrawJobTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        g_JobLog = &log;
        SetGfxDevice(&jobDevice);
        // Made on the job device, so that their programs' bindings allow batching.
        plainShader = MakeShader(LitMaterialShaderText("Test/Plain"));
        // The DisableBatching tag with the value LodFading is what makes fading objects of this
        // shader draw singly.
        lodFading = MakeShader("Shader \"Test/LodFading\" { SubShader { Tags { \"DisableBatching\" = \"LodFading\" } " +
                               MaterialTestPass("") + " } }");
        int slot = 0;
        for (Shader* shader : {plainShader, lodFading})
        {
            // The acquired reference is given back in TearDown. Slot 0 is the plain shader and
            // slot 1 the LOD fading one, which AddObjects relies on when it picks a material.
            materialData[slot] = MakeMaterial(shader)->AcquireSharedMaterialData();
            nodeMaterials[slot] = {materialData[slot], -1};
            ++slot;
        }
        lighting.lights = lights;
        SetForwardLightingSource(&lighting);
        MakeLoop();
    }
    void TearDown() override
    {
        // The scene's nodes point at the material slots, so the scene is freed before the material
        // data is released.
        FreeLoop();
        SetForwardLightingSource(nullptr);
        for (SharedMaterialData* data : materialData)
            data->ReleaseWithLabel(kMemMaterial);
        SetGfxDevice(&device);
        g_JobLog = nullptr;
        MaterialTest::TearDown();
    }

    // A new loop over an empty scene, for each case of a table.
    void MakeLoop()
    {
        log.clear();
        jobNodes = 0;
        extraNodes = 0;
        for (int i = 0; i < kJobLightCount; ++i)
        {
            // Reset in place, so the addresses that light names are worked out from stay the same
            // from case to case.
            lights[i] = ActiveLight{};
            lights[i].lightType = i == kJobSpot ? kLightSpot : (i == kJobDirectional ? kLightDirectional : kLightPoint);
            // Type 1 draws without SHADOWS_SOFT even where soft shadows are allowed; a test that
            // wants them changes the type.
            lights[i].shadowType = 1;
        }
        // The order matters: the context takes the scene and its queue, and the loop takes both.
        scene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
        context = CreateRenderLoopContext(nullptr, *scene, scene->queue, nullptr);
        loop = KavelNew<ForwardShaderRenderLoop>(kMemTempJobAlloc, *context, scene);
        loop->loopFlags = kForwardLoopDynamicBatching;
    }
    void FreeLoop()
    {
        // Scratches were built from the context, and the loop from context and scene, so release
        // runs opposite to creation.
        for (ForwardShaderRenderLoopScratch* scratch : scratches)
            scratch->ReleaseWithLabel(kMemTempJobAlloc);
        scratches.clear();
        loop->ReleaseWithLabel(kMemTempJobAlloc);
        context->ReleaseWithLabel(kMemTempJobAlloc);
        scene->ReleaseWithLabel(kMemTempJobAlloc);
        // The context it points at went with the scratches, so a Draw in the next case must not
        // read through it.
        g_JobPassContext = nullptr;
    }
    void ResetLoop()
    {
        FreeLoop();
        MakeLoop();
    }

    static void Draw(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
    {
        // Shadow keywords join the line once a base or add set-up has run; before that the pointer
        // is null and the line ends after the sub-mesh.
        JobLog("draw " + std::to_string(node) + "/" + std::to_string(subMesh) +
               (g_JobPassContext != nullptr ? ShadowKeywordsOf(g_JobPassContext->m_Keywords) : ""));
    }
    static void Batch(const RenderNodeQueue&, const BatchDrawRequest& request, const void*)
    {
        // Names the nodes in instance order on one line, so batched and single draws can be told
        // apart, as in "batch 0 1".
        std::string text = "batch";
        for (uint32_t i = 0; i < request.count; ++i)
            text += " " + std::to_string(request.instances[i].nodeIndex);
        JobLog(text);
    }
    static void QueueCallback(const RenderNodeQueue& queue, uint32_t node, const void*, int32_t)
    {
        // Extra nodes store their queue in the layer field, so the line names the queue and not
        // the node index.
        JobLog("callback " + std::to_string(queue.GetNode(node).layer));
    }

    // One batchable renderer node and its render object, light block and
    // pass record per object, in order.
    void AddObjects(const std::vector<JobObject>& objects)
    {
        for (const JobObject& o : objects)
        {
            // One index serves node, object, light data offset and record, which holds as long as
            // objects are added before any extra node.
            const uint32_t index = static_cast<uint32_t>(loop->objects.size());
            RenderNode node{};
            node.worldMatrix.SetIdentity();
            // Both lightmap indices are the same for all objects, so lightmaps do not split a
            // batch in these tests.
            node.lightmapIndex = 0xFFFF;
            node.dynamicLightmapIndex = 0xFFFF;
            node.flags = (o.receivesShadows ? kReceiveShadowsFlag : 0u) |
                         (o.usesReflectionProbes ? 1u << kReflectionProbeUsageShift : 0u);
            node.lodFade = o.lodFade;
            // Type 4 yields a transform sign of -1 and type 0 a sign of 1, as the LOD fade and
            // sign test reads back.
            node.transformType = o.mirrored ? 4u : 0u;
            node.propertiesHash = o.propertiesHash;
            node.lightProbeProxyVolumeIndex = o.proxyVolume;
            node.materials = &nodeMaterials[o.useLodFadingShader ? 1 : 0];
            node.materialCount = 1;
            node.drawCallback = &Draw;
            node.batchDrawCallback = &Batch;
            node.drawFlags = 1;
            scene->queue.GetNodeArray().push_back(node);

            RenderObject object{};
            object.shader = o.useLodFadingShader ? lodFading : plainShader;
            object.nodeIndex = index;
            object.queue = o.queue;
            object.subShaderIndex = o.subShader;
            loop->objects.push_back(object);

            uint32_t offset = 0;
            std::vector<int> blockLights = o.additionalLights;
            blockLights.insert(blockLights.end(), o.vertexLights.begin(), o.vertexLights.end());
            ForwardLightBlock& block =
                AppendForwardLightBlock(loop->lightData, static_cast<int32_t>(blockLights.size()), offset);
            block.additionalLightCount = static_cast<int32_t>(o.additionalLights.size());
            block.vertexLightCount = static_cast<int32_t>(o.vertexLights.size());
            block.lastAdditionalLightFade = o.lastFade;
            block.sh[0] = o.sh;
            block.mainLight = o.mainLight < 0 ? nullptr : &lights[o.mainLight];
            // GetLights gives a list of const pointers, so the const is cast away to fill the
            // slots that the append reserved.
            for (size_t i = 0; i < blockLights.size(); ++i)
                const_cast<const ActiveLight**>(block.GetLights())[i] = &lights[blockLights[i]];
            loop->lightDataOffsets.push_back(static_cast<int32_t>(offset));

            // Pass 0 of sub-shader 0 for every object: records that differ in light mode or
            // sub-shader index still point at the same pass of their shader, so a new application
            // between them comes from the job's state comparison.
            Shadeform::Pass& pass =
                (o.useLodFadingShader ? lodFading : plainShader)->GetRuntimeShader()->GetSubShader(0).GetPass(0);
            loop->records.push_back({&pass, static_cast<int32_t>(index), static_cast<uint32_t>(o.lightMode) << 8});
        }
        // Takes the whole array as renderer nodes, so calling this after AddExtraNode would count
        // extra nodes among them.
        jobNodes = static_cast<uint32_t>(scene->queue.GetNodeArray().size());
        scene->queue.SetNodeCounts(jobNodes, extraNodes);
    }

    // A queue-callback node after the renderer nodes; without a callback
    // it is an extra node that draws nothing.
    void AddExtraNode(int32_t queue, bool withCallback = true)
    {
        RenderNode node{};
        node.nodeKind = 1;
        node.layer = queue;
        node.drawCallback = withCallback ? &QueueCallback : nullptr;
        scene->queue.GetNodeArray().push_back(node);
        ++extraNodes;
        scene->queue.SetNodeCounts(jobNodes, extraNodes);
    }

    // Runs one job over records [first, end) through the device.
    ForwardShaderRenderLoopScratch* RunJob(uint32_t first, uint32_t end, bool opaque = true, bool lastJob = true)
    {
        // Each job gets its own scratch, built from the shared pass context; keywords that tests
        // enable on the shared one beforehand therefore reach the job.
        ForwardShaderRenderLoopScratch* scratch =
            KavelNew<ForwardShaderRenderLoopScratch>(kMemTempJobAlloc, *context, sharedPassContext);
        scratch->firstRecord = first;
        scratch->endRecord = end;
        // The walk over extra nodes starts just behind the renderer nodes, at index 1 when one
        // object was added.
        scratch->extraNodeCursor = jobNodes;
        // The two queues bound which callback nodes this call may draw: in the tests an opaque
        // call leaves those at 2600 and above, a transparent one those at 2000 and below.
        scratch->lowQueue = opaque ? kForwardOpaqueLowQueue : kForwardTransparentLowQueue;
        scratch->highQueue = opaque ? kForwardOpaqueHighQueue : kForwardTransparentHighQueue;
        scratch->currentQueue = scratch->lowQueue;
        scratch->lastJob = lastJob;
        GfxDeviceAsyncCommand::ArgScratch* arguments[] = {scratch};
        jobDevice.ExecuteAsync(1, &ForwardDrawJob, arguments, loop, JobFence());
        // Kept until FreeLoop, because g_JobPassContext and the returned pointer are still used
        // after the job has ended.
        scratches.push_back(scratch);
        return scratch;
    }
    void RunAll() { RunJob(0, static_cast<uint32_t>(loop->records.size())); }

    // The log without the lines that start with one of the prefixes.
    std::vector<std::string> LogWithout(std::initializer_list<const char*> prefixes) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log)
        {
            bool keep = true;
            // rfind from position 0 can match at the start of the line alone, so a prefix found
            // further in does not drop it. "scissor" removes "scissor off" as well as the
            // rectangles.
            for (const char* prefix : prefixes)
                keep = keep && line.rfind(prefix, 0) != 0;
            if (keep)
                lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::string> log;
    ForwardJobDevice jobDevice;
    ForwardJobLighting lighting;
    ActiveLight lights[kJobLightCount];
    Shader* plainShader = nullptr;
    Shader* lodFading = nullptr;
    SharedMaterialData* materialData[2] = {};
    RenderNodeMaterial nodeMaterials[2] = {};
    SharedRendererScene* scene = nullptr;
    RenderLoopContext* context = nullptr;
    ForwardShaderRenderLoop* loop = nullptr;
    // ResetLoop does not touch it: keywords enabled here carry over into the jobs of later rows.
    ShaderPassContext sharedPassContext{kMemShader};
    // The two counts are kept side by side because SetNodeCounts takes both at once.
    uint32_t jobNodes = 0;
    uint32_t extraNodes = 0;
    std::vector<ForwardShaderRenderLoopScratch*> scratches;
};
} // namespace

TEST_F(ForwardDrawJobTest, AdditiveRecordDrawsOncePerLightAndTheNextRecordReappliesItsPass)
{
    // Set on the device before the job, which puts this rectangle back after each scissored light
    // and once more at its end. It is unlike the rectangle of any light, so the restores stand out
    // in the log.
    const RectInt jobScissor = {1, 2, 3, 4};
    jobDevice.SetScissorRect(jobScissor);
    // The scissor call has just logged a line that is not the job's.
    log.clear();
    JobObject base;
    JobObject additive;
    additive.lightMode = kShaderLightModeForwardAdd;
    additive.additionalLights = {kJobSpot, kJobDirectional, kJobPoint};
    additive.lastFade = 0.25f;
    AddObjects({base, additive, base});
    RunAll();

    // Three lights give three draws of node 1. For the spot and point lights the steps are set-up,
    // scissor, apply, draw, restore; the directional light leaves the scissor alone. Only the last
    // light takes the block's fade of 0.25.
    const std::vector<std::string> expected = {"base none",
                                               "apply",    // the first record: its pass, added to the batch
                                               "draw 0/0", // flushed before the additive record
                                               "add L0 fade 1.00",
                                               "scissor 0,0,10,10",
                                               "apply",
                                               "draw 1/0",
                                               "scissor 1,2,3,4",
                                               "add L1 fade 1.00",
                                               "apply",
                                               "draw 1/0", // directional: no scissor
                                               "add L2 fade 0.25",
                                               "scissor 2,2,10,10",
                                               "apply",
                                               "draw 1/0",
                                               "scissor 1,2,3,4",
                                               "base none",
                                               "apply", // applied again although its key equals the first one's
                                               "draw 2/0",
                                               "scissor 1,2,3,4"};
    EXPECT_EQ(log, expected);
}

TEST_F(ForwardDrawJobTest, ConsecutiveRecordsShareAPassOnlyWhileTheirStateIsEqual)
{
    // Each variant changes a single field of the object it is copied from, so a split in the log
    // has one possible cause.
    JobObject plain;
    JobObject hashed = plain;
    // The hash takes part in the comparison by value: 0 beside 7 splits, while two neighbours with
    // 7 still batch.
    hashed.propertiesHash = 7;
    JobObject otherSubShader = plain;
    otherSubShader.subShader = 1;
    JobObject fadingLit = plain;
    fadingLit.lodFade = 0.5f;
    JobObject unfaded = plain;
    unfaded.useLodFadingShader = true;
    JobObject fading = unfaded;
    fading.lodFade = 0.5f;
    const struct
    {
        const char* name;
        std::vector<JobObject> objects;
        // In the last row, objects 2 and 3 share one application but draw singly, since their
        // shader rules out batching while fading; the unfaded pair ahead of them still batches.
        std::vector<std::string> expected;
    } cases[] = {
        {"equal keys and hashes batch", {plain, plain}, {"base none", "apply", "batch 0 1"}},
        {"a differing properties hash splits",
         {plain, hashed, hashed},
         {"base none", "apply", "draw 0/0", "base none", "apply", "batch 1 2"}},
        {"a differing sub-shader re-applies",
         {plain, otherSubShader},
         {"base none", "apply", "draw 0/0", "base none", "apply", "draw 1/0"}},
        {"fading objects batch when the shader allows it", {fadingLit, fadingLit}, {"base none", "apply", "batch 0 1"}},
        {"a LodFading shader flushes before fading objects only",
         {unfaded, unfaded, fading, fading},
         {"base none", "apply", "batch 0 1", "base none", "apply", "draw 2/0", "draw 3/0"}},
    };
    for (const auto& c : cases)
    {
        ResetLoop();
        AddObjects(c.objects);
        RunAll();
        EXPECT_EQ(LogWithout({"scissor"}), c.expected) << c.name;
    }
}

TEST_F(ForwardDrawJobTest, QueueCallbackNodesDrawAtTheirQueuesWithinTheCallsRange)
{
    const struct
    {
        const char* name;
        int16_t objectQueue; // -1: no records
        bool opaque;
        bool lastJob;
        bool skip;
        // For a transparent object at 3000, the nodes at 2600 and 3000 come before it, since a
        // callback at an equal queue goes first, and 4000 follows as a trailing node. 1000 and
        // 2000 fall below the range.
        std::vector<std::string> expected;
    } cases[] = {
        {"opaque: up to the first record's queue, none left at the end",
         2000,
         true,
         true,
         false,
         {"callback 1000", "callback 2000", "draw 0/0"}},
        {"opaque: the rest below the range's end after the last record",
         1500,
         true,
         true,
         false,
         {"callback 1000", "draw 0/0", "callback 2000"}},
        {"transparent: nodes below the range are the opaque call's",
         3000,
         false,
         true,
         false,
         {"callback 2600", "callback 3000", "draw 0/0", "callback 4000"}},
        {"only the last job draws the trailing nodes",
         3000,
         false,
         false,
         false,
         {"callback 2600", "callback 3000", "draw 0/0"}},
        {"skipped entirely", 3000, false, true, true, {"draw 0/0"}},
        {"no records: the last job still draws the range", -1, true, true, false, {"callback 1000", "callback 2000"}},
    };
    for (const auto& c : cases)
    {
        ResetLoop();
        JobObject object;
        object.queue = c.objectQueue;
        // With no object the record range is 0 to 0 and there are no renderer nodes, so the extra
        // nodes start at index 0.
        AddObjects(c.objectQueue < 0 ? std::vector<JobObject>{} : std::vector<JobObject>{object});
        for (int32_t queue : {1000, 2000, 2600, 3000, 4000})
        {
            AddExtraNode(queue);
            // Each queue also has a node without a callback, which the job must step over without
            // drawing or stopping.
            AddExtraNode(queue, false);
        }
        // Set before the job starts; ResetLoop has made a new context, so the flag does not linger
        // from the row before.
        context->m_SkipQueueCallbackNodes = c.skip;
        RunJob(0, static_cast<uint32_t>(loop->records.size()), c.opaque, c.lastJob);
        EXPECT_EQ(LogWithout({"scissor", "base", "apply"}), c.expected) << c.name;
    }
}

TEST_F(ForwardDrawJobTest, LightShadowsSetTheKeywordsOfTheLightAndClearingRemovesAllSix)
{
    ShaderPassContext passContext(kMemShader);
    // The last member tells ClearLightShadows whether there is anything to remove;
    // ApplyLightShadows sets it to true.
    ForwardShadowState state = {&passContext, loop, false};
    // The entry stays the spot light's in every row, so the log reads "shadow L0" even for the
    // point and directional lights. Keywords thus follow the light argument, and shadow values
    // follow the entry.
    ShadowedLight entry = MakeShadowedLight(&lights[kJobSpot]);
    // One context through the table: each row also shows that the previous
    // row's keywords do not stay.
    const struct
    {
        int light;
        int32_t shadowType;
        bool softAllowed;
        int32_t projection;
        // Gives a directional light SHADOWS_SCREEN instead of SHADOWS_DEPTH, as the last three
        // rows show. Split spheres need a directional light and the stable fit projection, so the
        // spot light in the first row gets none.
        bool directional;
        const char* expected;
    } cases[] = {
        {kJobSpot, 1, true, kShadowProjectionStableFit, false, " SHADOWS_DEPTH"},
        {kJobSpot, kShadowTypeSoft, true, 0, false, " SHADOWS_DEPTH SHADOWS_SOFT"},
        {kJobPoint, kShadowTypeSoft, false, 0, false, " SHADOWS_CUBE"},
        {kJobPoint, kShadowTypeSoft, true, 0, false, " SHADOWS_CUBE SHADOWS_SOFT"},
        {kJobDirectional, 1, true, kShadowProjectionStableFit, true, " SHADOWS_SCREEN SHADOWS_SPLIT_SPHERES"},
        {kJobDirectional, 1, true, 0, true, " SHADOWS_SCREEN"},
        {kJobDirectional, kShadowTypeSoft, true, kShadowProjectionStableFit, false,
         " SHADOWS_DEPTH SHADOWS_SOFT SHADOWS_SPLIT_SPHERES"},
    };
    for (const auto& c : cases)
    {
        lights[c.light].shadowType = c.shadowType;
        // Soft shadows need both the light's soft type and this flag; the third row has the type
        // without the flag and gets SHADOWS_CUBE alone.
        loop->loopFlags = c.softAllowed ? kForwardLoopSoftShadows : 0;
        loop->shadowProjection = c.projection;
        log.clear();
        ApplyLightShadows(state, lights[c.light], entry, c.directional);
        EXPECT_EQ(ShadowKeywordsOf(passContext.m_Keywords), c.expected) << c.light << " " << c.shadowType;
        EXPECT_EQ(log, std::vector<std::string>{"shadow L0"}) << "the entry's values";
        EXPECT_TRUE(state.shadowKeywordsSet);
    }

    // A keyword that no row above expects, so the clear must cover more than what the last light
    // set.
    passContext.m_Keywords.Enable(kKeywordShadowsSingleCascade);
    // With the flag false the clear leaves the keywords as they are, including those from the last
    // row.
    state.shadowKeywordsSet = false;
    ClearLightShadows(state);
    EXPECT_NE(ShadowKeywordsOf(passContext.m_Keywords), "") << "nothing of a light's was set";
    state.shadowKeywordsSet = true;
    ClearLightShadows(state);
    EXPECT_EQ(ShadowKeywordsOf(passContext.m_Keywords), "");
    EXPECT_FALSE(state.shadowKeywordsSet);
}

TEST_F(ForwardDrawJobTest, ReceiversDrawWithTheShadowsOfLightsThatHaveAMap)
{
    // Added to the flags already set, so that batching stays on.
    loop->loopFlags |= kForwardLoopDrawsShadows;
    loop->mainShadowLight = &lights[kJobDirectional];
    loop->mainShadow = MakeShadowedLight(&lights[kJobDirectional]);
    // The nonzero texture id is what gives an entry a map here; the point light's entry is left
    // without one and draws unshadowed.
    loop->mainShadow.shadowMap.textureID = 1;
    ShadowedLight spot = MakeShadowedLight(&lights[kJobSpot]);
    spot.shadowMap.textureID = 2;
    loop->additionalShadows.push_back(spot);
    loop->additionalShadows.push_back(MakeShadowedLight(&lights[kJobPoint])); // no map
    JobObject receiver;
    receiver.mainLight = kJobDirectional;
    JobObject other = receiver;
    other.receivesShadows = false;
    JobObject additive;
    additive.lightMode = kShaderLightModeForwardAdd;
    additive.additionalLights = {kJobSpot, kJobPoint};
    JobObject spotLit;
    // The main shadow belongs to the directional light, so the shadow of this main light has to be
    // found among the additional ones.
    spotLit.mainLight = kJobSpot;
    AddObjects({receiver, other, additive, spotLit});
    ForwardShaderRenderLoopScratch* scratch = RunJob(0, 4);

    // Draw lines carry the keywords in force at that moment. Object 1 has the same main light as
    // object 0 but shows no keyword, so those of object 0 are gone before it draws; the same holds
    // between the two lights of object 2.
    const std::vector<std::string> expected = {
        "base L1",          "shadow L1", "apply",    "draw 0/0 SHADOWS_SCREEN",
        "base L1",          "apply",     "draw 1/0",                            // not a receiver
        "add L0 fade 1.00", "shadow L0", "apply",    "draw 2/0 SHADOWS_DEPTH",  // a spot with a map
        "add L2 fade 1.00", "apply",     "draw 2/0",                            // a point without one
        "base L0",          "shadow L0", "apply",    "draw 3/0 SHADOWS_DEPTH"}; // a main light with an additional map
    EXPECT_EQ(LogWithout({"scissor"}), expected);
    EXPECT_EQ(ShadowKeywordsOf(scratch->passContext.m_Keywords), "") << "cleared at the job's end";
}

TEST_F(ForwardDrawJobTest, BasePassesTakeTheBlocksHarmonicsOthersZeroEachSentOnlyWhenItChanges)
{
    // Harmonics are not part of the state key, so the sub-shader index is raised along with them
    // to start a new state. The first two objects share both and stay in one batch.
    const auto object = [](int32_t lightMode, int16_t subShader, float sh, std::vector<int> vertexLights = {})
    {
        JobObject o;
        o.lightMode = lightMode;
        o.subShader = subShader; // a state change for every new value
        o.sh = sh;
        o.vertexLights = std::move(vertexLights);
        return o;
    };
    AddObjects({object(kShaderLightModeForwardBase, 0, 0.5f), object(kShaderLightModeForwardBase, 0, 0.5f),
                object(kShaderLightModeAlways, 1, 0.5f), object(kShaderLightModeVertex, 2, 0.5f, {kJobSpot, kJobPoint}),
                object(kShaderLightModeForwardBase, 3, 0.25f)});
    RunAll();
    // Objects 2 and 3 carry 0.5 in their blocks but are given zero, sent once for both; object 4
    // then sends its own 0.25.
    const std::vector<std::string> expected = {
        "base none", "apply",     "SH 0.500000", // sent with the first draw's values
        "batch 0 1",                             // equal coefficients keep the batch
        "vertex 0",  "apply",     "SH 0.000000", // "ALWAYS": no lights, zero coefficients
        "draw 2/0",  "vertex 2",  "apply",       // zero again: nothing sent
        "draw 3/0",  "base none", "apply",       "SH 0.250000", "draw 4/0"};
    EXPECT_EQ(LogWithout({"scissor"}), expected);
}

TEST(ForwardStateKeyTest, KeysDifferOnStateLightsAndFadesButNotOnHarmonics)
{
    // Both blocks get the same contents at different offsets, so equal keys must come from
    // comparing what the blocks hold and not their addresses.
    ActiveLight lights[2] = {};
    ForwardLightData data(kMemTempAlloc);
    uint32_t offsets[2];
    for (uint32_t& offset : offsets)
    {
        ForwardLightBlock& block = AppendForwardLightBlock(data, 2, offset);
        block.additionalLightCount = 1;
        block.vertexLightCount = 1;
        block.lastAdditionalLightFade = 0.5f;
        block.lastVertexLightFade = 0.5f;
        // Index 0 is the additional light and index 1 the vertex light, following the counts set
        // above.
        const_cast<const ActiveLight**>(block.GetLights())[0] = &lights[0];
        const_cast<const ActiveLight**>(block.GetLights())[1] = &lights[1];
    }
    // Looked up by offset after both appends, so no reference into the data is held across one.
    auto& other = const_cast<ForwardLightBlock&>(GetForwardLightBlock(data, offsets[1]));
    ForwardStateKey a;
    a.lightBlock = &GetForwardLightBlock(data, offsets[0]);
    const struct
    {
        const char* change;
        // Changes the second key or its block; key a keeps pointing at the first block, which
        // stays as built.
        void (*apply)(ForwardStateKey& key, ForwardLightBlock& block, ActiveLight* lights);
        // Fades are compared with a tolerance: 0.5 against 0.5000005 counts as equal, 0.5 against
        // 0.501 does not.
        bool differs;
    } cases[] = {
        {"nothing", [](ForwardStateKey&, ForwardLightBlock&, ActiveLight*) {}, false},
        {"harmonics", [](ForwardStateKey&, ForwardLightBlock& b, ActiveLight*) { b.sh[4] = 1.0f; }, false},
        {"a fade within 1e-6",
         [](ForwardStateKey&, ForwardLightBlock& b, ActiveLight*) { b.lastVertexLightFade += 5e-7f; }, false},
        {"a fade beyond 1e-6",
         [](ForwardStateKey&, ForwardLightBlock& b, ActiveLight*) { b.lastAdditionalLightFade += 1e-3f; }, true},
        {"a vertex light",
         [](ForwardStateKey&, ForwardLightBlock& b, ActiveLight* l)
         { const_cast<const ActiveLight**>(b.GetLights())[1] = &l[0]; },
         true},
        {"the main light", [](ForwardStateKey&, ForwardLightBlock& b, ActiveLight* l) { b.mainLight = &l[1]; }, true},
        {"no block", [](ForwardStateKey& k, ForwardLightBlock&, ActiveLight*) { k.lightBlock = nullptr; }, true},
        {"the state bits",
         [](ForwardStateKey& k, ForwardLightBlock&, ActiveLight*) { k.stateBits = ForwardStateKey::kMirrored; }, true},
        {"the lightmaps", [](ForwardStateKey& k, ForwardLightBlock&, ActiveLight*) { k.lightmapIndices = 1; }, true},
    };
    for (const auto& c : cases)
    {
        const ForwardLightBlock saved = other;
        ForwardStateKey b;
        b.lightBlock = &other;
        c.apply(b, other, lights);
        EXPECT_EQ(ForwardStateKeysDiffer(a, b), c.differs) << c.change;
        // Checked both ways round, so that a null block or set bits count whichever key has them.
        EXPECT_EQ(ForwardStateKeysDiffer(b, a), c.differs) << c.change;
        // The saved copy brings back the block's own fields; the light list is reached through
        // GetLights, so the entry that the vertex light row overwrites is restored separately.
        other = saved;
        const_cast<const ActiveLight**>(other.GetLights())[1] = &lights[1];
    }
}

TEST_F(ForwardDrawJobTest, ProbeAndProxyVolumeValuesAreSentOnlyWhenTheyChange)
{
    ForwardJobProbes probes;
    // Points at a local object, so it is set back to null once the job has run.
    SetSceneProbeSource(&probes);
    loop->lightSettings.lightmaps.flags = kSnapshotHasLightProbes;
    JobObject plain;
    JobObject probed = plain;
    probed.usesReflectionProbes = true;
    probed.proxyVolume = 0;
    // Plain objects on both sides show the change in each direction: the first sends nothing, as
    // it matches the defaults, and the last has the defaults sent again.
    AddObjects({plain, probed, probed, plain});
    RunAll();
    SetSceneProbeSource(nullptr);

    const std::vector<std::string> expected = {
        "base none", "apply",                              // the defaults are in place from the start
        "draw 0/0",  "volume 1.000000", "probes 2.000000", // the blend and the volume: sent once
        "batch 1 2", "volume 0.000000", "probes 0.000000", // back to the defaults
        "draw 3/0"};
    EXPECT_EQ(LogWithout({"scissor"}), expected);
}

TEST_F(ForwardDrawJobTest, AStateChangeSetsTheLODFadeKeywordsAndTheTransformSign)
{
    const struct
    {
        // The sign picks the keyword: -0.5 sets the percentage one, 0.5 the crossfade one and 0
        // neither.
        float fade;
        bool mirrored;
        bool percentage;
        bool crossfade;
        float sign;
    } cases[] = {
        {-0.5f, false, true, false, 1.0f},
        {0.5f, true, false, true, -1.0f},
        {0.0f, false, false, false, 1.0f},
    };
    for (const auto& c : cases)
    {
        ResetLoop();
        JobObject object;
        object.lodFade = c.fade;
        object.mirrored = c.mirrored;
        AddObjects({object});
        // Both keywords are set before the job: each state change decides them afresh.
        sharedPassContext.m_Keywords.Enable(kKeywordLODFadePercentage);
        sharedPassContext.m_Keywords.Enable(kKeywordLODFadeCrossfade);
        // One object is enough, since the first record of a job is itself a state change.
        ForwardShaderRenderLoopScratch* scratch = RunJob(0, 1);
        const ShaderKeywordSet& keywords = scratch->passContext.m_Keywords;
        EXPECT_EQ(keywords.IsEnabled(kKeywordLODFadePercentage), c.percentage) << c.fade;
        EXPECT_EQ(keywords.IsEnabled(kKeywordLODFadeCrossfade), c.crossfade) << c.fade;
        EXPECT_EQ(jobDevice.GetBuiltinValues().vectors[kBuiltinVectorWorldTransformParams].w, c.sign) << c.mirrored;
    }
}
