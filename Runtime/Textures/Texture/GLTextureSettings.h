#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstdint>

class GfxDevice;

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// The sampler settings of one texture, serialized as m_TextureSettings.
struct GLTextureSettings
{
    KAVEL_DECLARE_TRANSFER_STRUCT(GLTextureSettings)

    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1; // 0 or 1: none
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat;

    // Hands the settings to the device, with the anisotropy clamped to the
    // user limits and wrap forced to clamp where the device cannot repeat a
    // non-power-of-two 2D texture.
    void Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMap, int32_t colorSpace,
               int32_t compareMode, bool npot) const;
    // Apply on the current device; nothing without one.
    void ApplyTextureSettings(TextureID texture, TextureDimension dimension, bool hasMipMap, int32_t colorSpace,
                              int32_t compareMode, bool npot) const;
    // The anisotropy Apply passes for these settings under the current limits.
    int32_t GetEffectiveAniso() const;
    // Filter mode into [0, 2], wrap mode into [0, 1].
    void CheckConsistency();
    // Point filtering, for good, for a half or float format the device
    // cannot filter.
    void LimitFilterForTextureFormat(TextureFormat format);
    // The same for render-texture formats: half (1, 2, 3, 13, 15) and float
    // (11, 12, 14) formats, and the depth format without depth filtering.
    void LimitFilterForRenderTextureFormat(RenderTextureFormat format);
};

// The clamps of every texture's anisotropy. Out-of-range values are logged
// and still stored.
void SetUserAnisoLimits(int32_t minimum, int32_t maximum);
void GetUserAnisoLimits(int32_t& minimum, int32_t& maximum);
