#include "Runtime/GI/LightmapSettings.h"

#include "Runtime/GI/LightProbes.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstring>

KAVEL_IMPLEMENT_CLASS(LightmapSettings)

template <> struct SerializeTraits<LightmapData>
{
    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = true;
    static constexpr size_t kMinimumSerializedSize = 24;

    template <class TransferFunction> static void Transfer(LightmapData& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Lightmap, "m_Lightmap");
        transfer.Transfer(data.m_IndirectLightmap, "m_IndirectLightmap");
    }
};

template <class TransferFunction> void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_BounceScale);
    TRANSFER(m_IndirectOutputScale);
    TRANSFER(m_AlbedoBoost);
    TRANSFER(m_TemporalCoherenceThreshold);
    if constexpr (TransferFunction::IsWriting())
    {
        // Baked environment lighting without baked lightmaps is stored as realtime.
        uint32_t mode = m_EnvironmentLightingMode == 1 && !m_EnableBakedLightmaps ? 0u : m_EnvironmentLightingMode;
        transfer.Transfer(mode, "m_EnvironmentLightingMode");
    }
    else
        TRANSFER(m_EnvironmentLightingMode);
    TRANSFER(m_EnableBakedLightmaps);
    TRANSFER(m_EnableRealtimeLightmaps);
    transfer.Align();
    if constexpr (TransferFunction::IsConverting())
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
        }
    }
}

KAVEL_INSTANTIATE_TRANSFER(GISettings)

SharedLightmapSettingsData::SharedLightmapSettingsData() : LightmapSettingsData{0, 1, nullptr, 0, nullptr, 0} {}

SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : ThreadSharedObject(other), LightmapSettingsData{other.bakedDataMode, other.lightmapsMode, nullptr, 0, nullptr, 0}
{
    ResizeLightmaps(other.lightmapCount);
    if (other.lightmapCount > 0)
        std::memcpy(m_OwnedLightmaps, other.lightmaps, other.lightmapCount * sizeof(StaticLightmapTextures));
    ResizeDynamicLightmaps(other.dynamicLightmapCount);
    if (other.dynamicLightmapCount > 0)
        std::memcpy(m_OwnedDynamicLightmaps, other.dynamicLightmaps,
                    other.dynamicLightmapCount * sizeof(DynamicLightmapTextures));
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    delete[] m_OwnedLightmaps;
    delete[] m_OwnedDynamicLightmaps;
}

void SharedLightmapSettingsData::ResizeLightmaps(uint32_t count)
{
    delete[] m_OwnedLightmaps;
    m_OwnedLightmaps = count > 0 ? new StaticLightmapTextures[count]() : nullptr;
    lightmaps = m_OwnedLightmaps;
    lightmapCount = count;
}

void SharedLightmapSettingsData::ResizeDynamicLightmaps(uint32_t count)
{
    delete[] m_OwnedDynamicLightmaps;
    m_OwnedDynamicLightmaps = count > 0 ? new DynamicLightmapTextures[count]() : nullptr;
    dynamicLightmaps = m_OwnedDynamicLightmaps;
    dynamicLightmapCount = count;
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_SharedData = KavelNew<SharedLightmapSettingsData>(kMemDefault);
}

LightmapSettings::~LightmapSettings()
{
    if (m_SharedData != nullptr)
        m_SharedData->ReleaseWithLabel(kMemDefault);
    m_SharedData = nullptr;
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        UnshareData();
    if constexpr (TransferFunction::IsRemapping())
        if (transfer.IsWritingBack())
            UnshareData();
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    TRANSFER(m_EnlightenSceneMapping);
    TRANSFER(m_LightProbes);
    StoredAsVector<dynamic_array<LightmapData>> lightmaps{m_Lightmaps};
    transfer.Transfer(lightmaps, "m_Lightmaps");
    int32_t lightmapsMode = GetLightmapsMode();
    transfer.Transfer(lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    TRANSFER(m_GISettings);
    TRANSFER(m_RuntimeCPUUsage);
    if constexpr (TransferFunction::IsConverting())
    {
        if (transfer.IsStoredVersionAtMost(3))
            lightmapsMode = 1;
        if (transfer.IsStoredVersionAtMost(1))
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
    if constexpr (TransferFunction::IsReading())
        GetSharedData().lightmapsMode = lightmapsMode;
}

KAVEL_IMPLEMENT_SERIALIZE(LightmapSettings)

void LightmapSettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    RebuildLightmapTextureIDs();
}

void LightmapSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    if (m_LightProbes.IsNull())
        return nullptr;
    return PPtr<LightProbes>::Cast(Object::ResolveReadReference(m_LightProbes.GetInstanceID(), false));
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

bool LightmapSettings::HasTetrahedralizedLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty();
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    if (!m_Lightmaps.empty())
        if (const Texture2D* lightmap = m_Lightmaps[0].m_Lightmap.Dereference())
        {
            const bool linear = GetActiveColorSpace() == 1 && lightmap->GetStoredColorSpace() != 0;
            return GetTextureDecodeValues(lightmap->GetUsageMode(), linear);
        }
    return GetTextureDecodeValues(0, false);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues() const
{
    return Vector4f(5.0f, GetActiveColorSpace() == 0 ? 0.45454547f : 1.0f, 0.0f, 0.0f);
}

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = KavelNew<SharedLightmapSettingsData>(kMemDefault);
    return *m_SharedData;
}

const SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    data.AddRef();
    return &data;
}

void LightmapSettings::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = KavelNew<SharedLightmapSettingsData>(kMemDefault, *m_SharedData);
    m_SharedData->ReleaseWithLabel(kMemDefault);
    m_SharedData = copy;
}

void LightmapSettings::RebuildLightmapTextureIDs()
{
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    data.ResizeLightmaps(static_cast<uint32_t>(m_Lightmaps.size()));
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const auto* lightmap = PPtr<Texture2D>::Cast(
            Object::ResolveReadReference(m_Lightmaps[i].m_Lightmap.GetInstanceID(), false));
        const auto* indirect = PPtr<Texture2D>::Cast(
            Object::ResolveReadReference(m_Lightmaps[i].m_IndirectLightmap.GetInstanceID(), false));
        data.GetLightmaps()[i] = {GetTextureIDOrBlack(lightmap), GetTextureIDOrBlack(indirect)};
    }
}

void LightmapSettings::SetRealtimeLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count)
{
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    data.ResizeDynamicLightmaps(textures != nullptr ? count : 0);
    if (data.dynamicLightmapCount > 0)
        std::memcpy(data.GetDynamicLightmaps(), textures, count * sizeof(DynamicLightmapTextures));
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    GetSharedData().lightmapsMode = mode;
}

LightmapSettings& GetLightmapSettings()
{
    return static_cast<LightmapSettings&>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}

LightmapSettings* GetLightmapSettingsIfLoaded()
{
    return static_cast<LightmapSettings*>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

GISettings& GetGISettings()
{
    return GetLightmapSettings().GetGISettings();
}

LightProbes* GetCurrentLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

TextureID GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : GetBlackTextureID();
}
