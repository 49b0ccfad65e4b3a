#pragma once

#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/Textures/Texture/TexturePixelBlock.h"

#include <cstdint>

class GfxDevice;

// What array and volume textures share: a width x height x depth size, a
// format and one pixel block the texture owns, uploaded whole. Not a class
// of its own in the registry: the derived classes name Texture as their base.
class LayeredTexture : public Texture
{
public:
    ~LayeredTexture() override;

    void CleanupBeforeDestroy() override;
    void ResetToDefaults() override;
    int64_t GetMemorySize() const override { return m_DataSize; }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetImageCount() const override { return m_Depth; }
    void UnloadFromGpu(bool force) override;
    void UploadToGpu() override;
    // Level 0 of the first slice or layer.
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchMip, int imageIndex) const override;

    virtual void UploadTexture(bool force) = 0;

    int32_t GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    const uint8_t* GetPixelData() const { return m_Block.GetData(); }
    int32_t GetDataSize() const { return m_DataSize; }
    bool IsReadable() const { return m_IsReadable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    bool IsUploaded() const { return m_Uploaded; }

protected:
    LayeredTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}
    // The awake of both kinds: an upload when there are pixels or when the
    // object was not just made by code.
    void UploadAfterAwake(int32_t awakeMode);
    // After a successful check and allocation: the new size and format, the
    // old GPU texture gone.
    // Flags for the device upload: 2 for a first or forced upload.
    uint32_t UploadFlags(bool force) const { return (force || !m_Uploaded) ? 2u : 0u; }
    // After the device upload: the id registered, sampler settings and name given.
    void FinishUpload(GfxDevice& device);
    void StoreLayout(int32_t width, int32_t height, int32_t depth, TextureFormat format, int32_t mipCount,
                     int32_t dataSize);

    // Reading image data: drops the GPU texture and the old block, then
    // returns a new block for byteCount bytes (and slack more) when the
    // count covers what the stored sizes describe, else null, logging a
    // refused count. The caller reads the bytes into it (or skips them).
    uint8_t* BeginImageRead(int32_t byteCount, bool covered, size_t slack);
    // The texel size of the stored size, when it has one.
    void FinishImageRead();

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
