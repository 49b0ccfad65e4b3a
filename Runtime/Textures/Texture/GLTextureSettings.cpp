/*
 * Turns a texture's stored sampler settings into the values the device receives. Apply combines
 * the stored fields with the global anisotropy limits and the device's capabilities without
 * changing the fields, while CheckConsistency and the two LimitFilter methods rewrite them. The
 * limits are shared by all textures and are read at each Apply, so changing them does not touch a
 * texture until its settings are applied again.
 */
#include "Runtime/Textures/Texture/GLTextureSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>

namespace
{
// Main thread only, like the rest of the texture quality state.
int32_t g_UserMinAniso = 1;
int32_t g_UserMaxAniso = 16;
} // namespace

template <class TransferFunction> void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_FilterMode);
    TRANSFER(m_Aniso);
    TRANSFER(m_MipBias);
    TRANSFER(m_WrapMode);
}

KAVEL_INSTANTIATE_TRANSFER(GLTextureSettings)

int32_t GLTextureSettings::GetEffectiveAniso() const
{
    // Point filtering or a level of 0 opts out entirely, so even a higher user minimum does not
    // raise these textures.
    if (m_FilterMode == kTexFilterNearest || m_Aniso == 0)
        return 1;
    // With limits 2 and 8, a level of 1 becomes 2, 4 stays 4 and 16 becomes 8.
    return m_Aniso >= g_UserMinAniso ? std::min(m_Aniso, g_UserMaxAniso) : g_UserMinAniso;
}

void GLTextureSettings::Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMap,
                              int32_t colorSpace, int32_t compareMode, bool npot) const
{
    int32_t wrap = m_WrapMode;
    // Changes the local copy only, so the stored repeat mode survives and is used again wherever
    // the device supports it.
    if (npot && GetGraphicsCaps().npotLevel < 2 && dimension == kTexDim2D)
        wrap = kTexWrapClamp;
    device.SetTextureParams(texture, dimension, m_FilterMode, wrap, GetEffectiveAniso(), hasMipMap, colorSpace,
                            m_MipBias, compareMode);
}

void GLTextureSettings::ApplyTextureSettings(TextureID texture, TextureDimension dimension, bool hasMipMap,
                                             int32_t colorSpace, int32_t compareMode, bool npot) const
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        Apply(*device, texture, dimension, hasMipMap, colorSpace, compareMode, npot);
}

void GLTextureSettings::CheckConsistency()
{
    // Brings loaded or assigned integers back into the enum ranges: filter 5 becomes 2 and -1
    // becomes 0. Anisotropy and mip bias are left as they are.
    m_FilterMode = std::clamp<int32_t>(m_FilterMode, kTexFilterNearest, kTexFilterTrilinear);
    m_WrapMode = std::clamp<int32_t>(m_WrapMode, kTexWrapRepeat, kTexWrapClamp);
}

void GLTextureSettings::LimitFilterForTextureFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Half and float support are separate capabilities, so each format kind is tested against its
    // own flag. The earlier filter mode is not kept anywhere.
    if ((IsHalfTextureFormat(format) && !caps.hasHalfFloatFiltering) ||
        (IsFloatTextureFormat(format) && !caps.hasFloatFiltering))
        m_FilterMode = kTexFilterNearest;
}

void GLTextureSettings::LimitFilterForRenderTextureFormat(RenderTextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The depth format gets a test of its own besides the half-or-depth group, so it needs both
    // capabilities to keep its filter.
    if ((IsHalfOrDepthRenderTextureFormat(format) && !caps.hasHalfFloatFiltering) ||
        (IsFloatRenderTextureFormat(format) && !caps.hasFloatFiltering) ||
        (format == kRTFormatDepth && !caps.hasDepthTextureFiltering))
        m_FilterMode = kTexFilterNearest;
}

void SetUserAnisoLimits(int32_t minimum, int32_t maximum)
{
    g_UserMinAniso = minimum;
    g_UserMaxAniso = maximum;
    if (minimum <= 0)
        LogMessage("gUserMinAniso < 1", 0, __FILE__, __LINE__, kLogModeError);
    if (maximum > 16)
        LogMessage("gUserMaxAniso > 16", 0, __FILE__, __LINE__, kLogModeError);
}

void GetUserAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = g_UserMinAniso;
    maximum = g_UserMaxAniso;
}
