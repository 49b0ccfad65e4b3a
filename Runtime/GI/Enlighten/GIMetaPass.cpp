/*
 * Answers the questions a meta render asks before drawing, from material flags and shader pass
 * states, and publishes the shader globals for it. The emissive tests feed IsGIMetaEmissionDrawn,
 * which matches them against the draw flags. SetGIMetaPassGlobals writes to the shared pass
 * context, so its values stay there until something sets them again.
 */
#include "Runtime/GI/Enlighten/GIMetaPass.h"

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr uint32_t kRealtimeEmissiveFlag = 1u << 0;
constexpr uint32_t kBakedEmissiveFlag = 1u << 1;
constexpr uint32_t kEmissiveIsBlackFlag = 1u << 2;

} // namespace

FastPropertyName GIPropertyName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// The black flag wins over the emissive bit: flags 1 give true, flags 5 give false.
bool IsRealtimeEmissive(const Material& material)
{
    const uint32_t flags = material.GetLightmapFlags();
    return (flags & kRealtimeEmissiveFlag) != 0 && (flags & kEmissiveIsBlackFlag) == 0;
}

bool IsBakedEmissive(const Material& material)
{
    const uint32_t flags = material.GetLightmapFlags();
    return (flags & kBakedEmissiveFlag) != 0 && (flags & kEmissiveIsBlackFlag) == 0;
}

// The two flag sets number their bits differently: 2 means realtime in the draw flags but baked in
// the material flags. They therefore cannot be combined with a plain AND, and each kind is tested
// on its own.
bool IsGIMetaEmissionDrawn(const Material& material, uint32_t drawFlags)
{
    return ((drawFlags & kGIMetaRealtimeEmission) != 0 && IsRealtimeEmissive(material)) ||
           ((drawFlags & kGIMetaBakedEmission) != 0 && IsBakedEmissive(material));
}

int32_t GetMetaPassIndex(const Shader* shader)
{
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return -1;
    const Shadeform::RuntimeShader& runtime = *shader->GetRuntimeShader();
    const int32_t subShaderIndex = shader->GetActiveSubShaderIndex();
    if (subShaderIndex < 0 || subShaderIndex >= runtime.GetSubShaderCount())
        return -1;
    const Shadeform::SubShader& subShader = runtime.GetSubShader(subShaderIndex);
    // The search runs on after a match, so a later meta pass replaces an earlier one. The index
    // counts within the active sub-shader and is only meaningful together with it.
    int32_t found = -1;
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        if (subShader.GetPass(p).m_State.lightMode == kShaderLightModeMeta)
            found = p;
    return found;
}

void SetGIMetaPassGlobals(uint32_t drawFlags, int32_t mode)
{
    ShaderPassContext* context = GetSharedPassContext();
    if (context == nullptr)
        return;
    ShaderPropertySheet& sheet = context->m_Properties;
    const bool vertexX = (drawFlags & kGIMetaVertexControlX) != 0;
    sheet.SetVector(GIPropertyName("kavel_MetaVertexControl"),
                    Vector4f(vertexX ? 1.0f : 0.0f, vertexX ? 0.0f : 1.0f, 0, 0), 0);
    // Mode 0 turns albedo on even without its flag, while emission follows the flags alone: mode 0
    // with no flags gives (1, 0), mode 1 with the realtime flag gives (0, 1).
    const bool albedo = (drawFlags & kGIMetaDrawAlbedo) != 0 || mode == 0;
    const bool emission = (drawFlags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0;
    sheet.SetVector(GIPropertyName("kavel_MetaFragmentControl"),
                    Vector4f(albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0, 0), 0);
    const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    // Without loaded settings the boost is 1 and the factor sent is 1; a boost of 2 sends 0.5.
    const float boost = settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    sheet.SetFloat(GIPropertyName("kavel_OneOverOutputBoost"), 0, 1.0f / boost);
    sheet.SetFloat(GIPropertyName("kavel_MaxOutputValue"), 0, 0.97f);
    sheet.SetFloat(GIPropertyName("kavel_UseLinearSpace"), 0, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
}
