#pragma once

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <vector>

// A cube texture: six square faces of one format and mip count, the six
// images of one CPU block, uploaded in one call and always sampled clamped.
class Cubemap : public Texture2D
{
    KAVEL_DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)
    KAVEL_DECLARE_SERIALIZE(Cubemap)

public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);

    int32_t GetImageCount() const override { return 6; }
    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    // Faces must be square powers of two; the image count is always 6.
    bool InitTexture(int32_t width, int32_t height, TextureFormat format, int32_t options, int32_t imageCount,
                     int32_t mipCount, intptr_t nativeTexture) override;
    void UploadTexture(bool force) override;
    void RebuildMipMap() override;

    // The textures the cube was made from; kept for saving only.
    const std::vector<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};
