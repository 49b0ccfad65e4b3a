/*
 * Turns an ordered walk over render nodes into as few draw calls as the nodes and the pass permit.
 * Add sends per-object values to the device, then either queues the pair or draws it at once;
 * Flush draws the queue as one batch or a single draw. Queued pairs are drawn with the channels
 * and multi-pass setting current at Flush, not at Add, so the caller has to flush before changing
 * the pass or any per-object value.
 */
#include "Runtime/Camera/BatchRenderer.h"

#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SHConstants.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr size_t kReservedInstances = 128;

FastPropertyName BuiltinName(int32_t kind, int32_t index)
{
    FastPropertyName name;
    // The two parts stay distinct only while the index fits in the bits that the kind leaves
    // clear.
    name.index = kind | index;
    return name;
}
} // namespace

bool PassChannelsAllowBatching(const ShaderChannelBindings* channels)
{
    // Null stands for a failed pass. A mask of 3 has bit 0 set and allows batching, while a mask
    // of 2 does not.
    return channels != nullptr && (channels->inputMask & 1u) != 0;
}

BatchRenderer::BatchRenderer(const RenderNodeQueue& queue, bool allowDynamicBatching)
    : m_Context(*GetGfxDevice()), m_Pending(kMemTempAlloc), m_AllowDynamicBatching(allowDynamicBatching), m_Queue(queue)
{
    m_Pending.reserve(kReservedInstances);
}

void BatchRenderer::ApplyShaderPass(ShaderPassContext& passContext, const SharedMaterialData& materialData,
                                    const Shader& shader, Shadeform::Pass& pass, int32_t passIndex,
                                    uint32_t /*drawFlags*/, bool multiPass, GrabMap* grabState)
{
    SetAppliedPass(ApplyPassWithData(materialData, passContext, shader, pass, passIndex, grabState, nullptr),
                   multiPass);
}

void BatchRenderer::SetAppliedPass(const ShaderChannelBindings* channels, bool multiPass)
{
    m_AppliedChannels = channels;
    m_PassCanBatch = PassChannelsAllowBatching(channels);
    m_MultiPass = multiPass;
}

// Add and RenderSingleWithPass call this, but Flush does not, so values set after the last Add
// wait in the sheet for the next one.
void BatchRenderer::SendPendingProperties()
{
    if (m_Context.m_Sheet.GetPropertyCount() == 0 && !m_Context.m_Sheet.HasDynamicEntries())
        return;
    ApplyDynamicProperties(m_Context);
}

void BatchRenderer::Add(BatchInstance instance)
{
    if (m_AppliedChannels == nullptr)
        return;
    SendPendingProperties();

    const RenderNode& node = m_Queue.GetNode(instance.nodeIndex);
    // Keeps all queued pairs on the same callbacks, which lets Flush use those of the first. After
    // three pairs of one kind, a pair of another kind first draws a batch of 3 and then starts its
    // own run.
    if (node.drawCallback != m_CurrentDraw || node.batchDrawCallback != m_CurrentBatchDraw)
    {
        Flush();
        m_CurrentDraw = node.drawCallback;
        m_CurrentBatchDraw = node.batchDrawCallback;
    }
    // The queue is drawn first so that this pair does not overtake earlier ones. Otherwise the
    // node will be queued, and it needs a batchDrawCallback because Flush calls it unchecked.
    if (!m_PassCanBatch || (node.drawFlags & 1u) == 0)
    {
        Flush();
        DrawSingle(instance.nodeIndex, instance.subsetIndex, m_AppliedChannels, false);
        return;
    }
    if (m_Pending.empty())
        m_BatchKey = node.propertiesHash;
    m_Pending.push_back(instance);
}

void BatchRenderer::Flush()
{
    if (m_Pending.empty())
        return;
    if (m_Pending.size() == 1)
    {
        DrawSingle(m_Pending[0].nodeIndex, m_Pending[0].subsetIndex, m_AppliedChannels, false);
    }
    else
    {
        BatchDrawRequest request = {};
        request.instances = m_Pending.data();
        request.count = static_cast<uint32_t>(m_Pending.size());
        request.allowDynamicBatching = m_AllowDynamicBatching && !m_MultiPass;
        m_Queue.GetNode(m_Pending[0].nodeIndex).batchDrawCallback(m_Queue, request, m_AppliedChannels);
    }
    m_Pending.clear();
}

void BatchRenderer::DrawSingle(uint32_t nodeIndex, uint32_t subsetIndex, const ShaderChannelBindings* channels,
                               bool useAlternativeDraw)
{
    const RenderNode& node = m_Queue.GetNode(nodeIndex);
    // Set before the callback runs because the callback gets only the node index. The batch path
    // sets no matrix here and leaves that to the batch callback.
    SetupObjectMatrix(node.worldMatrix, node.transformType);
    RenderNodeDrawCallback draw = useAlternativeDraw && node.alternativeDrawCallback != nullptr
                                      ? node.alternativeDrawCallback
                                      : node.drawCallback;
    draw(m_Queue, nodeIndex, channels, static_cast<int32_t>(subsetIndex));
}

void BatchRenderer::RenderSingleWithPass(ShaderPassContext& passContext, const SharedMaterialData& materialData,
                                         const Shader& shader, Shadeform::Pass& pass, int32_t passIndex,
                                         GrabMap* grabState, uint32_t nodeIndex, uint32_t subsetIndex,
                                         bool useAlternativeDraw)
{
    const ShaderChannelBindings* channels =
        ApplyPassWithData(materialData, passContext, shader, pass, passIndex, grabState, nullptr);
    // Values are sent even when the pass failed, but then nothing is drawn.
    SendPendingProperties();
    if (channels != nullptr)
        DrawSingle(nodeIndex, subsetIndex, channels, useAlternativeDraw);
}

void BatchRenderer::SetSHConstants(const SphericalHarmonicsL2& coefficients)
{
    // Queued pairs have not been drawn yet and would otherwise pick up the new coefficients.
    Flush();
    SetSHConstantsUnbatched(*this, coefficients);
}

void BatchRenderer::ReservePerObjectProperties(int32_t count)
{
    // The count is added to what the sheet already holds: with 4 properties present, a count of 7
    // reserves room for 11.
    m_Context.m_Sheet.ReserveProperties(m_Context.m_Sheet.GetPropertyCount() + count);
}

void BatchRenderer::SetPerObjectVector(int32_t builtinVector, const Vector4f& value)
{
    m_Context.SetBuiltinVector(builtinVector, value);
}

void BatchRenderer::SetPerObjectMatrix(int32_t builtinMatrix, const Matrix4x4f& value)
{
    m_Context.SetBuiltinMatrix(builtinMatrix, value);
}

// Writes both places itself: the built-in table, for code that reads it directly, and the sheet,
// which carries the value to the device.
void BatchRenderer::SetPerObjectTexture(int32_t builtinTexture, TextureID texture, int32_t dimension)
{
    BuiltinShaderValues& builtins = *m_Context.m_Builtins;
    builtins.textures[builtinTexture].textureID = texture;
    builtins.textures[builtinTexture].dimension = dimension;
    m_Context.m_Sheet.SetTextureByID(BuiltinName(FastPropertyName::kBuiltinTexture, builtinTexture), texture, dimension);
}
