#pragma once

#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/Textures/Texture/TexturePixelBlock.h"

#include <cstdint>

struct ColorRGBA;

// A volume texture: one mip chain of width x height x depth levels in a
// block the texture owns.
class Texture3D : public Texture
{
    KAVEL_DECLARE_OBJECT_CLASS(Texture3D, Texture, 117)
    KAVEL_DECLARE_SERIALIZE(Texture3D)

public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

    // A new volume for scripts: sRGB unless linear, awakened; null (the
    // half-made object destroyed) when the arguments are refused.
    static Texture3D* CreateForScript(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    int64_t GetMemorySize() const override { return m_DataSize; }

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void UnloadFromGpu(bool force) override;
    void UploadToGpu() override;
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchMip, int imageIndex) const override;

    // Checks the arguments (logging why they are refused) and makes a new
    // block filled with 0xCD; a refused call leaves the texture as it was.
    bool InitTexture(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);
    // Writes a whole level; no upload.
    bool SetPixels(int colorCount, const ColorRGBA* colors, int level);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void UploadTexture(bool force);
    void RebuildMipMap();

    int32_t GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    const uint8_t* GetPixelData() const { return m_Block.GetData(); }
    int32_t GetDataSize() const { return m_DataSize; }
    bool IsReadable() const { return m_IsReadable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    bool IsUploaded() const { return m_Uploaded; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TexturePixelBlock m_Block;
    int32_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_IsUnreloadable = false;
};
