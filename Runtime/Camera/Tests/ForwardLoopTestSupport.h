/*
 * Feeds RunForwardShaderRenderLoop from nodes, objects and lights that a test adds by hand, and
 * hands the outcome back as lines of text. Run starts the loop, the installed job function turns
 * each job's scratch and records into lines of g_ForwardJobLog, and Run returns a copy of them.
 * The lighting fake answers the loop from maps keyed by node index and sets keyed by light
 * address, and keeps shadow events in a list of its own. Objects have to be added before
 * queue-callback nodes, because the scene queue counts its job nodes first. The job function, the
 * lighting source and the log pointer are global, so SetUp installs them and TearDown takes them
 * out.
 */
#pragma once

// The forward loop on a recording device with shaders built from text, a
// fake lighting system and a draw job that logs what it was given.

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The job and draw callbacks are plain functions without captured state, so they reach the
// fixture's log through this pointer. It is set between SetUp and TearDown only, and the callbacks
// use it without a null check.
inline std::vector<std::string>* g_ForwardJobLog = nullptr;

// Gives lines such as "obj2 FORWARDBASE pass0 first multiple". Tests compare whole lines, so the
// wording and spaces here are part of their expected values.
inline std::string DescribeForwardRecord(const ForwardPassRecord& record)
{
    std::string text = "obj" + std::to_string(record.objectIndex) + " " +
                       GetShaderLightModeName(record.GetLightMode()) + " pass" + std::to_string(record.GetPassIndex());
    // The two flags are tested bit by bit, so a record can carry both words or neither.
    if ((record.passFlags & kForwardPassFirst) != 0)
        text += " first";
    if ((record.passFlags & kForwardPassMultiple) != 0)
        text += " multiple";
    return text;
}

// Stands in for the draw job: writes its range and start state, then the
// records it was given.
inline void LogForwardJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    // The signature erases the types. The casts hold because the forward loop hands its job
    // function a loop and a scratch of exactly these classes.
    const auto& scratch = *static_cast<const ForwardShaderRenderLoopScratch*>(argScratch);
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(argLoop);
    // The header comes out as "job 0-5 cursor 5 queue 0 range 0-2501 last". Tests look for the
    // prefix "job" to tell headers from record lines.
    g_ForwardJobLog->push_back("job " + std::to_string(scratch.firstRecord) + "-" + std::to_string(scratch.endRecord) +
                               " cursor " + std::to_string(scratch.extraNodeCursor) + " queue " +
                               std::to_string(scratch.currentQueue) + " range " + std::to_string(scratch.lowQueue) +
                               "-" + std::to_string(scratch.highQueue) + (scratch.lastJob ? " last" : ""));
    // endRecord is exclusive, so a job "0-0" leaves its header and no record line.
    for (uint32_t r = scratch.firstRecord; r < scratch.endRecord; ++r)
        g_ForwardJobLog->push_back(DescribeForwardRecord(loop.records[r]));
}

// Lights per node as a test chooses them; shadows possible when asked.
class ForwardTestLighting : public ForwardLightingSource
{
public:
    void BuildForwardLightBlock(ForwardLightData& data, const SharedRendererScene&, uint32_t nodeIndex,
                                const ForwardLightSettings& settings, uint32_t& offset) const override
    {
        // Kept per node so that a test can compare what the loop asked for. A second object on the
        // same node would overwrite the first one's flags.
        settingsFlags[nodeIndex] = settings.flags;
        const auto found = additional.find(nodeIndex);
        // A node the test gave no entry gets a block with no additional lights rather than an
        // error.
        const int32_t count = found != additional.end() ? static_cast<int32_t>(found->second.size()) : 0;
        // The count goes in before any light is written, because the light pointers are stored
        // with the block and take up room in the light data.
        ForwardLightBlock& block = AppendForwardLightBlock(data, count, offset);
        block.additionalLightCount = count;
        for (int32_t i = 0; i < count; ++i)
            block.GetLights()[i] = found->second[static_cast<size_t>(i)];
        const auto main = mains.find(nodeIndex);
        block.mainLight = main != mains.end() ? main->second : nullptr;
    }
    bool ShadowsSupported() const override { return shadows; }
    void SetupAmbientShaderValues() const override { ++ambientSetups; }
    // Every receiver counts as inside the volume, so whether a light gets an entry depends on the
    // loop's own checks.
    bool IsInShadowCullingVolume(const RenderLoopContext&, const AABB&) const override { return true; }

