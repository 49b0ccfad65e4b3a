/*
 * Lets depth and replacement pass tests compare draws as plain strings. Nodes go straight into the
 * scene's render queue with callbacks that append lines such as "draw 0.1" (node 0, sub-mesh 1) to
 * a global log, which the fixture points at its own vector while a test runs. Asynchronous
 * commands pass through a device that first notes the record range of each slice. A test adds
 * nodes, calls a pass wrapper and compares the result. Nodes hold raw pointers into lists and
 * material data that the fixture owns, so teardown drops the nodes first.
 */
#pragma once

// Depth and replacement passes over hand-made nodes on the recording
// device: the device logs each slice it is handed and the nodes log their
// draws.

#include "Runtime/Camera/DepthReplacementPass.h"
#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"

#include <deque>
#include <string>
#include <vector>

// Null outside a running test, and the callbacks then log nothing. It is a global because the
// callbacks are plain functions whose arguments carry no fixture.
inline std::vector<std::string>* g_DepthPassDrawLog = nullptr;

inline void LogDepthPassDraw(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
{
    if (g_DepthPassDrawLog != nullptr)
        g_DepthPassDrawLog->push_back("draw " + std::to_string(node) + "." + std::to_string(subMesh));
}
inline void LogDepthPassBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* channels)
{
    // A batch is written as one line per instance, so expected logs read the same whether or not
    // draws were batched.
    for (uint32_t i = 0; i < request.count; ++i)
        LogDepthPassDraw(queue, request.instances[i].nodeIndex, channels,
                         static_cast<int32_t>(request.instances[i].subsetIndex));
}

// Logs the slices of every asynchronous command, then runs them.
class SliceLoggingDevice : public RecordingGfxDevice
{
public:
    void ExecuteAsync(int32_t count, GfxDeviceAsyncCommandFunc function, GfxDeviceAsyncCommand::ArgScratch** scratches,
                      const GfxDeviceAsyncCommand::Arg* argument, const JobFence& dependency) override
    {
        std::string line = "slices";
        for (int32_t i = 0; i < count; ++i)
        {
            // The cast holds only for commands whose scratches are DepthOrReplacementPassScratch,
            // so the device suits these two kinds of pass. Two slices over 601 records log as
            // "slices 0+300 300+301".
            const auto* scratch = static_cast<const DepthOrReplacementPassScratch*>(scratches[i]);
            line += " " + std::to_string(scratch->firstRecord) + "+" + std::to_string(scratch->recordCount);
        }
        slices.push_back(line);
        RecordingGfxDevice::ExecuteAsync(count, function, scratches, argument, dependency);
    }
    std::vector<std::string> slices;
};

