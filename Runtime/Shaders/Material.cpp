/*
 * Keeps a material's saved settings in step with the render data built from them. BuildShaderData
 * copies the shader's defaults into the property sheet, writes the saved values over them and
 * computes the state hashes. Setters change the sheet, and the saved entry where there is one,
 * then let OnPropertyChanged mark the hashes stale; AcquireSharedMaterialData and ApplyPass bring
 * them up to date before use. The render data is reference counted and copied on write, so setters
 * call UnshareMaterialData before they touch it, and other holders keep the values they had.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <map>

KAVEL_IMPLEMENT_CLASS(Material)

namespace
{
// The built-in materials; references, so that a destroyed one is made again.
PPtr<Material> g_DefaultMaterial;
PPtr<Material> g_StencilWriteMaterial;
PPtr<Material> g_FallbackMaterial;

// Memory of the render data beyond its sheet.
constexpr int64_t kSharedDataFixedBytes = 152;

// Packed with the scale in x and y and the offset in z and w, the layout GetTextureScaleAndOffset
// returns.
const Vector4f kMaterialDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);

// Falls back to the error shader both when there is no mapper and when the mapper does not find
// the name. The result is null only if the error shader is missing too.
Shader* FindBuiltinMaterialShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// The slot is filled on first use and again after its material is gone. A null shaderName makes a
// material with no shader of its own, which GetShader then answers with the error shader. If
// creation fails the slot stays null, so the next call tries again.
Material* GetOrCreateBuiltinMaterial(PPtr<Material>& slot, const char* shaderName)
{
    Material* material = slot;
    if (material == nullptr)
    {
        Shader* shader = shaderName != nullptr ? FindBuiltinMaterialShader(shaderName) : nullptr;
        material = Material::CreateMaterial(shader, kMaterialHideFlagsBuiltin);
        slot = material;
    }
    return material;
}

// Gives -1 without a registry. SetOverrideTag ignores a negative tag, and GetTag treats a negative
// value as no override.
int32_t MaterialTagID(const std::string& name)
{
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    return registry != nullptr ? registry->GetID(name) : -1;
}
} // namespace

Material::Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// CleanupBeforeDestroy sets the pointer to null after its release, so the reference is not given
// back twice when both run.
Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->ReleaseWithLabel(kMemMaterial);
}

// The fallback material is made when the graphics callback fires, not here; until then
// GetFallbackMaterial returns null, as it does not create one itself.
void Material::InitializeClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&Material::CreateFallbackMaterial);
}

// Clearing the slots only forgets the materials and does not destroy them. A later
// GetDefaultMaterial would find its slot empty and make a new one.
void Material::CleanupClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&Material::CreateFallbackMaterial);
    g_DefaultMaterial = PPtr<Material>();
    g_StencilWriteMaterial = PPtr<Material>();
    g_FallbackMaterial = PPtr<Material>();
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->flags &= ~SharedMaterialData::kBuilt;
        m_SharedData->ReleaseWithLabel(kMemMaterial);
        m_SharedData = nullptr;
    }
    NamedObject::CleanupBeforeDestroy();
}

// Keywords are rebuilt before the sheet because the shadow caster hash computed at the end of
// BuildShaderData covers them. The built flag is cleared first: if the shader has no runtime
// shader yet, BuildShaderData returns early, and the cleared flag makes a later EnsureBuilt try
// again.
void Material::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    GetOrCreateData();
    RebuildKeywordsFromString();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
    BuildShaderData();
}

// The shader is kept; the saved values, the sheet, the render queue and the RenderType override
// are reset.
void Material::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    ResetMaterial(m_Shader);
}

int64_t Material::GetMemorySize() const
{
    int64_t size = NamedObject::GetMemorySize();
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        // Counts capacity, not use. With room for 8 properties, 256 value bytes and a 4-byte name
        // type, this adds 8 * (4 + 4) + 256 + 152 = 472 bytes.
        size += static_cast<int64_t>(sheet.GetPropertyCapacity() * (sizeof(FastPropertyName) + sizeof(uint32_t)) +
                                     sheet.GetValueCapacity()) +
                kSharedDataFixedBytes;
    }
    return size;
}

// --- Creation -----------------------------------------------------------------------

Material* Material::CreateMaterialObject(int32_t awakeMode, MemLabelId label)
{
    auto* material = static_cast<Material*>(Object::Produce(kClassID, 0, label, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->ResetToDefaults();
    material->AwakeAfterLoad(awakeMode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int32_t hideFlags)
{
    Material* material = CreateMaterialObject();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->m_Shader = shader;
    material->GetOrCreateData().shader = shader;
    // CreateMaterialObject already attempted a build while no shader was set, so the sheet has to
    // be built again for this one.
    material->BuildShaderData();
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, int32_t hideFlags)
{
    Material* material = CreateMaterialObject();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    // The shader and the saved values must be in place before this build. CopySettingsFrom follows
    // it and marks the hashes dirty if the keywords differ, so they are computed again at the next
    // use.
    material->BuildShaderData();
    material->CopySettingsFrom(source);
    return material;
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    // A material already made for this renderer is handed back, so passing in the result of an
    // earlier call makes no further copy.
    if (material->m_InstanceOwnerID == renderer.GetInstanceID())
        return material;
    if (!quiet && !IsWorldPlaying())
        LogMessage("Instantiating material due to calling renderer.material during edit mode. This will leak "
                   "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                   0, "", __LINE__, kLogModeWarningWithLocation, renderer.GetInstanceID());

    Material* copy = material->NewInstanceCopy();
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstanceOwnerID = renderer.GetInstanceID();
    // The render data is copied, not rebuilt, so the copy also gets matrices and buffers, which
    // the saved properties cannot hold. The owner id is then changed to that of the new material.
    SharedMaterialData* data = KavelNew<SharedMaterialData>(kMemMaterial, material->GetOrCreateData());
    data->ownerInstanceID = copy->GetInstanceID();
    // The copy may already have render data of its own; that reference is given back before the
    // pointer is overwritten.
    if (copy->m_SharedData != nullptr)
        copy->m_SharedData->ReleaseWithLabel(kMemMaterial);
    copy->m_SharedData = data;
    copy->CopySettingsFrom(*material);
    // Assigned whole, not merged, so that the saved values match the sheet copied above.
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Copies keywords, render queue, lightmap flags and tag overrides. The shader and the property
// values are left to the caller.
void Material::CopySettingsFrom(const Material& source)
{
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    // Without render data in the source there is no keyword set or tag list to take.
    if (source.m_SharedData == nullptr)
        return;
    GetOrCreateData();
    UnshareMaterialData();
    // The hashes cover the keywords: other keywords make them stale.
    if (m_SharedData->keywords != source.m_SharedData->keywords)
        m_SharedData->flags |= SharedMaterialData::kDirty;
    m_SharedData->keywords = source.m_SharedData->keywords;
    m_SharedData->tagOverrides = source.m_SharedData->tagOverrides;
}

Material* Material::GetDefaultMaterial()
{
    return GetOrCreateBuiltinMaterial(g_DefaultMaterial, "Standard");
}

Material* Material::GetStencilWriteMaterial()
{
    return GetOrCreateBuiltinMaterial(g_StencilWriteMaterial, "Hidden/Internal-StencilWrite");
}

Material* Material::GetFallbackMaterial()
{
    return g_FallbackMaterial;
}

void Material::CreateFallbackMaterial()
{
    GetOrCreateBuiltinMaterial(g_FallbackMaterial, nullptr);
}

// Empties the sheets but not the saved values, so each material is built again from its shader and
// saved values at its next EnsureBuilt. InstallMaterialSlots hands this function to the player
// subsystems.
void Material::ClearAllMaterialProperties()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, materials);
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearProperties();
}

// --- Shader and defaults -------------------------------------------------------------

Shader* Material::GetShader() const
{
    // m_Shader itself stays null when the error shader stands in. Callers still have to check the
    // result, since there may be no error shader either.
    Shader* shader = m_Shader;
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// Saved values of the old shader stay in the maps, so switching back finds them again. The
// RenderType override is removed so that GetTag answers from the new shader.
void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    BuildShaderData();
    m_CustomRenderQueue = -1;
    // BuildShaderData returns before creating any data when there is no runtime shader, so the
    // data has to be ensured here before it is used.
    GetOrCreateData();
    UnshareMaterialData();
    m_SharedData->RemoveTagOverride(MaterialTagID("RenderType"));
}

// BuildShaderData works from m_Shader, not from this argument; ResetToDefaults passes m_Shader, so
// the two agree there.
void Material::ResetMaterial(Shader* shader)
{
    m_CustomRenderQueue = -1;
    GetOrCreateData();
    UnshareMaterialData();
    m_SharedData->RemoveTagOverride(MaterialTagID("RenderType"));
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
    // Cleared before the build, so that the build fills the maps with the shader's defaults
    // instead of keeping the old values.
    m_SavedProperties.Clear();
    m_SharedData->shader = shader;
    if (shader != nullptr || Shader::GetErrorShader() != nullptr)
    {
        RebuildKeywordsFromString();
        BuildShaderData();
    }
}

// The saved values are untouched, and the cleared flag makes the next EnsureBuilt fill the sheet
// from them again. Matrices and buffers have no saved entry to come back from.
void Material::ClearProperties()
{
    GetOrCreateData();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= ~SharedMaterialData::kBuilt;
}

// --- Render data ----------------------------------------------------------------------

SharedMaterialData& Material::GetOrCreateData()
{
    // The reference returned is good only until UnshareMaterialData swaps the data for a copy, so
    // take it again after that call.
    if (m_SharedData == nullptr)
        m_SharedData = KavelNew<SharedMaterialData>(kMemMaterial);
    return *m_SharedData;
}

void Material::UnshareMaterialData()
{
    // A count of 1 means this material is the only holder and may write in place.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made before the release, while this material's reference still keeps the source
    // alive. If one other holder exists, the old data goes from a count of 2 to 1 and that holder
    // sees no later change.
    SharedMaterialData* copy = KavelNew<SharedMaterialData>(kMemMaterial, *m_SharedData);
    m_SharedData->ReleaseWithLabel(kMemMaterial);
    m_SharedData = copy;
}

void Material::EnsureBuilt()
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt())
        BuildShaderData();
    // BuildShaderData may return without creating data. This call guarantees that m_SharedData is
    // not null afterwards, but not that it is built.
    GetOrCreateData();
}

// Does nothing when the shader has no runtime shader; the flags then stay as they were, so an
// unbuilt material is tried again later.
void Material::BuildShaderData()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    GetOrCreateData();
    UnshareMaterialData();
    // Taken after UnshareMaterialData, which may have replaced the data.
    SharedMaterialData& data = *m_SharedData;
    if (const ShaderPropertySheet* defaults = shader->GetRuntimeShader()->GetProperties())
    {
        data.properties.CopyFrom(*defaults);
        // Shader properties not saved yet are saved with their defaults, and saved ones are kept.
        // With a default _Cutoff of 0.5, a saved 0.3 ends up in the sheet through the assignment
        // below; with nothing saved, 0.5 is both saved and used.
        m_SavedProperties.AddNewShaderProperties(*defaults);
    }
    else
    {
        data.properties.Clear(false);
    }
    m_SavedProperties.AssignDefinedPropertiesTo(data.properties);
    data.shader = shader;
    // Set before UpdateStateHashes, which leaves both hashes at 0 for data that is not built.
    data.flags |= SharedMaterialData::kBuilt;
    data.ownerInstanceID = GetInstanceID();
    UpdateStateHashes();
}

void Material::UpdateStateHashes()
{
    GetOrCreateData();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedData;
    // The flag and both hashes are reset up front, so the early return below leaves zeros and not
    // old values. Nothing is lost by that, as a later build calls this method again.
    data.flags &= ~SharedMaterialData::kDirty;
    data.shadowCasterHash = 0;
    data.stateHash = 0;
    Shader* shader = GetShader();
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || !data.IsBuilt())
        return;
    ShaderPassContext* shared = GetSharedPassContext();
    const ShaderPropertySheet* globals = shared != nullptr ? &shared->m_Properties : nullptr;
    if (const Shadeform::Pass* caster = shader->GetShadowCasterPass())
    {
        if (shared != nullptr)
            data.shadowCasterHash =
                static_cast<uint32_t>(caster->ComputeValuesHash(data.keywords, &data.properties, *shared));
        else
        {
            // Without a shared pass context the hash is computed against an empty temporary one,
            // so it covers just the material's own keywords and properties.
            ShaderPassContext empty(kMemTempAlloc);
            data.shadowCasterHash =
                static_cast<uint32_t>(caster->ComputeValuesHash(data.keywords, &data.properties, empty));
        }
    }
    data.stateHash = static_cast<uint32_t>(ComputeStateKey(runtime->m_StatePropertyIds, &data.properties, globals));
    // The state sets are prepared under the same signed cast of stateHash that ApplyPass passes to
    // the pass, so both use the same key. Without a device this step is skipped.
    if (GfxDevice* device = GetGfxDevice())
        runtime->PrepareStateSets(*device, static_cast<int32_t>(data.stateHash), &data.properties, globals);
}

void Material::OnPropertyChanged(FastPropertyName name)
{
    // Data that is not built has no hashes worth marking, because the build computes them.
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr || m_SharedData == nullptr ||
        !m_SharedData->IsBuilt())
        return;
    UnshareMaterialData();
    m_SharedData->shader = shader;
    bool affectsState = false;
    if (const Shadeform::Pass* caster = shader->GetShadowCasterPass())
    {
        const std::vector<int32_t>& used = caster->m_ProgramPropertyIds;
        // binary_search needs m_ProgramPropertyIds in ascending order; an unsorted list would miss
        // ids and leave a stale hash. The state ids below are searched one by one and need no
        // order.
        affectsState = std::binary_search(used.begin(), used.end(), name.index);
    }
    const dynamic_array<int32_t>& stateIds = shader->GetRuntimeShader()->m_StatePropertyIds;
    affectsState = affectsState || std::find(stateIds.begin(), stateIds.end(), name.index) != stateIds.end();
    // A property in neither list leaves the hashes valid, so changing it does not stop
    // PeekSharedMaterialData from returning the data.
    if (affectsState)
        m_SharedData->flags |= SharedMaterialData::kDirty;
}

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    // The reference is added last: UpdateStateHashes unshares the data, and an extra count at that
    // point would force a needless copy. The caller owns the added reference and has to release
    // it.
    EnsureBuilt();
    if (m_SharedData->IsDirty())
        UpdateStateHashes();
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMaterialData* Material::PeekSharedMaterialData() const
{
    // The flags must equal kBuilt exactly, so data that is unbuilt or dirty gives null. As a const
    // method it cannot repair either case; AcquireSharedMaterialData does. A non-null result
    // carries a reference for the caller to release.
    if (m_SharedData == nullptr || m_SharedData->flags != SharedMaterialData::kBuilt)
        return nullptr;
    m_SharedData->AddRef();
    return m_SharedData;
}

// --- Properties ---------------------------------------------------------------------------

void Material::SetFloat(FastPropertyName name, float value)
{
    // The saved entry is changed before EnsureBuilt, so a build started there already uses the new
    // value. Only an existing entry is changed; a name without one is written to the sheet alone.
    const auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetFloat(name, 0, value);
    OnPropertyChanged(name);
}

// Follows the steps of SetFloat. The sheet holds colours as vectors, with r, g, b, a in x, y, z,
// w.
void Material::SetColor(FastPropertyName name, const ColorRGBA& colour)
{
    const auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = colour;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetVector(name, Vector4f(colour.r, colour.g, colour.b, colour.a), 0);
    OnPropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture;
    // Reads m_Shader directly, so the error shader does not count here. Without a usable shader
    // only the saved entry changes, and the next build carries it into the sheet.
    Shader* shader = m_Shader;
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        EnsureBuilt();
        UnshareMaterialData();
        m_SharedData->properties.SetTexture(name, texture);
    }
    OnPropertyChanged(name);
}

// The texture reference in the saved entry is left as it is.
void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetTextureScaleOffset(name, scale, offset);
    OnPropertyChanged(name);
}

// A matrix lives in the sheet alone, so a rebuild has no saved value to restore it from.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetMatrix(name, matrix, 0);
    OnPropertyChanged(name);
}

void Material::SetBuffer(FastPropertyName name, const ComputeBuffer* buffer)
{
    EnsureBuilt();
    UnshareMaterialData();
    // The sheet receives the buffer's handle, not the pointer; a null buffer is written as handle
    // 0.
    m_SharedData->properties.SetBuffer(name, buffer != nullptr ? buffer->GetHandle() : 0, 0);
    OnPropertyChanged(name);
}

// Not const, because reading may trigger a build. A name that is missing, or present with another
// type, gives 0.
float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    const int32_t index = m_SharedData->properties.FindPropertyIndex(name, kShaderPropertyFloat);
    return index >= 0 ? m_SharedData->properties.GetFloat(index) : 0.0f;
}

ColorRGBA Material::GetColor(FastPropertyName name)
{
    EnsureBuilt();
    const int32_t index = m_SharedData->properties.FindPropertyIndex(name, kShaderPropertyVector);
    if (index < 0)
        return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f v = m_SharedData->properties.GetVector(index);
    return ColorRGBA(v.x, v.y, v.z, v.w);
}

// Answered from the saved entries without a build, unlike GetFloat and GetColor. A name with no
// saved entry gives null.
Texture* Material::GetTexture(FastPropertyName name) const
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Dereference() : nullptr;
}

Vector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    EnsureBuilt();
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    const int32_t offset = sheet.GetTextureValueOffset(name);
    if (offset >= 0)
    {
        const int32_t companion = sheet.GetTextureEntryAt(offset).scaleOffsetIndex;
        if (companion < 0)
            return kMaterialDefaultScaleOffset;
        // The companion index counts from the first vector: with vectors starting at 4, companion
        // 2 is descriptor 6, whose masked bits give the place of the value.
        const int32_t index = sheet.GetTypeStarts()[kShaderPropertyVector] + companion;
        return sheet.GetValueAt<Vector4f>(static_cast<int32_t>(sheet.GetDescs()[index] & kShaderPropOffsetMask));
    }
    // Reached when the sheet has no such texture, for instance when the current shader does not
    // define it; a value saved earlier is still reported.
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved == m_SavedProperties.m_TexEnvs.end())
        return kMaterialDefaultScaleOffset;
    const KavelTexEnv& env = saved->second;
    return Vector4f(env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y);
}

// Asks the sheet, not the saved entries, so a value kept from another shader does not count.
bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_SharedData->properties.HasProperty(name);
}

// --- Keywords and tags --------------------------------------------------------------------

void Material::EnableKeyword(const std::string& name)
{
    GetOrCreateData();
    UnshareMaterialData();
    const int32_t index = GetOrCreateShaderKeyword(name.c_str());
    // Leaving early when nothing changes keeps the hashes valid and the keyword string untouched.
    if (m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Enable(index);
    SyncKeywordString();
}

void Material::DisableKeyword(const std::string& name)
{
    GetOrCreateData();
    UnshareMaterialData();
    const int32_t index = GetOrCreateShaderKeyword(name.c_str());
    if (!m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Disable(index);
    SyncKeywordString();
}

// The set is what rendering uses and the string is what Transfer stores, so a change to the set
// has to be written back. The data becomes dirty because the shadow caster hash covers the
// keywords.
void Material::SyncKeywordString()
{
    ShaderKeywordSetToString(m_SharedData->keywords, m_ShaderKeywords);
    UnshareMaterialData();
    m_SharedData->flags |= SharedMaterialData::kDirty;
}

void Material::RebuildKeywordsFromString()
{
    GetOrCreateData();
    UnshareMaterialData();
    // Starts from an empty set, so keywords missing from the string do not linger. The hashes are
    // not marked here; AwakeAfterLoad and ResetMaterial both call BuildShaderData afterwards,
    // which computes them.
    m_SharedData->keywords = ShaderKeywordSet();
    ShaderKeywordSetFromString(m_SharedData->keywords, m_ShaderKeywords.c_str());
}

// Both tag and value are kept as registry ids. An empty value removes the override, after which
// GetTag answers from the shader again.
void Material::SetOverrideTag(const std::string& tag, const std::string& value)
{
    const int32_t tagID = MaterialTagID(tag);
    if (tagID < 0)
        return;
    GetOrCreateData();
    UnshareMaterialData();
    if (value.empty())
        m_SharedData->RemoveTagOverride(tagID);
    else
        m_SharedData->SetTagOverride(tagID, MaterialTagID(value));
}

// An override on the material wins over the shader's own tag; -1 means that neither gave a value.
int32_t Material::GetTag(int32_t tag, bool activeSubShaderOnly) const
{
    if (m_SharedData != nullptr)
    {
        const int32_t value = m_SharedData->FindTagOverride(tag);
        if (value >= 0)
            return value;
    }
    Shader* shader = GetShader();
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetTag(tag, activeSubShaderOnly) : -1;
}

// --- Passes -------------------------------------------------------------------------------

int32_t Material::GetPassCount() const
{
    Shader* shader = GetShader();
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;
    // Counts the passes of the active subshader only. SetPass takes its own subshader index, so
    // this count limits its passIndex only when that index is the active one.
    return runtime->GetSubShader(shader->GetActiveSubShaderIndex()).GetPassCount();
}

const ShaderChannelBindings* Material::SetPass(int32_t passIndex, ShaderPassContext& context, int32_t subShaderIndex,
                                               GrabMap* grabMap)
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    Shadeform::Pass& pass = shader->GetRuntimeShader()->GetSubShader(subShaderIndex).GetPass(passIndex);
    return ApplyPass(pass, context, *shader, passIndex, grabMap);
}

const ShaderChannelBindings* Material::ApplyPass(Shadeform::Pass& pass, ShaderPassContext& context, Shader& shader,
                                                 int32_t passIndex, GrabMap* grabMap)
{
    // The scope object lives until the method returns, so it spans the call to the pass below.
    PassContextKeywordsScope keywords(context, GetOrCreateData().keywords);
    EnsureBuilt();
    // stateHash is handed to the pass as its state key, so it has to be current first.
    if (m_SharedData->IsDirty())
        UpdateStateHashes();
    return pass.ApplyPass(static_cast<int32_t>(m_SharedData->stateHash), &m_SharedData->properties, context,
                          shader.GetInstanceID(), passIndex, grabMap, nullptr);
}

// --- Transfer -------------------------------------------------------------------------------

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    TRANSFER(m_Shader);
    TRANSFER(m_ShaderKeywords);
    TRANSFER(m_LightmapFlags);
    TRANSFER(m_CustomRenderQueue);

    // Tags are transferred as text, because the ids belong to the registry. The std::map keeps
    // them in text order, whatever the order of the overrides.
    std::map<std::string, std::string> stringTagMap;
    if constexpr (TransferFunction::IsWriting())
    {
        if (ShaderTagRegistry* registry = GetShaderTagRegistry(); registry != nullptr && m_SharedData != nullptr)
            for (const ShaderTagOverride& entry : m_SharedData->tagOverrides)
                stringTagMap[registry->GetName(entry.tag)] = registry->GetName(entry.value);
    }
    // The tags are plain strings and hold no object references, so a remapping pass has nothing to
    // do here.
    if constexpr (!TransferFunction::IsRemapping())
        TRANSFER(stringTagMap);
    if constexpr (TransferFunction::IsReading())
    {
        GetOrCreateData();
        UnshareMaterialData();
        for (const auto& [tag, value] : stringTagMap)
            SetOverrideTag(tag, value);
    }

    if constexpr (TransferFunction::IsWriting())
    {
        // A written material lists every property of its shader.
        Shader* shader = GetShader();
        // A built material got these entries in BuildShaderData, so only an unbuilt one needs them
        // added. This has to come before the saved properties are transferred below.
        if ((m_SharedData == nullptr || !m_SharedData->IsBuilt()) && shader != nullptr &&
            shader->GetRuntimeShader() != nullptr && shader->GetRuntimeShader()->GetProperties() != nullptr)
            m_SavedProperties.AddNewShaderProperties(*shader->GetRuntimeShader()->GetProperties());
    }
    TRANSFER(m_SavedProperties);
}

KAVEL_IMPLEMENT_SERIALIZE(Material)
// Derived materials transfer their base part through it.
KAVEL_INSTANTIATE_TRANSFER(Material)

void InstallMaterialSlots()
{
    // Lets the player subsystems clear the materials through a function pointer.
    GetPlayerSubsystems().cleanupAllMaterials = &Material::ClearAllMaterialProperties;
}
