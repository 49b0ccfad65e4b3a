/*
 * Holds the project-wide graphics settings: a mode and shader for each built-in render step, one
 * settings block per hardware tier, and shader lists. Serialization fills the fields and
 * ResetFromContext gives them defaults. Lookups map a type or tier number to a member, and the
 * writable overloads go through the const ones, so each mapping exists once.
 * CreateMaterialIfNeeded turns a stored shader reference into a material that the caller keeps.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ShaderVariantCollection.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <cstdio>

KAVEL_IMPLEMENT_CLASS(GraphicsSettings)

// The stream order is mode, then shader.
template <class TransferFunction> void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Mode);
    TRANSFER(m_Shader);
}

KAVEL_INSTANTIATE_TRANSFER(BuiltinShaderSettings)

template <class TransferFunction> void PlatformShaderSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(useCascadedShadowMaps);
    // The bool before this takes a single byte, so the stream is padded here before the next
    // value.
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(PlatformShaderSettings)

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(LabeledAllocator<ShaderReference>(kMemRenderer)),
      m_PreloadedShaders(LabeledAllocator<PPtr<ShaderVariantCollection>>(kMemRenderer))
{
}

void GraphicsSettings::InitializeClass()
{
    InitializeRenderManager();
}

void GraphicsSettings::CleanupClass()
{
    CleanupRenderManager();
}

void GraphicsSettings::ResetFromContext()
{
    Super::ResetFromContext();
    // These numbers go through the switch in GetBuiltinShaderSettings, where a number without a
    // case of its own lands on m_Deferred.
    for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 8})
        GetBuiltinShaderSettings(type).m_Mode = 1;
    for (int32_t tier = 0; tier < kTierCount; ++tier)
        GetTierSettings(tier).useCascadedShadowMaps = false;
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type) const
{
    switch (type)
    {
    case kBuiltinShaderDeferredReflections:
        return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferredLighting:
        return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows:
        return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals:
        return m_DepthNormals;
    case kBuiltinShaderLightHalo:
        return m_LightHalo;
    case kBuiltinShaderLensFlare:
        return m_LensFlare;
    case kBuiltinShaderMotionVectors:
        return m_MotionVectors;
    // An unknown type also ends here, so a write through the non-const overload would then change
    // the deferred settings.
    default:
        return m_Deferred;
    }
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type)
{
    return const_cast<BuiltinShaderSettings&>(
        static_cast<const GraphicsSettings*>(this)->GetBuiltinShaderSettings(type));
}

// Leaves the slot untouched when the reference does not resolve to a shader or the shader has too
// few passes, so an earlier material stays in place. m_Mode is not consulted.
void BuiltinShaderSettings::CreateMaterialIfNeeded(Material*& slot, int32_t minimumPasses, int32_t hideFlags) const
{
    Object* object = m_Shader.Dereference();
    if (object == nullptr || !object->IsDerivedFrom(Shader::kClassID))
        return;
    Shader* shader = static_cast<Shader*>(object);
    const Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
    const int32_t active = shader->GetActiveSubShaderIndex();
    // The index is range-checked before GetSubShader uses it. With minimumPasses 2, an active
    // sub-shader of one pass logs the error and returns.
    if (runtime == nullptr || active < 0 || active >= runtime->GetSubShaderCount() ||
        runtime->GetSubShader(active).GetPassCount() < minimumPasses)
    {
        char text[96];
        std::snprintf(text, sizeof text, "This custom render path shader needs to have at least %i passes.",
                      static_cast<int>(minimumPasses));
        LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, shader->GetInstanceID());
        return;
    }
    // An existing material is kept and only switched to the new shader, so pointers to it stay
    // valid; hideFlags matters only on creation.
    if (slot == nullptr)
        slot = Material::CreateMaterial(shader, hideFlags);
    else if (slot->GetShader() != shader)
        slot->SetShader(shader);
}

const PlatformShaderSettings& GraphicsSettings::GetTierSettings() const
{
    // Relaxed order is enough because only the tier number itself is read, not other data
    // published with it.
    return GetTierSettings(GetGraphicsCaps().activeTier.load(std::memory_order_relaxed));
}

const PlatformShaderSettings& GraphicsSettings::GetTierSettings(int32_t tierIndex) const
{
    // The index is zero-based while the member names count from one: 1 gives Tier2, and anything
    // except 1 or 2, negatives included, gives Tier1.
    switch (tierIndex)
    {
    case 1:
        return m_ShaderSettings_Tier2;
    case 2:
        return m_ShaderSettings_Tier3;
    default:
        return m_ShaderSettings_Tier1;
    }
}

PlatformShaderSettings& GraphicsSettings::GetTierSettings(int32_t tierIndex)
{
    return const_cast<PlatformShaderSettings&>(static_cast<const GraphicsSettings*>(this)->GetTierSettings(tierIndex));
}

// The leading :: in the body picks the global function; without it the name would find this
// member, which takes no arguments.
void GraphicsSettings::WarmUpPreloadedShaders()
{
    ::WarmUpPreloadedShaders(m_PreloadedShaders.data(), m_PreloadedShaders.size());
}

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The base class data comes first, then the fields in the order listed, so reordering them
    // changes the layout of order-based streams.
    transfer.SetVersion(7);
    TRANSFER(m_Deferred);
    TRANSFER(m_DeferredReflections);
    TRANSFER(m_ScreenSpaceShadows);
    TRANSFER(m_LegacyDeferred);
    TRANSFER(m_DepthNormals);
    TRANSFER(m_MotionVectors);
    TRANSFER(m_LightHalo);
    TRANSFER(m_LensFlare);
    TRANSFER(m_AlwaysIncludedShaders);
    TRANSFER(m_PreloadedShaders);
    TRANSFER(m_SpritesDefaultMaterial);
    TRANSFER(m_ShaderSettings_Tier1);
    TRANSFER(m_ShaderSettings_Tier2);
    TRANSFER(m_ShaderSettings_Tier3);
}

KAVEL_IMPLEMENT_SERIALIZE(GraphicsSettings)

GraphicsSettings& GetGraphicsSettings()
{
    return static_cast<GraphicsSettings&>(GetManagerFromContext(ManagerContext::kGraphicsSettings));
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerPtrFromContext(ManagerContext::kGraphicsSettings));
}
