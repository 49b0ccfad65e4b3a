/*
 * Applies one pass to the device and hashes the values a pass would be drawn with. A normal pass
 * goes to its PassState, which binds programs and render state; a grab pass captures its texture
 * and binds no program. The hash looks up each stage's variant for the given keywords and has it
 * prepare its values from the same two property sources, the given sheet and the context's
 * globals.
 */
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace Shadeform
{
namespace
{
constexpr uint32_t kValuesHashSeed = 0x9747B28C;
}

const ShaderChannelBindings* Pass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* properties,
                                             ShaderPassContext& context, InstanceID shader, int32_t,
                                             GrabMap* grabMap, SubProgram* out[kPassStageCount])
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
        device->AddSetPassCall();
    if (device != nullptr && m_Kind == kPassKindNormal)
        return m_State.ApplyPassPrograms(*device, stateKey, properties, context, shader, out);

    if (device != nullptr && m_Kind == kPassKindGrab)
    {
        if (grabMap != nullptr)
            SetGrabTextureFromMap(m_GrabTextureName, context, *grabMap);
        else
            GrabIntoTexture(m_GrabTextureName, context);
    }
    // Reached when no programs were bound, so the caller's array is cleared rather than left with
    // an earlier pass's variants.
    if (out != nullptr)
        std::fill(out, out + kPassStageCount, nullptr);
    return nullptr;
}

int32_t Pass::ComputeValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* properties,
                                const ShaderPassContext& context) const
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The pass's address goes in first, so two passes with equal values still feed different bytes
    // to the hash, and the result means nothing outside this process.
    const Pass* self = this;
    buffer.resize_uninitialized(sizeof self + sizeof keywords);
    std::memcpy(buffer.data(), &self, sizeof self);
    std::memcpy(buffer.data() + sizeof self, &keywords, sizeof keywords);
    for (int32_t stage = 0; stage < kPassStageCount; ++stage)
    {
        Program* program = m_State.GetProgram(stage);
        if (program == nullptr)
            continue;
        ShaderKeywordSet matched;
        SubProgramStatus status;
        if (const SubProgram* variant = program->FindSubProgram(keywords, matched, status))
            variant->GetParameters().PrepareValues(properties, &context.m_Properties, buffer);
    }
    return static_cast<int32_t>(MurmurHash2A(buffer.data(), buffer.size(), kValuesHashSeed));
}
} // namespace Shadeform
