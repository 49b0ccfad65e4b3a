#pragma once

#include "Runtime/Textures/Texture/LayeredTexture.h"

#include <cstdint>

// An array of 2D slices of one size and format, each with its own mip chain,
// in a block the texture owns.
class Texture2DArray : public LayeredTexture
{
    KAVEL_DECLARE_OBJECT_CLASS(Texture2DArray, LayeredTexture, 187)
    KAVEL_DECLARE_SERIALIZE(Texture2DArray)

public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);

    void AwakeAfterLoad(int32_t awakeMode) override;
    TextureDimension GetDimension() const override { return kTexDim2DArray; }

    // Checks the arguments against the device (logging why they are refused)
    // and makes a new block filled with 0xFF; a refused call leaves the
    // texture as it was.
    bool InitTexture(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap);
    void Apply(bool updateMipmaps);
    // Arrays keep their block after the upload.
    void UploadTexture(bool force) override;
    void RebuildMipMap();

    // Slice i starts at i x slice size; write, then Apply.
    uint8_t* GetWritablePixelData() { return m_Block.GetData(); }
    int32_t GetSliceSize() const { return m_SliceSize; }

private:
    int32_t m_SliceSize = 0;
};
