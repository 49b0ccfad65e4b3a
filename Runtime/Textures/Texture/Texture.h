#pragma once

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
class ImageReference;
struct QualitySettingsTargets;

// Usage mode 6: the texture is padded, never scaled, to its GPU size.
constexpr int32_t kTexUsagePadded = 6;
// Shadow sampling: compare less-or-equal, no comparison, leave the device's.
constexpr int32_t kShadowSamplingCompareDepths = 0;
constexpr int32_t kShadowSamplingNone = 1;
constexpr int32_t kShadowSamplingKeep = 2;
// The procedural texture: the reload sweeps leave it to its material.
constexpr int32_t kProceduralTextureClassID = 186;

// Work other modules do after textures were reloaded; empty slots are
// skipped. The procedural-material, sprite and persistent-store modules fill
// them at start-up.
struct TextureReloadHooks
{
    // Re-uploads every procedural material's textures.
    void (*reloadProceduralMaterials)(bool unload, bool upload) = nullptr;
    // Marks every sprite's render data to be rebuilt.
    void (*refreshSprites)() = nullptr;
    // Reads a persistent object's data again from its file.
    void (*reloadObjectFromDisk)(Object& object) = nullptr;
};
void SetTextureReloadHooks(const TextureReloadHooks& hooks);
// The installed hooks, so that a module can fill its own slot and keep the others'.
const TextureReloadHooks& GetTextureReloadHooks();

// True for 1, 2, 4, ...; false for 0 and negative values.
bool IsPowerOfTwo(int32_t v);

// The abstract base of every texture asset: sampler settings, the GPU id and
// the interface renderers and materials reach any texture through. It also
// holds the process-wide texture quality state (main thread only).
class Texture : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
    KAVEL_DECLARE_SERIALIZE(Texture)

public:
    Texture(MemLabelId label, ObjectCreationMode mode);

    // Makes the texture registry; frees it with its entries.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    bool SkipInDependencyScan() const override { return true; }

    virtual void ApplySettings();
    virtual TextureID GetOriginalSizeTextureID() const { return m_TexID; }
    virtual int32_t GetGpuWidth() const { return GetDataWidth(); }
    virtual int32_t GetGpuHeight() const { return GetDataHeight(); }
    virtual bool HasOriginalSizeCopy() const { return false; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int32_t GetMipmapCount() const { return m_MipCount; }
    virtual int32_t GetShadowSamplingMode() const { return kShadowSamplingKeep; }
    virtual bool CanUseNonPowerOfTwo() const { return false; }
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetImageCount() const { return 1; }
    virtual TextureDimension GetDimension() const = 0;
    virtual void UnloadFromGpu(bool force) = 0;
    virtual void UploadToGpu() = 0;
    // The upload still running for this texture's data, or none.
    virtual AsyncUploadFence GetPendingAsyncUpload() const { return {}; }
    // Copies one image of the CPU data into the destination; false without
    // CPU data.
    virtual bool ExtractImage(ImageReference& destination, int blitMode, bool matchMip, int imageIndex) const = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int32_t GetUsageMode() const { return m_UsageMode; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // Each stores a changed value and re-applies the settings; an equal
    // value does nothing.
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetWrapMode(int32_t mode);
    void SetUsageMode(int32_t mode);
    void SetStoredColorSpace(int32_t space);
    // Stores the colour space without applying (before the first upload).
    void SetStoredColorSpaceNoDirty(int32_t space) { m_ColorSpace = space; }

    // The texel size scripts see: from the data size when an original-size
    // copy exists, else the stored texel size.
    Vector2f GetScriptTexelSize() const;

    // For textures whose GPU copy was lost: false when there is CPU data or
    // the texture is readable (the caller uploads its own data); otherwise a
    // persistent texture is read again from its file, keeping its sampler
    // settings, the settings are applied and the result is true.
    bool ReloadFromDiskIfNeeded(bool hasCpuData, bool isReadable);

    // The registry of GPU ids: an id already present keeps its entry.
    static void RegisterTextureID(TextureID texture, Texture* owner);
    static bool UnregisterTextureID(TextureID texture);
    // Null for an unknown id.
    static Texture* FindTextureByID(TextureID texture);

    // Quality state.
    static int32_t GetMasterTextureLimit();
    // A changed limit is stored; with reload every texture is re-uploaded.
    static void SetMasterTextureLimit(int32_t limit, bool reload);
    static int32_t GetAnisotropicFilteringMode();
    // 0 off, 1 per texture, 2 forced; re-applies every texture's settings.
    static void SetAnisotropicFilteringMode(int32_t mode, bool force);
    static void SetAnisotropicFilteringMode(int32_t mode) { SetAnisotropicFilteringMode(mode, false); }
    // After the GPU lost its textures: every texture in instance-id order.
    static void ReloadAll(bool unload, bool upload, bool force);

protected:
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetMipCount(int32_t count) { m_MipCount = count; }

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
};

// Uploads a 2D mip chain, skipping the top levels the master limit asks for
// (never leaving a top level under 8 pixels) and those above the device's
// largest size; a chain with no level small enough uploads one grey-blue
// placeholder pixel instead.
void UploadTexture2DData(TextureID texture, const uint8_t* pixels, size_t byteSize, int32_t width, int32_t height,
                         int32_t mipCount, TextureFormat format, uint32_t uploadFlags, int32_t usageMode,
                         int32_t colorSpace, int32_t masterTextureLimit, GfxDevice& device);

// Makes sure the texture registry exists (the device-creation slot of this
// name; the registry is normally made when the class initialises).
void CreateTextureLookupMap();

// Puts the texture quality setters (anisotropic mode, master limit) into the
// targets the quality settings apply a level to; other entries stay.
void FillTextureQualitySettingsTargets(QualitySettingsTargets& targets);

// A compressed format the device cannot sample: the back ends decode it.
bool IsCompressedFormatUnsupportedByDevice(TextureFormat format);
