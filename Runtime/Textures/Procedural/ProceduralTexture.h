#pragma once

// A 2D texture whose pixels come from one output of a procedural material:
// generated data arrives from the substance system's upload step; baked
// pixels stored with the asset are uploaded at load.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialData.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <cstdint>
#include <map>
#include <vector>

class ProceduralMaterial;
struct ColorRGBA32;

// What the generation thread hands back for one texture; the fields after
// the pixels are also the header of a generated-data cache file.
struct ProceduralOutputResult
{
    uint8_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t reserved0 = 0;
    // 0 means a full chain for the size.
    uint8_t mipCount = 0;
    uint8_t reserved1 = 0;
};

// Results of one job by texture instance id.
using ProceduralResultMap = std::map<InstanceID, ProceduralOutputResult>;

// ProceduralTextureParameters::state.
enum ProceduralTextureState : int32_t
{
    kProceduralTextureNothing = 0,
    kProceduralTexturePlaceholder = 1,
    kProceduralTextureBaked = 3,
    kProceduralTextureGenerated = 4,
};

struct ProceduralBakedParameters
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ProceduralBakedParameters)

    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 62;
};

// The texture format of a kit output format; unknown ones give RGBA32
// (quietly here, with an error from EngineFormatOfKitFormat).
TextureFormat KitFormatToEngineFormat(int32_t kitFormat, bool* known);
TextureFormat EngineFormatOfKitFormat(int32_t kitFormat);
// Mip levels of a full chain down to 1 x 1.
int32_t FullProceduralMipCount(int32_t width, int32_t height);
// Bytes of a mip chain; 64 bits so a hostile size cannot wrap.
uint64_t ProceduralChainBytes(int32_t width, int32_t height, TextureFormat format, int32_t mipCount);

class ProceduralTexture : public Texture
{
    KAVEL_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186)
    KAVEL_DECLARE_SERIALIZE(ProceduralTexture)

public:
    ProceduralTexture(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeAfterLoadThreaded() override { MapFormat(); }
    // Procedural textures take part in the dependency scan.
    bool SkipInDependencyScan() const override { return false; }

    bool HasMipMap() const override { return m_DataMipCount != 1; }
    int32_t GetMipmapCount() const override { return m_DataMipCount; }
    int32_t GetDataWidth() const override { return m_DataWidth; }
    int32_t GetDataHeight() const override { return m_DataHeight; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGpu(bool force) override;
    void UploadToGpu() override;
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchMip, int imageIndex) const override;

    // Main thread: puts a generated result on the GPU (the caller frees its pixels).
    void UploadGeneratedData(ProceduralOutputResult& result);
    // A new texture taking over the old one's output for the material.
    static ProceduralTexture* CreateFromOutput(const ProceduralTexture& old, ProceduralMaterial* material);
    // Whether GetPixels32 may read; fills destination (RGBA32, the baked size) when so.
    bool GetPixels32Allowed(ColorRGBA32* destination) const;

    ProceduralTextureParameters& GetParameters() { return m_Parameters; }
    const ProceduralTextureParameters& GetParameters() const { return m_Parameters; }
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    void SetOwner(ProceduralMaterial* owner) { m_Owner = owner; }
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    const std::vector<uint8_t>& GetBakedData() const { return m_BakedData; }
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    ProceduralBakedParameters& GetBakedParameters() { return m_BakedParameters; }
    const ProceduralBakedParameters& GetBakedParameters() const { return m_BakedParameters; }
    int32_t GetDataFormat() const { return m_DataFormat; }
    TextureID GetPropertyTextureID() const { return m_PropertyTextureID; }
    // Forgets what is on the GPU, so the next upload creates the texture.
    void ResetDataDescription();

private:
    void MapFormat();
    void UploadBakedData();
    void UploadPlaceholder();
    void RebindOwnerProperties();
    int32_t UploadColorSpace() const;

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner = nullptr;
    int32_t m_DataWidth = 0;
    int32_t m_DataHeight = 0;
    int32_t m_DataMipCount = 0;
    int32_t m_DataFormat = 62;
    std::vector<uint8_t> m_BakedData;
    ProceduralBakedParameters m_BakedParameters;
    TextureID m_PropertyTextureID = 0;
    ProceduralTextureParameters m_Parameters;
};
