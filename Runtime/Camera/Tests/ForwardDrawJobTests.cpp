// The forward draw job on hand-built pass records: a fake lighting system
// logs the light set-ups and scissors, the device logs pass applications and
// scissor changes, and the nodes' callbacks log their draws, all into one
// sequence.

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
std::vector<std::string>* g_JobLog = nullptr;

void JobLog(const std::string& line)
{
    g_JobLog->push_back(line);
}

std::string RectText(const RectInt& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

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
    // Per-object values by name, the spherical harmonics only.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
            if (std::string(sheet.GetNames()[i].GetName()) == "kavel_SHAr")
                JobLog("SH " + std::to_string(sheet.GetVector(i).w));
    }
};

// Lights are named by their position in the fixture's array.
class ForwardJobLighting : public ForwardLightingSource
{
public:
    const ActiveLight* lights = nullptr;
    bool inShadowVolume = true;

    std::string Name(const ActiveLight* light) const
    {
        return light == nullptr ? "none" : "L" + std::to_string(light - lights);
    }
    bool IsInShadowCullingVolume(const RenderLoopContext&, const AABB&) const override { return inShadowVolume; }
    void SetShadowProperties(const ShadowedLight& entry, float, float, ShaderPassContext&) const override
    {
        JobLog("shadow " + Name(entry.light));
    }
    void SetupForwardBaseLights(const ForwardLightBlock& block, ShaderPassContext&, const TextureBindingInfo&,
                                const TextureBindingInfo&) const override
    {
        JobLog("base " + Name(block.mainLight));
    }
    void SetupForwardAddLight(float fade, const ActiveLight& light, ShaderPassContext&, const TextureBindingInfo&,
                              const TextureBindingInfo&) const override
    {
        JobLog("add " + Name(&light) + " fade " + std::to_string(fade).substr(0, 4));
    }
    void SetupVertexLights(int32_t count, const ActiveLight* const*, ShaderPassContext&) const override
    {
        JobLog("vertex " + std::to_string(count));
    }
    // Light i's rectangle is (i, i, 10, 10).
    void SetLightScissor(const ActiveLight& light, int32_t, const Rectf&, GfxDevice& device) const override
    {
        const int32_t i = static_cast<int32_t>(&light - lights);
        device.SetScissorRect({i, i, 10, 10});
    }
};

enum JobLight
{
    kJobSpot,
    kJobDirectional,
    kJobPoint,
    kJobLightCount,
};

