#pragma once

#include "Runtime/Textures/Texture/LayeredTexture.h"

#include <cstdint>

struct ColorRGBA;

// A volume texture: one mip chain of width x height x depth levels in a
// block the texture owns.
class Texture3D : public LayeredTexture
{
    KAVEL_DECLARE_OBJECT_CLASS(Texture3D, LayeredTexture, 117)
    KAVEL_DECLARE_SERIALIZE(Texture3D)

public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);

    // A new volume for scripts: sRGB unless linear, awakened; null (the
    // half-made object destroyed) when the arguments are refused.
    static Texture3D* CreateForScript(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);

    void AwakeAfterLoad(int32_t awakeMode) override;
    TextureDimension GetDimension() const override { return kTexDim3D; }

    // Checks the arguments (logging why they are refused) and makes a new
    // block filled with 0xCD; a refused call leaves the texture as it was.
    bool InitTexture(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);
    // Writes a whole level; no upload.
    bool SetPixels(int colorCount, const ColorRGBA* colors, int level);
    // The pixel block for writing in place (null without one); no upload.
    uint8_t* GetWritablePixelData() { return m_Block.GetData(); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // An unreadable volume frees its block afterwards.
    void UploadTexture(bool force) override;
    void RebuildMipMap();
};
