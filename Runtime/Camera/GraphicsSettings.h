#pragma once

#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <vector>

class Material;
class ShaderVariantCollection;

// A reference to a shader or a material, kept by instance id. These classes
// are not part of this library; the reference is stored under their
// reference type name ("PPtr<Shader>", "PPtr<Material>") so that stored type
// trees match the data.
struct GraphicsObjectReference
{
    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }
    // The live object, loading it when needed; null for id 0.
    Object* Dereference() const { return Object::IDToPointer(m_InstanceID); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        InstanceID id = m_InstanceID;
        transfer.TransferPPtr(id);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
            m_InstanceID = id;
    }

    InstanceID m_InstanceID = 0;
};

struct ShaderReference : GraphicsObjectReference
{
    static const char* GetTypeString() { return "PPtr<Shader>"; }
};

struct MaterialReference : GraphicsObjectReference
{
    static const char* GetTypeString() { return "PPtr<Material>"; }
};

// The shader of one built-in full-screen or effect pass. Mode 0 switches the
// feature off where a render path checks it; any other mode uses the shader.
struct BuiltinShaderSettings
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BuiltinShaderSettings)

    // Keeps the material in the slot on m_Shader: made on first use, switched
    // when the shader changed. A shader whose active sub-shader has fewer
    // than minimumPasses passes is refused with an error, the slot kept.
    void CreateMaterialIfNeeded(Material*& slot, int32_t minimumPasses, int32_t hideFlags) const;

    ShaderReference m_Shader;
    int32_t m_Mode = 1;
};

// What one graphics tier uses.
struct PlatformShaderSettings
{
    KAVEL_DECLARE_TRANSFER_STRUCT(PlatformShaderSettings)
    static constexpr bool kMightContainReferences = false;

    bool useCascadedShadowMaps = false;
};

// The built-in shader kinds the render paths ask for.
enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferredShading = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferredLighting = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderLightHalo = 5,
    kBuiltinShaderLensFlare = 6,
    kBuiltinShaderMotionVectors = 8,
};

// The shaders of the built-in passes, the shader variant collections warmed
// up at start-up, the sprites' default material and the per-tier switches.
// Loaded from the global managers and not changed at run time.
class GraphicsSettings : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30)
    KAVEL_DECLARE_SERIALIZE(GraphicsSettings)

public:
    static constexpr int32_t kTierCount = 3;

    template <class T> using RendererVector = std::vector<T, LabeledAllocator<T>>;

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);

    // The class's hooks make and remove the render manager.
    static void InitializeClass();
    static void CleanupClass();

    // Every mode back to 1 and every tier switch off; references and lists stay.
    void ResetFromContext() override;

    // Types 0 and 7, and every unknown type, give the deferred shading settings.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type);
    // The settings of graphics tier index 0, 1 or 2 (Tier1 to Tier3); other
    // indices give Tier1.
    const PlatformShaderSettings& GetTierSettings(int32_t tierIndex) const;
    PlatformShaderSettings& GetTierSettings(int32_t tierIndex);
    // The settings of the device's active tier.
    const PlatformShaderSettings& GetTierSettings() const;
    const MaterialReference& GetSpritesDefaultMaterial() const { return m_SpritesDefaultMaterial; }
    void SetSpritesDefaultMaterial(const MaterialReference& material) { m_SpritesDefaultMaterial = material; }

    // Warms up, in order, every listed collection that resolves; once, at
    // engine graphics initialization.
    void WarmUpPreloadedShaders();

    RendererVector<ShaderReference>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    RendererVector<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    // Not read at run time; listed so that the shaders stay referenced.
    RendererVector<ShaderReference> m_AlwaysIncludedShaders;
    RendererVector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
    MaterialReference m_SpritesDefaultMaterial;
    PlatformShaderSettings m_ShaderSettings_Tier1;
    PlatformShaderSettings m_ShaderSettings_Tier2;
    PlatformShaderSettings m_ShaderSettings_Tier3;
};

// The manager of context slot 6; callers rely on it being loaded.
GraphicsSettings& GetGraphicsSettings();
// Null while none is loaded.
GraphicsSettings* GetGraphicsSettingsPtr();
