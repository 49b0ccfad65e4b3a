#pragma once

// A recording device that also spells out the property sets it receives,
// and a node queue whose draw callbacks write into the same log, so that a
// test reads device calls and draws as one sequence.

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class BatchTestDevice : public RecordingGfxDevice
{
public:
    // "SetShaderPropertiesCopied" with the names of the set's properties.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        std::string text = "SetShaderPropertiesCopied";
        for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
            text += std::string(" ") + sheet.GetNames()[i].GetName();
        calls.push_back(text);
    }
};

// Nodes of two kinds, "A" and "B"; each callback logs its node/sub-mesh
// pairs, and a batch also its dynamic-batching flag.
class BatchRendererTest : public ::testing::Test
{
protected:
    enum Kind
    {
        kKindA,
        kKindB,
    };

    void SetUp() override
    {
        s_Device = &device;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        s_Device = nullptr;
    }

    // A node at x = index (so each has its own world matrix).
    uint32_t AddNode(Kind kind, bool batchable, uint32_t propertiesHash = 0)
    {
        RenderNode node{};
        const uint32_t index = queue.GetNodeCount();
        node.worldMatrix.SetIdentity();
        node.worldMatrix.m_Data[12] = static_cast<float>(index);
        node.drawCallback = kind == kKindA ? &DrawA : &DrawB;
        node.alternativeDrawCallback = kind == kKindA ? &DrawAlternative : nullptr;
        node.batchDrawCallback = kind == kKindA ? &BatchA : &BatchB;
        node.drawFlags = batchable ? 1u : 0u;
        node.propertiesHash = propertiesHash;
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(queue.GetNodeCount() + 1, 0);
        return index;
    }

    // The device calls a lone draw of the node makes: its matrix, then its winding.
    std::vector<std::string> MatrixOf(uint32_t index) const
    {
        const Matrix4x4f& m = queue.GetNode(index).worldMatrix;
        return {"SetWorldMatrix " + RecordingGfxDevice::Hash(&m, 64), "SetInvertWinding 0"};
    }

    // Bindings whose first word allows batching, and ones whose does not.
    static ShaderChannelBindings Channels(bool canBatch)
    {
        ShaderChannelBindings channels;
        channels.Bind(0, canBatch ? 0 : -1);
        channels.Bind(1, 1);
        return channels;
    }

    static void Log(const std::string& line) { s_Device->calls.push_back(line); }
    static std::string Pair(uint32_t node, int32_t subMesh)
    {
        return std::to_string(node) + "/" + std::to_string(subMesh);
    }
    static void DrawA(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
    {
        Log("A draw " + Pair(node, subMesh));
    }
    static void DrawB(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
    {
        Log("B draw " + Pair(node, subMesh));
    }
    static void DrawAlternative(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
    {
        Log("A alternative " + Pair(node, subMesh));
    }
    static std::string Batch(const char* kind, const BatchDrawRequest& request)
    {
        std::string text = std::string(kind) + " batch";
        for (uint32_t i = 0; i < request.count; ++i)
            text += " " + Pair(request.instances[i].nodeIndex, static_cast<int32_t>(request.instances[i].subsetIndex));
        return text + (request.allowDynamicBatching ? " dyn" : " nodyn");
    }
    static void BatchA(const RenderNodeQueue&, const BatchDrawRequest& request, const void*)
    {
        Log(Batch("A", request));
    }
    static void BatchB(const RenderNodeQueue&, const BatchDrawRequest& request, const void*)
    {
        Log(Batch("B", request));
    }

    RuntimeForTest runtime;
    BatchTestDevice device;
    RenderNodeQueue queue{kMemTempAlloc};
    inline static BatchTestDevice* s_Device = nullptr;
};
