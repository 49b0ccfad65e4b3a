#pragma once

#include "Runtime/Textures/Texture/Texture.h"

// A texture that only names a GPU surface the platform layer binds to its
// id; the screen manager makes it at graphics start-up and sets its size.
class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode);

    // Drops its id from the device's texture map.
    void CleanupBeforeDestroy() override;
    void ApplySettings() override {}
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGpu(bool) override {}
    void UploadToGpu() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }

    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