struct JobObject
{
    int32_t lightMode = kShaderLightModeForwardBase;
    uint32_t propertiesHash = 0;
    int16_t subShader = 0;
    float lodFade = 0.0f;
    int16_t queue = 2000;
    bool useLodFadingShader = false;
    std::vector<int> additionalLights;
    float lastFade = 1.0f;
    float sh = 0.0f; // the first coefficient
};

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
        lodFading = MakeShader("Shader \"Test/LodFading\" { SubShader { Tags { \"DisableBatching\" = \"LodFading\" } " +
                               MaterialTestPass("") + " } }");
        for (Shader* shader : {plainShader, lodFading})
        {
            materialData.push_back(MakeMaterial(shader)->AcquireSharedMaterialData());
            nodeMaterials[materialData.size() - 1] = {materialData.back(), -1};
        }

        for (int i = 0; i < kJobLightCount; ++i)
        {
            lights[i] = ActiveLight{};
            lights[i].lightType = i == kJobSpot ? kLightSpot : (i == kJobDirectional ? kLightDirectional : kLightPoint);
            lights[i].shadowType = 1;
        }
        lighting.lights = lights;
        SetForwardLightingSource(&lighting);

        scene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
        context = CreateRenderLoopContext(nullptr, *scene, scene->queue, nullptr);
        loop = KavelNew<ForwardShaderRenderLoop>(kMemTempJobAlloc, *context, scene);
        loop->loopFlags = kForwardLoopDynamicBatching;
    }
    void TearDown() override
    {
        for (ForwardShaderRenderLoopScratch* scratch : scratches)
            scratch->ReleaseWithLabel(kMemTempJobAlloc);
        loop->ReleaseWithLabel(kMemTempJobAlloc);
        context->ReleaseWithLabel(kMemTempJobAlloc);
        scene->ReleaseWithLabel(kMemTempJobAlloc);
        SetForwardLightingSource(nullptr);
        for (SharedMaterialData* data : materialData)
            data->ReleaseWithLabel(kMemMaterial);
        SetGfxDevice(&device);
        g_JobLog = nullptr;
        MaterialTest::TearDown();
    }

    static void Draw(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
    {
        JobLog("draw " + std::to_string(node) + "/" + std::to_string(subMesh));
    }
    static void Batch(const RenderNodeQueue&, const BatchDrawRequest& request, const void*)
    {
        std::string text = "batch";
        for (uint32_t i = 0; i < request.count; ++i)
            text += " " + std::to_string(request.instances[i].nodeIndex);
        JobLog(text);
    }
    static void QueueCallback(const RenderNodeQueue& queue, uint32_t node, const void*, int32_t)
    {
        JobLog("callback " + std::to_string(queue.GetNode(node).layer));
    }

    // One batchable renderer node and its render object, light block and
    // pass record per object, in order.
    void AddObjects(const std::vector<JobObject>& objects)
    {
        for (const JobObject& o : objects)
        {
            const uint32_t index = static_cast<uint32_t>(loop->objects.size());
            RenderNode node{};
            node.worldMatrix.SetIdentity();
            node.lightmapIndex = 0xFFFF;
            node.dynamicLightmapIndex = 0xFFFF;
            node.flags = kReceiveShadowsFlag;
            node.lodFade = o.lodFade;
            node.propertiesHash = o.propertiesHash;
            node.lightProbeProxyVolumeIndex = -1;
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
            ForwardLightBlock& block =
                AppendForwardLightBlock(loop->lightData, static_cast<int32_t>(o.additionalLights.size()), offset);
            block.additionalLightCount = static_cast<int32_t>(o.additionalLights.size());
            block.lastAdditionalLightFade = o.lastFade;
            block.sh[0] = o.sh;
            for (size_t i = 0; i < o.additionalLights.size(); ++i)
                const_cast<const ActiveLight**>(block.GetLights())[i] = &lights[o.additionalLights[i]];
            loop->lightDataOffsets.push_back(static_cast<int32_t>(offset));

            Shadeform::Pass& pass = (o.useLodFadingShader ? lodFading : plainShader)->GetRuntimeShader()->GetSubShader(0).GetPass(0);
            loop->records.push_back({&pass, static_cast<int32_t>(index), static_cast<uint32_t>(o.lightMode) << 8});
        }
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
        ForwardShaderRenderLoopScratch* scratch =
            KavelNew<ForwardShaderRenderLoopScratch>(kMemTempJobAlloc, *context, sharedPassContext);
        scratch->firstRecord = first;
        scratch->endRecord = end;
        scratch->extraNodeCursor = jobNodes;
        scratch->lowQueue = opaque ? kForwardOpaqueLowQueue : kForwardTransparentLowQueue;
        scratch->highQueue = opaque ? kForwardOpaqueHighQueue : kForwardTransparentHighQueue;
        scratch->currentQueue = scratch->lowQueue;
        scratch->lastJob = lastJob;
        GfxDeviceAsyncCommand::ArgScratch* arguments[] = {scratch};
        jobDevice.ExecuteAsync(1, &ForwardDrawJob, arguments, loop, JobFence());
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
    std::vector<SharedMaterialData*> materialData;
    RenderNodeMaterial nodeMaterials[2] = {};
    SharedRendererScene* scene = nullptr;
    RenderLoopContext* context = nullptr;
    ForwardShaderRenderLoop* loop = nullptr;
    ShaderPassContext sharedPassContext{kMemShader};
    uint32_t jobNodes = 0;
    uint32_t extraNodes = 0;
    std::vector<ForwardShaderRenderLoopScratch*> scratches;
};
} // namespace

TEST_F(ForwardDrawJobTest, AdditiveRecordDrawsOncePerLightAndTheNextRecordReappliesItsPass)
{
    const RectInt jobScissor = {1, 2, 3, 4};
    jobDevice.SetScissorRect(jobScissor);
    log.clear();
    JobObject base;
    JobObject additive;
    additive.lightMode = kShaderLightModeForwardAdd;
    additive.additionalLights = {kJobSpot, kJobDirectional, kJobPoint};
    additive.lastFade = 0.25f;
    AddObjects({base, additive, base});
    RunAll();

    const std::vector<std::string> expected = {
        "base none", "apply", // the first record: its pass, added to the batch
        "draw 0/0",           // flushed before the additive record
        "add L0 fade 1.00", "scissor 0,0,10,10", "apply", "draw 1/0", "scissor 1,2,3,4",
        "add L1 fade 1.00", "apply", "draw 1/0", // directional: no scissor
        "add L2 fade 0.25", "scissor 2,2,10,10", "apply", "draw 1/0", "scissor 1,2,3,4",
        "base none", "apply", // applied again although its key equals the first one's
        "draw 2/0", "scissor 1,2,3,4"};
    EXPECT_EQ(log, expected);
}

TEST_F(ForwardDrawJobTest, ConsecutiveRecordsShareAPassOnlyWhileTheirStateIsEqual)
{
    JobObject plain;
    JobObject hashed = plain;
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
        std::vector<std::string> expected;
    } cases[] = {
        {"equal keys and hashes batch", {plain, plain}, {"base none", "apply", "batch 0 1"}},
        {"a differing properties hash splits",
         {plain, hashed, hashed},
         {"base none", "apply", "draw 0/0", "base none", "apply", "batch 1 2"}},
        {"a differing sub-shader re-applies",
         {plain, otherSubShader},
         {"base none", "apply", "draw 0/0", "base none", "apply", "draw 1/0"}},
        {"fading objects batch when the shader allows it",
         {fadingLit, fadingLit},
         {"base none", "apply", "batch 0 1"}},
        {"a LodFading shader flushes before fading objects only",
         {unfaded, unfaded, fading, fading},
         {"base none", "apply", "batch 0 1", "base none", "apply", "draw 2/0", "draw 3/0"}},
    };
    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        AddObjects(c.objects);
        RunAll();
        EXPECT_EQ(LogWithout({"scissor"}), c.expected) << c.name;
    }
}
