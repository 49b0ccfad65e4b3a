#include "Runtime/Textures/Texture/Texture.h"

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <map>

namespace
{
// Quality state: written and read on the main thread.
int32_t g_MasterTextureLimit = 0;
int32_t g_AnisoFilteringMode = 1;
constexpr int32_t kForcedMinAniso = 9;
constexpr int32_t kForcedMaxAniso = 16;

TextureReloadHooks g_ReloadHooks;

using TextureRegistry = std::map<TextureID, Texture*>;
TextureRegistry* g_TextureRegistry = nullptr;

// Every live texture; sorted by instance id when asked.
dynamic_array<Object*> FindLiveTextures(bool sorted)
{
    dynamic_array<Object*> textures;
    Object::FindObjectsOfType(Texture::kClassID, textures, sorted);
    return textures;
}

// Unloads and uploads every texture the sweeps may touch, then tells the
// modules that hold textures of their own.
void ReloadTextures(bool sorted, bool unload, bool upload, bool force)
{
    for (Object* object : FindLiveTextures(sorted))
    {
        if (object->GetClassID() == kProceduralTextureClassID)
            continue;
        Texture& texture = static_cast<Texture&>(*object);
        if (unload)
            texture.UnloadFromGpu(force);
        if (upload)
            texture.UploadToGpu();
    }
    if (g_ReloadHooks.reloadProceduralMaterials != nullptr)
        g_ReloadHooks.reloadProceduralMaterials(unload, upload);
    if (g_ReloadHooks.refreshSprites != nullptr)
        g_ReloadHooks.refreshSprites();
}
} // namespace

bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

void SetTextureReloadHooks(const TextureReloadHooks& hooks)
{
    g_ReloadHooks = hooks;
}

const TextureReloadHooks& GetTextureReloadHooks()
{
    return g_ReloadHooks;
}

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Texture)

Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Ids come from the real device behind a threaded client; without a
    // device the shared counter still gives a unique one.
    GfxDevice* device = GetUncheckedRealGfxDevice();
    m_TexID = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
}

void Texture::InitializeClass()
{
    if (g_TextureRegistry == nullptr)
        g_TextureRegistry = new TextureRegistry();
}

void Texture::CleanupClass()
{
    delete g_TextureRegistry;
    g_TextureRegistry = nullptr;
}

void Texture::CleanupBeforeDestroy()
{
    UnregisterTextureID(m_TexID);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->FreeTextureID(m_TexID);
    m_TexID = 0;
    Super::CleanupBeforeDestroy();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(Texture)
// The texture classes transfer their base part through it.
KAVEL_INSTANTIATE_TRANSFER(Texture)

void Texture::ApplySettings()
{
    const bool npot = !(IsPowerOfTwo(GetGpuWidth()) && IsPowerOfTwo(GetGpuHeight()));
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.ApplyTextureSettings(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                           npot);
}

void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int32_t space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

Vector2f Texture::GetScriptTexelSize() const
{
    if (HasOriginalSizeCopy())
        return Vector2f(1.0f / static_cast<float>(GetDataWidth()), 1.0f / static_cast<float>(GetDataHeight()));
    return Vector2f(m_TexelSizeX, m_TexelSizeY);
}

bool Texture::ReloadFromDiskIfNeeded(bool hasCpuData, bool isReadable)
{
    if (hasCpuData || isReadable)
        return false;
    if (IsPersistent() && g_ReloadHooks.reloadObjectFromDisk != nullptr)
    {
        // The reload reads the stored settings; the current ones win.
        const GLTextureSettings settings = m_TextureSettings;
        g_ReloadHooks.reloadObjectFromDisk(*this);
        m_TextureSettings = settings;
    }
    ApplySettings();
    return true;
}

void Texture::RegisterTextureID(TextureID texture, Texture* owner)
{
    InitializeClass();
    g_TextureRegistry->emplace(texture, owner);
}

bool Texture::UnregisterTextureID(TextureID texture)
{
    return g_TextureRegistry != nullptr && g_TextureRegistry->erase(texture) != 0;
}

Texture* Texture::FindTextureByID(TextureID texture)
{
    if (g_TextureRegistry == nullptr)
        return nullptr;
    const auto found = g_TextureRegistry->find(texture);
    return found != g_TextureRegistry->end() ? found->second : nullptr;
}

int32_t Texture::GetMasterTextureLimit()
{
    return g_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int32_t limit, bool reload)
{
    if (limit == g_MasterTextureLimit)
        return;
    g_MasterTextureLimit = limit;
    if (reload)
        ReloadTextures(false, true, true, false);
}

int32_t Texture::GetAnisotropicFilteringMode()
{
    return g_AnisoFilteringMode;
}

void Texture::SetAnisotropicFilteringMode(int32_t mode, bool force)
{
    if (!force && mode == g_AnisoFilteringMode)
        return;
    g_AnisoFilteringMode = mode;
    if (mode == 2)
        SetUserAnisoLimits(kForcedMinAniso, kForcedMaxAniso);
    else if (mode == 1)
        SetUserAnisoLimits(1, kForcedMaxAniso);
    else
        SetUserAnisoLimits(1, 1);
    for (Object* object : FindLiveTextures(false))
        static_cast<Texture*>(object)->ApplySettings();
}

void Texture::ReloadAll(bool unload, bool upload, bool force)
{
    ReloadTextures(true, unload, upload, force);
}

void UploadTexture2DData(TextureID texture, const uint8_t* pixels, size_t byteSize, int32_t width, int32_t height,
                         int32_t mipCount, TextureFormat format, uint32_t uploadFlags, int32_t usageMode,
                         int32_t colorSpace, int32_t masterTextureLimit, GfxDevice& device)
{
    int32_t skip = std::max(0, std::min(masterTextureLimit, mipCount - 1));
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;

    size_t consumed = 0;
    int32_t skipped = 0;
    // Steps past the current top level; never past the end of the data.
    auto skipLevel = [&]() {
        const size_t level = CalculateImageSize(width, height, format);
        if (consumed + level > byteSize)
            return false;
        consumed += level;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++skipped;
        return true;
    };
    while (skipped < skip && skipLevel())
    {
    }
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize) && skipLevel())
    {
    }
    if (width > maxSize || height > maxSize)
    {
        // Alpha 255, red 128, green 128, blue 255.
        static const uint8_t kPlaceholder[4] = {255, 128, 128, 255};
        device.UploadTexture2D(texture, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1,
                               uploadFlags, usageMode, colorSpace);
        return;
    }
    device.UploadTexture2D(texture, kTexDim2D, pixels + consumed, byteSize - consumed, width, height, format,
                           mipCount - skipped, uploadFlags, usageMode, colorSpace);
}

void CreateTextureLookupMap()
{
    Texture::InitializeClass();
}

void FillTextureQualitySettingsTargets(QualitySettingsTargets& targets)
{
    targets.setGlobalAnisoMode = [](int32_t mode) { Texture::SetAnisotropicFilteringMode(mode); };
    targets.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
}

bool IsCompressedFormatUnsupportedByDevice(TextureFormat format)
{
    const bool compressed = format >= kTexFormatDXT1 && format <= kTexFormatASTC_RGBA_12x12 &&
                            IsCompressedTextureFormat(format);
    return compressed && !GetGraphicsCaps().textureFormatSupported[format];
}
