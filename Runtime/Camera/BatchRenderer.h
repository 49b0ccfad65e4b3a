#pragma once

// Collects consecutive (node, sub-mesh) pairs drawn under one applied pass
// and hands runs of them to the node kind's batch draw callback; everything
// else is drawn at once through the node's own draw callback. Per-object
// built-in values written through it reach the device before the next draw.

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class GrabMap;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
struct BuiltinShaderValues;
struct ShaderChannelBindings;
struct SphericalHarmonicsL2;
namespace Shadeform
{
class Pass;
}

struct BatchInstance
{
    uint32_t nodeIndex;
    uint32_t subsetIndex;
};

// What a batch draw callback receives: two or more pairs of one node kind.
struct BatchDrawRequest
{
    const BatchInstance* instances;
    uint32_t count;
    // The renderer allows dynamic batching and the object draws one pass only.
    bool allowDynamicBatching;
    uint8_t reserved[8];
};

// Whether draws under the bindings a pass returned may be batched: bit 0 of
// their first word.
bool PassChannelsAllowBatching(const ShaderChannelBindings* channels);

// One per render job or pass, used for one ordered walk that ends with
// Flush. Takes the current device at construction.
class BatchRenderer
{
public:
    BatchRenderer(const RenderNodeQueue& queue, bool allowDynamicBatching);
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Applies a material pass for the pairs that follow; the caller flushes
    // first when the state changes. drawFlags is not read.
    void ApplyShaderPass(ShaderPassContext& passContext, const SharedMaterialData& materialData, const Shader& shader,
                         Shadeform::Pass& pass, int32_t passIndex, uint32_t drawFlags, bool multiPass,
                         GrabMap* grabState);
    // Records a pass the caller applied by other means (null: it failed).
    void SetAppliedPass(const ShaderChannelBindings* channels, bool multiPass);

    // Nothing is drawn while the applied pass failed.
    void Add(BatchInstance instance);
    void Flush();

    // Applies a pass and draws one pair at once, outside the batch: neither
    // flushes nor changes the applied pass.
    void RenderSingleWithPass(ShaderPassContext& passContext, const SharedMaterialData& materialData,
                              const Shader& shader, Shadeform::Pass& pass, int32_t passIndex, GrabMap* grabState,
                              uint32_t nodeIndex, uint32_t subsetIndex, bool useAlternativeDraw);

    // Flushes the pending pairs, then writes the seven spherical-harmonics
    // vectors as per-object values.
    void SetSHConstants(const SphericalHarmonicsL2& coefficients);

    bool HasPending() const { return !m_Pending.empty(); }
    uint32_t GetBatchKey() const { return m_BatchKey; }
    const ShaderChannelBindings* GetAppliedChannels() const { return m_AppliedChannels; }
    GfxDevice& GetDevice() const { return *m_Context.m_Device; }
    BuiltinShaderValues& GetBuiltinValues() const { return *m_Context.m_Builtins; }

    // A per-object value: stored in the device's built-in values and kept
    // to reach the device before the next draw.
    void ReservePerObjectProperties(int32_t count);
    void SetPerObjectVector(int32_t builtinVector, const Vector4f& value);
    void SetPerObjectMatrix(int32_t builtinMatrix, const Matrix4x4f& value);
    void SetPerObjectTexture(int32_t builtinTexture, TextureID texture, int32_t dimension);

private:
    void SendPendingProperties();
    void DrawSingle(uint32_t nodeIndex, uint32_t subsetIndex, const ShaderChannelBindings* channels,
                    bool useAlternativeDraw);

    // The device, its built-in values and the per-object overrides.
    DynamicPropertySheetContext m_Context;
    dynamic_array<BatchInstance> m_Pending;
    bool m_AllowDynamicBatching;
    const RenderNodeQueue& m_Queue;
    RenderNodeDrawCallback m_CurrentDraw = nullptr;
    RenderNodeBatchDrawCallback m_CurrentBatchDraw = nullptr;
    const ShaderChannelBindings* m_AppliedChannels = nullptr;
    bool m_PassCanBatch = false;
    bool m_MultiPass = false;
    uint32_t m_BatchKey = 0;
};
