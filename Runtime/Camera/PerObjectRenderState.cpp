/*
 * Works out what one object adds to a draw: world matrix, lightmap keywords and textures,
 * light-probe use, replacement sub-shader and the quality filter on passes. Keywords and named
 * vectors go into the ShaderPassContext passed in, textures into numbered built-in slots. Nothing
 * is kept here between calls, so a result rests on the arguments and, where a function looks them
 * up, on the current device or quality settings.
 */
#include "Runtime/Camera/PerObjectRenderState.h"

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>

namespace
{
constexpr int32_t kTextureDimension2D = 2;

void SetBuiltinTexture2D(BuiltinShaderValues& builtins, int32_t slot, TextureID texture)
{
    builtins.textures[slot].textureID = texture;
    builtins.textures[slot].dimension = kTextureDimension2D;
}

// Switching both keywords in one call keeps exactly one of an On/Off pair set. The first argument
// is the one enabled, so the "off" state passes the Off keyword first.
void SetKeyword(ShaderPassContext& context, int32_t on, int32_t off)
{
    context.m_Keywords.Enable(on);
    context.m_Keywords.Disable(off);
}

FastPropertyName MakeLightmapPropertyName(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// Adapts a Shader to the interface the selection below works on. It holds a reference, so the
// shader must outlive it.
class ShaderTags : public ShaderTagQuery
{
public:
    explicit ShaderTags(const Shader& shader) : m_Shader(shader) {}
    int32_t GetActiveSubShaderIndex() const override { return m_Shader.GetActiveSubShaderIndex(); }
    int32_t GetActiveSubShaderTagValue(int32_t tag) const override
    {
        const Shadeform::RuntimeShader* runtime = m_Shader.GetRuntimeShader();
        return runtime != nullptr ? runtime->GetTag(tag, true) : -1;
    }
    int32_t GetSubShaderWithTagValue(int32_t tag, int32_t value) const override
    {
        return m_Shader.GetSubShaderWithTagValue(tag, value);
    }

private:
    const Shader& m_Shader;
};
} // namespace

void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetWorldMatrixAndType(matrix, transformType);
}

void ApplyLightmapState(const LightmapSettingsData& data, LightmapIndices indices, ShaderPassContext& context,
                        BuiltinShaderValues& builtins)
{
    // Both are cleared first because at most one is enabled below and the context may still hold
    // the previous object's.
    context.m_Keywords.Disable(kKeywordDirLightmapCombined);
    context.m_Keywords.Disable(kKeywordDirLightmapSeparate);
    // A dynamic lightmap alone is enough for a directional keyword: static 0xFFFF with dynamic 0
    // and lightmapsMode 1 enables the combined one, unless bakedDataMode is 2.
    const bool hasLightmap = indices.staticIndex < kLightmapIndexLightmappedWithoutTexture ||
                             indices.dynamicIndex != kLightmapIndexNotLightmapped;
    if (hasLightmap && data.bakedDataMode != 2)
    {
        if (data.lightmapsMode == 1)
            context.m_Keywords.Enable(kKeywordDirLightmapCombined);
        else if (data.lightmapsMode == 2)
            context.m_Keywords.Enable(kKeywordDirLightmapSeparate);
    }

    // 0xFFFE counts as "no static lightmap", but only 0xFFFF as "no dynamic one".
    if (indices.staticIndex >= kLightmapIndexLightmappedWithoutTexture)
    {
        SetKeyword(context, kKeywordLightmapOff, kKeywordLightmapOn);
    }
    else
    {
        SetKeyword(context, kKeywordLightmapOn, kKeywordLightmapOff);
        // An index past the list still turns the keyword on but writes default-constructed
        // textures, so the slots don't keep another object's lightmap.
        const StaticLightmapTextures textures =
            indices.staticIndex < data.lightmapCount ? data.lightmaps[indices.staticIndex] : StaticLightmapTextures{};
        SetBuiltinTexture2D(builtins, kBuiltinTextureLightmap, textures.color);
        SetBuiltinTexture2D(builtins, kBuiltinTextureLightmapInd, textures.directional);
    }

    if (indices.dynamicIndex == kLightmapIndexNotLightmapped)
    {
        SetKeyword(context, kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn);
        return;
    }
    SetKeyword(context, kKeywordDynamicLightmapOn, kKeywordDynamicLightmapOff);
    const DynamicLightmapTextures textures = indices.dynamicIndex < data.dynamicLightmapCount
                                                 ? data.dynamicLightmaps[indices.dynamicIndex]
                                                 : DynamicLightmapTextures{};
    SetBuiltinTexture2D(builtins, kBuiltinTextureDynamicLightmap, textures.color);
    // In mode 0 the directionality and normal slots keep what they held; the normal texture is
    // written for mode 2 alone.
    if (data.lightmapsMode != 0)
        SetBuiltinTexture2D(builtins, kBuiltinTextureDynamicDirectionality, textures.directional);
    if (data.lightmapsMode == 2)
        SetBuiltinTexture2D(builtins, kBuiltinTextureDynamicNormal, textures.normal);
}

