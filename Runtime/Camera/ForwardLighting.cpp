/*
 * Packs an object's lights into a shared buffer of 64-bit words, gives default answers when no
 * lighting system is installed, and switches the shadow keywords of a pass context. Blocks are
 * found again by byte offset, because a later append can move the buffer and leave references
 * dangling. The installed source is a plain pointer held without ownership, so whoever sets it
 * must keep it alive until it is replaced.
 */
#include "Runtime/Camera/ForwardLighting.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstring>

namespace
{
const ForwardLightingSource g_BaseSource;
const ForwardLightingSource* g_Source = nullptr;

constexpr uint32_t kBlockWords = sizeof(ForwardLightBlock) / sizeof(uint64_t);
} // namespace

ForwardLightBlock& AppendForwardLightBlock(ForwardLightData& data, int32_t lightCount, uint32_t& offset)
{
    const size_t first = data.size();
    // A block takes 18 words plus one per light, and a negative count adds none. With 18 words
    // already stored, three lights give first 18, words 21, offset 144 and a new size of 39 words.
    const size_t words = kBlockWords + static_cast<size_t>(lightCount > 0 ? lightCount : 0);
    data.resize_uninitialized(first + words, true);
    // Zeroing covers the struct's padding too, so blocks filled with equal values also match byte
    // for byte; the render loop relies on this to share repeated blocks.
    std::memset(data.data() + first, 0, words * sizeof(uint64_t));
    offset = static_cast<uint32_t>(first * sizeof(uint64_t));
    return *reinterpret_cast<ForwardLightBlock*>(data.data() + first);
}

const ForwardLightBlock& GetForwardLightBlock(const ForwardLightData& data, uint32_t offset)
{
    return *reinterpret_cast<const ForwardLightBlock*>(data.data() + offset / sizeof(uint64_t));
}

void ForwardLightingSource::BuildForwardLightBlock(ForwardLightData& data, const SharedRendererScene& /*scene*/,
                                                   uint32_t /*nodeIndex*/, const ForwardLightSettings& /*settings*/,
                                                   uint32_t& offset) const
{
    AppendForwardLightBlock(data, 0, offset);
}

const LightmapSettingsData* ForwardLightingSource::AcquireLightmapData() const
{
    static const LightmapSettingsData kNoLightmaps = {0, 0, nullptr, 0, nullptr, 0};
    return &kNoLightmaps;
}

void ForwardLightingSource::GetLightmapDecodeValues(Vector4f& staticDecode, Vector4f& dynamicDecode) const
{
    staticDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    dynamicDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

void ForwardLightingSource::SetupShadowFade(const Camera& camera, ShaderPassContext& /*passContext*/,
                                            float& nearDistance, float& farDistance) const
{
    // The distances come from the quality level; without one there are none.
    nearDistance = 0.0f;
    farDistance = 0.0f;
    if (GetQualitySettingsIfLoaded() != nullptr)
        camera.GetShadowDistances(nearDistance, farDistance);
}

void SetForwardLightingSource(const ForwardLightingSource* source)
{
    g_Source = source;
}

const ForwardLightingSource& GetForwardLightingSource()
{
    return g_Source != nullptr ? *g_Source : g_BaseSource;
}

void RestoreLightScissor(bool enabled, const RectInt& rectangle, GfxDevice& device)
{
    if (enabled)
        device.SetScissorRect(rectangle);
    else
        device.DisableScissor();
}

void SelectShadowKeywords(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                          int32_t shadowProjection, bool screenSpace, bool softAllowed)
{
    ShaderKeywordSet& keywords = passContext.m_Keywords;
    // Keywords carry over from one light to the next, so those chosen here are switched off before
    // their conditions are tested. The single-cascade keyword keeps its state.
    keywords.Disable(kKeywordShadowsSoft);
    keywords.Disable(kKeywordShadowsSplitSpheres);
    if (shadowType == kShadowTypeSoft && softAllowed)
        keywords.Enable(kKeywordShadowsSoft);
    if (shadowProjection == kShadowProjectionStableFit && shadowType != kShadowTypeNone &&
        lightType == kLightDirectional)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    keywords.Disable(kKeywordShadowsScreen);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Disable(kKeywordShadowsDepth);
    if (screenSpace)
        keywords.Enable(kKeywordShadowsScreen);
    else if (lightType == kLightPoint)
        keywords.Enable(kKeywordShadowsCube);
    else
        keywords.Enable(kKeywordShadowsDepth);
}

void ClearShadowKeywords(ShaderPassContext& passContext)
{
    // The loop counts from 5 to 10, so the enumerators must stay contiguous, with depth lowest and
    // single cascade highest.
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        passContext.m_Keywords.Disable(keyword);
}