    // Cached lights come with map 1000 + their range; castable ones render
    // map 2000 + their range.
    bool FindCachedShadow(CameraShadowMapCache*, ShadowedLight& entry) const override
    {
        // Lights are matched by address, so the test must insert the same object that it hands out
        // in additional or mains.
        if (cached.count(entry.light) == 0)
            return false;
        entry.cachedShadow = entry.light;
        // The number tells the source of a map in the log: a cached light of range 2 gets 1002, a
        // rendered one of range 3 gets 2003.
        entry.shadowMap.textureID = 1000 + static_cast<TextureID>(entry.light->range);
        return true;
    }
    bool CullShadowCasters(CullResults&, ShadowedLight& entry) const override
    {
        if (castable.count(entry.light) == 0)
            return false;
        // All castable lights share this one member, which lives as long as the fixture and so
        // outlasts the run.
        entry.casters = &casterResult;
        return true;
    }
    bool RenderShadowMap(RenderLoopContext&, ShadowedLight& entry, ShaderPassContext& passContext) const override
    {
        // The keywords are read at the moment of the call, so the event shows what the loop had
        // selected before rendering, as in "render 3 cube".
        events.push_back("render " + std::to_string(static_cast<int>(entry.light->range)) +
                         (passContext.m_Keywords.IsEnabled(kKeywordShadowsCube) ? " cube" : "") +
                         (passContext.m_Keywords.IsEnabled(kKeywordShadowsDepth) ? " depth" : "") +
                         (passContext.m_Keywords.IsEnabled(kKeywordShadowsScreen) ? " screen" : ""));
        entry.shadowMap.textureID = 2000 + static_cast<TextureID>(entry.light->range);
        return true;
    }
    void StoreCachedShadow(CameraShadowMapCache*, const ShadowedLight& entry) const override
    {
        // Logs the map and not the light, which shows that the stored map is the one just
        // rendered.
        events.push_back("store " + std::to_string(entry.shadowMap.textureID));
    }
    void ReleaseShadowedLight(ShadowedLight& entry) const override
    {
        // Names the light by its range, since an entry may be released without ever having had a
        // map.
        events.push_back("release " + std::to_string(static_cast<int>(entry.light->range)));
    }

    // Keyed by index in the scene's node array, which differs from the object index once objects
    // were cleared and their nodes kept.
    std::map<uint32_t, std::vector<const ActiveLight*>> additional;
    std::map<uint32_t, const ActiveLight*> mains;
    std::set<const ActiveLight*> cached;
    std::set<const ActiveLight*> castable;
    // Mutable because the lighting interface is const throughout, while the fake has to record its
    // calls.
    mutable ThreadSharedObject casterResult;
    mutable std::vector<std::string> events;
    mutable int ambientSetups = 0;
    mutable std::map<uint32_t, uint8_t> settingsFlags;
    bool shadows = false;
};

// Node draw callbacks that write the node into the job log.
inline void LogForwardDraw(const RenderNodeQueue&, uint32_t node, const void*, int32_t)
{
    g_ForwardJobLog->push_back("draw " + std::to_string(node));
}
// Writes one line per instance, so a batch of three nodes reads the same as three single draws and
// tests need not know what was batched.
inline void LogForwardBatch(const RenderNodeQueue&, const BatchDrawRequest& request, const void*)
{
    for (uint32_t i = 0; i < request.count; ++i)
        g_ForwardJobLog->push_back("draw " + std::to_string(request.instances[i].nodeIndex));
}