class DepthReplacementPassTest : public ForwardShaderRenderLoopTest
{
protected:
    void SetUp() override
    {
        ForwardShaderRenderLoopTest::SetUp();
        g_DepthPassDrawLog = &draws;
        // Made on the program-making device, as the base fixture's shaders.
        SetGfxDevice(&device);
        // Pass counts tell the shaders apart in the log: opaqueCaster has a caster and a plain
        // pass, transparentCaster a single caster pass.
        const std::string caster = MaterialTestPass(LightMode("ShadowCaster"));
        const std::string plain = MaterialTestPass("");
        opaqueCaster = MakeForwardShader("Test/OpaqueCaster",
                                         "SubShader { Tags { \"RenderType\" = \"Opaque\" } " + caster + plain + " }");
        transparentCaster =
            MakeForwardShader("Test/TransparentCaster",
                              "SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" } " +
                                  caster + " }");
        // Sub-shader 0 matches Transparent with two passes and sub-shader 1 matches Opaque with
        // one, so the number of draws per node shows which was chosen.
        replacement = MakeForwardShader("Test/Replacement",
                                        "SubShader { Tags { \"RenderType\" = \"Transparent\" } " + plain + plain +
                                            " } SubShader { Tags { \"RenderType\" = \"Opaque\" } " + plain + " }");
        SetGfxDevice(&slicing);
    }
    void TearDown() override
    {
        // The nodes go before the material data they point at is released.
        ClearNodes();
        for (SharedMaterialData* data : materialData)
            data->ReleaseWithLabel(kMemMaterial);
        g_DepthPassDrawLog = nullptr;
        SetGfxDevice(&recording);
        ForwardShaderRenderLoopTest::TearDown();
    }

    SharedMaterialData* Material(Shader* shader)
    {
        // The acquired reference is kept in the list, and TearDown gives it back.
        materialData.push_back(MakeMaterial(shader)->AcquireSharedMaterialData());
        return materialData.back();
    }

    // A node drawing sub-mesh i for slot i; customQueue -1 keeps the shaders' queues.
    uint32_t AddNode(const std::vector<Shader*>& shaders, int32_t customQueue = -1, uint32_t flags = 0)
    {
        std::vector<SharedMaterialData*> data;
        for (Shader* shader : shaders)
            data.push_back(Material(shader));
        return AddNode(data, customQueue, flags);
    }
    uint32_t AddNode(const std::vector<SharedMaterialData*>& data, int32_t customQueue = -1, uint32_t flags = 0)
    {
        // Later emplace_back calls leave existing deque elements in place, so the data pointers
        // stored in earlier nodes stay good.
        std::vector<RenderNodeMaterial>& list = materialLists.emplace_back();
        std::vector<int32_t>& indices = subMeshLists.emplace_back();
        for (size_t i = 0; i < data.size(); ++i)
        {
            list.push_back({data[i], customQueue});
            indices.push_back(static_cast<int32_t>(i));
        }
        RenderNode node{};
        node.worldAABB = AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
        node.flags = flags;
        node.materialCount = static_cast<int32_t>(data.size());
        node.materials = list.data();
        node.subMeshIndices = indices.data();
        node.drawCallback = &LogDepthPassDraw;
        node.batchDrawCallback = &LogDepthPassBatch;
        dynamic_array<RenderNode>& nodes = scene->queue.GetNodeArray();
        nodes.push_back(node);
        // The queue is told the new count after each push; the second count, of extra nodes, stays
        // zero.
        scene->queue.SetNodeCounts(static_cast<uint32_t>(nodes.size()), 0);
        return static_cast<uint32_t>(nodes.size() - 1);
    }

    void ClearNodes()
    {
        scene->queue.GetNodeArray().clear();
        scene->queue.SetNodeCounts(0, 0);
        materialLists.clear();
        subMeshLists.clear();
    }

    // One list object for a node's slot.
    RenderObject ListObject(uint32_t node, uint16_t slot, Shader* shader = nullptr)
    {
        RenderObject object{};
        object.shader = shader;
        object.nodeIndex = node;
        object.materialIndex = slot;
        object.subShaderIndex = -1;
        return object;
    }

    std::vector<std::string> DepthAll(const ReplacementShaderTag& selection = {})
    {
        // Cleared first, so the returned copy holds this pass alone and a test can call the
        // wrapper repeatedly.
        draws.clear();
        RenderDepthPassAll(*scene, scene->queue, *camera, selection, 0, *GetSharedPassContext());
        return draws;
    }
    std::vector<std::string> ReplacementAll(Shader* shader, const char* tag)
    {
        draws.clear();
        RenderReplacementPassAll(*scene, scene->queue, *camera, shader, tag, *GetSharedPassContext());
        return draws;
    }

    SliceLoggingDevice slicing;
    std::vector<std::string> draws;
    std::vector<SharedMaterialData*> materialData;
    std::deque<std::vector<RenderNodeMaterial>> materialLists;
    std::deque<std::vector<int32_t>> subMeshLists;
    Shader* opaqueCaster = nullptr;
    Shader* transparentCaster = nullptr;
    Shader* replacement = nullptr;
};