void ApplyLightmapState(const LightmapSettingsData& data, LightmapIndices indices, ShaderPassContext& context)
{
    if (GfxDevice* device = GetGfxDevice())
        ApplyLightmapState(data, indices, context, device->GetBuiltinValues());
}

void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& context)
{
    // Looked up per call (once per loop call): a cached index would outlive
    // a reset of the property names.
    const FastPropertyName staticName = MakeLightmapPropertyName("kavel_Lightmap_HDR");
    const FastPropertyName dynamicName = MakeLightmapPropertyName("kavel_DynamicLightmap_HDR");
    context.m_Properties.SetVector(staticName, staticDecode, 0);
    context.m_Properties.SetVector(dynamicName, dynamicDecode, 0);
}

bool UsesLightProbes(const RenderNode& node, bool lightProbesEnabled, bool singleProbeEnabled)
{
    // Lightmaps win over probes: an index below 0xFFFE, static or dynamic, rules probes out
    // whatever the flags say. Static 0xFFFE with dynamic 0xFFFF may use probes, static 3 may not.
    const bool wanted = (GetLightProbeUsage(node.flags) != kLightProbeUsageOff && lightProbesEnabled) ||
                        ((node.flags & kSingleLightProbeFlag) != 0 && singleProbeEnabled);
    return wanted && node.lightmapIndex >= kLightmapIndexLightmappedWithoutTexture &&
           node.dynamicLightmapIndex > 0xFFFD;
}

int32_t GetReplacementSubShaderIndex(const ShaderTagQuery& shader, const ShaderTagQuery* replacement,
                                     int32_t replacementTag, const ShaderTagOverride* materialTags,
                                     int32_t materialTagCount)
{
    if (replacement == nullptr)
        return shader.GetActiveSubShaderIndex();
    int32_t value = -1;
    const ShaderTagOverride* end = materialTags + materialTagCount;
    // The search relies on materialTags being sorted by tag. For tag 5 in {3, 5, 8} it lands on 5
    // and takes its value; in {3, 8} it lands on 8, which the equality test rejects, so value
    // stays -1.
    const ShaderTagOverride* found = std::lower_bound(
        materialTags, end, replacementTag, [](const ShaderTagOverride& o, int32_t tag) { return o.tag < tag; });
    if (found != end && found->tag == replacementTag)
        value = found->value;
    // A negative tag skips matching and picks the replacement's first sub-shader.
    if (replacementTag < 0)
        return 0;
    // A material override of -1 counts as absent too, so the shader's own tag decides.
    if (value == -1)
    {
        value = shader.GetActiveSubShaderTagValue(replacementTag);
        if (value == -1)
            return -1;
    }
    return replacement->GetSubShaderWithTagValue(replacementTag, value);
}

int32_t GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacement, int32_t replacementTag,
                                     const ShaderTagOverride* materialTags, int32_t materialTagCount)
{
    const ShaderTags shaderTags(shader);
    // Null is passed on before an adapter is built, since ShaderTags needs a shader to refer to.
    if (replacement == nullptr)
        return GetReplacementSubShaderIndex(shaderTags, nullptr, replacementTag, materialTags, materialTagCount);
    const ShaderTags replacementTags(*replacement);
    return GetReplacementSubShaderIndex(shaderTags, &replacementTags, replacementTag, materialTags, materialTagCount);
}

bool IsSoftVegetationEnabled()
{
    // Settings that aren't loaded read as soft vegetation off, which drops the passes that need
    // it.
    const QualitySettings* settings = GetQualitySettingsIfLoaded();
    return settings != nullptr && settings->GetCurrent().softVegetation;
}

bool IsPassAllowedByQuality(uint32_t passFlags, bool softVegetationEnabled)
{
    // With soft vegetation off, flags 2 are allowed and flags 3 are not.
    return softVegetationEnabled || (passFlags & 1u) == 0;
}