// Owns the camera setup, the scene, the lights and the log for one test. Runs can be repeated
// within a test: each clears the log, while nodes, objects, lights and lighting events stay until
// the test clears them.
class ForwardShaderRenderLoopTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GraphicsSettings::kClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        MaterialTest::SetUp();
        // A pass without a LightMode tag shows up as ALWAYS in the records.
        always = MakeForwardShader("Test/Always", "SubShader { " + MaterialTestPass("") + " }");
        forward = MakeForwardShader("Test/Forward", "SubShader { " + MaterialTestPass(LightMode("ForwardBase")) +
                                                        MaterialTestPass(LightMode("ForwardAdd")) + " }");
        // Like the forward shader, but its additional pass is tagged for shadows; the tests that
        // gather shadow receivers use it.
        shadowedAdd = MakeForwardShader(
            "Test/ShadowedAdd", "SubShader { " + MaterialTestPass(LightMode("ForwardBase")) +
                                    MaterialTestPass("Tags { \"LightMode\" = \"ForwardAdd\" \"ShadowSupport\" = "
                                                     "\"True\" }") +
                                    " }");
        // The first sub-shader serves the forward path and the second the vertex-lit one. Pass
        // numbers in the log count within the chosen sub-shader, so VERTEXLMRGBM is pass2.
        vertexLit = MakeForwardShader("Test/VertexLit", "SubShader { " + MaterialTestPass(LightMode("ForwardBase")) +
                                                            " } SubShader { " + MaterialTestPass(LightMode("Vertex")) +
                                                            MaterialTestPass(LightMode("VertexLM")) +
                                                            MaterialTestPass(LightMode("VertexLMRGBM")) + " }");
        // The first pass needs soft vegetation. When it is refused the second one remains, and is
        // logged as pass1.
        vegetation = MakeForwardShader(
            "Test/Vegetation", "SubShader { " + MaterialTestPass("Tags { \"RequireOptions\" = \"SoftVegetation\" }") +
                                   MaterialTestPass("") + " }");
        // The forward loop accepts no pass of this shader, which gives a test an object without
        // records.
        casterOnly =
            MakeForwardShader("Test/CasterOnly", "SubShader { " + MaterialTestPass(LightMode("ShadowCaster")) + " }");

        SetGfxDevice(&recording);
        CreateSharedPassContext();
        camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        made.push_back(camera);
        camera->ResetToDefaults();
        surface.width = 64;
        surface.height = 32;
        RenderSurface* color = &surface;
        camera->SetTargetBuffers(nullptr, 1, &color, nullptr, nullptr);

        scene = KavelNew<SharedRendererScene>(kMemTempJobAlloc);
        // The loop reads the same scene that the Add functions write to, so changes to a node take
        // effect in the next run.
        cullResults.sharedRendererScene = scene;
        cullResults.renderingPath = kRenderingPathForward;
        GraphicsCaps& caps = GetGraphicsCaps();
        // The capabilities are global and tests change them. The values must stay in the order of
        // the fields of savedCaps.
        savedCaps = {caps.hasHiddenSurfaceRemoval, caps.hasRGBMVertexLightmaps, caps.maxTextureUnits};
        g_ForwardJobLog = &jobLog;
        SetForwardDrawJobFunction(&LogForwardJob);
        SetForwardLightingSource(&lighting);
    }
    void TearDown() override
    {
        SetForwardLightingSource(nullptr);
        // Null brings back the real draw job instead of leaving none.
        SetForwardDrawJobFunction(nullptr);
        g_ForwardJobLog = nullptr;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasHiddenSurfaceRemoval = savedCaps.hiddenSurfaceRemoval;
        caps.hasRGBMVertexLightmaps = savedCaps.rgbm;
        caps.maxTextureUnits = savedCaps.textureUnits;
        DestroySharedPassContext();
        MaterialTest::TearDown();
    }

    static std::string LightMode(const char* mode) { return std::string("Tags { \"LightMode\" = \"") + mode + "\" }"; }

    Shader* MakeForwardShader(const char* name, const std::string& body)
    {
        Shader* shader = MakeShader(std::string("Shader \"") + name + "\" { " + body + " }");
        shader->GetRuntimeShader()->ChooseSubShaders();
        return shader;
    }

    // A node (not lightmapped, receiving shadows) and one render object on it.
    RenderObject& AddObject(Shader* shader, int16_t queue = 2000, float sortDistance = -1.0f)
    {
        dynamic_array<RenderNode>& nodes = scene->queue.GetNodeArray();
        RenderNode node{};
        // Centre -5 and extent 1 give z from -6 to -4, in front of the identity camera. The shadow
        // receiver test expects bounds derived from these numbers.
        node.worldAABB = AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        node.flags = kReceiveShadowsFlag;
        nodes.push_back(node);
        // Counts every node as a job node and none as a callback node, so calling this after
        // AddExtraNode would turn callback nodes into job nodes.
        scene->queue.SetNodeCounts(static_cast<uint32_t>(nodes.size()), 0);
        RenderObject object{};
        object.shader = shader;
        object.nodeIndex = static_cast<uint32_t>(nodes.size() - 1);
        object.queue = queue;
        object.subShaderIndex = -1;
        object.sortDistance = sortDistance;
        objects.push_back(object);
        // Points into a growing array, so the reference holds only until the next object is added.
        return objects.back();
    }

    // A queue-callback node (no renderer) at a queue.
    void AddExtraNode(int32_t queue)
    {
        RenderNode node{};
        node.nodeKind = 1;
        node.layer = queue;
        scene->queue.GetNodeArray().push_back(node);
        // Keeps the job node count and adds one callback node: with two job nodes and one callback
        // node, 3 + 1 - 2 gives 2.
        scene->queue.SetNodeCounts(scene->queue.GetJobNodeCount(),
                                   scene->queue.GetNodeCount() + 1 - scene->queue.GetJobNodeCount());
    }

    // An "ALWAYS" object and a callback node whose draws go into the job log.
    void AddDrawnObject(int16_t queue, RenderNodeMaterial& slot)
    {
        RenderNode& node = scene->queue.GetNode(AddObject(always, queue).nodeIndex);
        node.materialCount = 1;
        // The node keeps the address, so the slot has to outlive every run that draws it.
        node.materials = &slot;
        node.drawCallback = &LogForwardDraw;
        node.batchDrawCallback = &LogForwardBatch;
    }
    void AddDrawnExtraNode(int32_t queue)
    {
        AddExtraNode(queue);
        scene->queue.GetNodeArray().back().drawCallback = &LogForwardDraw;
    }
    void ClearNodes()
    {
        // Objects go together with the nodes, since their node indices would point at nothing.
        objects.clear();
        scene->queue.GetNodeArray().clear();
        scene->queue.SetNodeCounts(0, 0);
    }
    // The draw lines of a run.
    std::vector<std::string> Draws(bool opaque)
    {
        std::vector<std::string> draws;
        // rfind from position 0 is a prefix test; job headers and record lines are dropped.
        for (const std::string& line : Run(opaque))
            if (line.rfind("draw", 0) == 0)
                draws.push_back(line);
        return draws;
    }

    std::vector<std::string> Run(bool opaque)
    {
        jobLog.clear();
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, scene->queue, nullptr);
        // With the identity matrix world z is view z, so a light or node at negative z lies in
        // front of the camera.
        context->m_WorldToCameraMatrix.SetIdentity();
        RunForwardShaderRenderLoop(*context, objects, cullResults, opaque, false, false);
        context->ReleaseWithLabel(kMemTempJobAlloc);
        return jobLog;
    }

    // The record lines of the last run.
    std::vector<std::string> Records(bool opaque = true)
    {
        // Does a run of its own, so two calls mean two runs. Afterwards jobLog still holds the
        // headers that are left out here.
        std::vector<std::string> records;
        for (const std::string& line : Run(opaque))
            if (line.rfind("job", 0) != 0)
                records.push_back(line);
        return records;
    }

    ActiveLight& AddLight(int32_t type, const Vector3f& position, float range, int32_t shadowType = 1)
    {
        ActiveLight light{};
        light.lightType = type;
        light.worldPosition = position;
        light.range = range;
        light.shadowType = shadowType;
        light.isOnScreen = true;
        lights.push_back(light);
        return lights.back();
    }

    RecordingGfxDevice recording;
    Camera* camera = nullptr;
    RenderSurface surface{};
    SharedRendererScene* scene = nullptr;
    CullResults cullResults;
    dynamic_array<RenderObject> objects{kMemTempAlloc};
    std::vector<std::string> jobLog;
    ForwardTestLighting lighting;
    // A deque keeps references to its elements valid when more are appended; the maps, the sets
    // and the tests hold on to such addresses.
    std::deque<ActiveLight> lights;
    struct
    {
        bool hiddenSurfaceRemoval;
        bool rgbm;
        int32_t textureUnits;
    } savedCaps = {};
    Shader* always = nullptr;
    Shader* forward = nullptr;
    Shader* shadowedAdd = nullptr;
    Shader* vertexLit = nullptr;
    Shader* vegetation = nullptr;
    Shader* casterOnly = nullptr;
};
