#pragma once

// The asset that pairs a shader with values for its properties. The saved
// properties are what is serialized; the render-ready SharedMaterialData is
// built from them and the shader when first needed and replaced by a copy
// before any change while someone else holds it. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/KavelPropertySheet.h"

#include <cstdint>
#include <string>

class ComputeBuffer;
class GrabMap;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
class Texture;
struct ShaderChannelBindings;
namespace Shadeform
{
class Pass;
}

// Hidden and never saved: objects made by code.
constexpr int32_t kMaterialHideFlagsBuiltin = 61;

class Material : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
    KAVEL_DECLARE_SERIALIZE(Material)

public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    // Registers the fallback material's creation at the end of graphics start-up.
    static void InitializeClass();
    // Forgets the three built-in materials.
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    int64_t GetMemorySize() const override;

    // Creation from code.
    static Material* CreateMaterialObject(int32_t awakeMode = 4, MemLabelId label = kMemBaseObject);
    static Material* CreateMaterial(Shader* shader, int32_t hideFlags);
    static Material* CreateMaterialCopy(const Material& source, int32_t hideFlags);
    // The material a renderer may change: the material itself when it was made
    // for that renderer, else a copy named "<name> (Instance)" owned by it.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet);
    // The new object such a copy starts from; kinds with data of their own
    // beyond the properties (procedural materials) copy it here.
    virtual Material* NewInstanceCopy() const { return CreateMaterialObject(); }
    void CopySettingsFrom(const Material& source);

    static Material* GetDefaultMaterial();
    static Material* GetStencilWriteMaterial();
    // Stands in for empty material slots; made at the end of graphics start-up.
    static Material* GetFallbackMaterial();
    static void CreateFallbackMaterial();
    // Shutdown: the property sheets of every remaining material.
    static void ClearAllMaterialProperties();

    // The shader, or the error shader when there is none.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    void ResetMaterial(Shader* shader);
    void ClearProperties();

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBA& colour);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    // Stores the buffer's device handle (0 for null).
    void SetBuffer(FastPropertyName name, const ComputeBuffer* buffer);
    float GetFloat(FastPropertyName name);
    ColorRGBA GetColor(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name) const;
    // (scale x, scale y, offset x, offset y).
    Vector4f GetTextureScaleAndOffset(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }

    // An empty value removes the override.
    void SetOverrideTag(const std::string& tag, const std::string& value);
    // The override's value id, else the shader's value of the tag, else -1.
    int32_t GetTag(int32_t tag, bool activeSubShaderOnly) const;

    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    InstanceID GetInstanceOwnerID() const { return m_InstanceOwnerID; }

    int32_t GetPassCount() const;
    // Applies one pass of the shader (or the error shader); the indices must
    // be valid. Returns the applied channel bindings, or null.
    const ShaderChannelBindings* SetPass(int32_t passIndex, ShaderPassContext& context, int32_t subShaderIndex,
                                         GrabMap* grabMap = nullptr);
    const ShaderChannelBindings* ApplyPass(Shadeform::Pass& pass, ShaderPassContext& context, Shader& shader,
                                           int32_t passIndex, GrabMap* grabMap = nullptr);

    // The data with one more reference, built and refreshed first; release
    // it with ReleaseWithLabel(kMemMaterial).
    SharedMaterialData* AcquireSharedMaterialData();
    // The same only when the data is built and clean, else null; for callers
    // that must not build.
    SharedMaterialData* PeekSharedMaterialData() const;

    const KavelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // The material's side of building the render data.
    void BuildShaderData();
    void UpdateStateHashes();

private:
    SharedMaterialData& GetOrCreateData();
    void UnshareMaterialData();
    void EnsureBuilt();
    void OnPropertyChanged(FastPropertyName name);
    void SyncKeywordString();
    void RebuildKeywordsFromString();

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_InstanceOwnerID = 0;
    KavelPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = 5;
    SharedMaterialData* m_SharedData = nullptr;
};

// Fills the player's shutdown slot that clears every material's properties.
void InstallMaterialSlots();
