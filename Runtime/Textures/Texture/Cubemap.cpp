/*
 * Specialises the 2D texture for six square faces stored one after another in a single CPU block.
 * InitTexture checks the shape and lets Texture2D allocate, RebuildMipMap regenerates the smaller
 * levels in CPU memory, and UploadTexture sends the whole block to the device. A rebuild makes no
 * device call, so its result reaches the GPU with a later upload.
 */
#include "Runtime/Textures/Texture/Cubemap.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"

namespace
{
constexpr int32_t kCubeFaceCount = 6;

void LogCubeError(const char* text, int32_t instanceID)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

KAVEL_IMPLEMENT_CLASS(Cubemap)

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kCubeFaceCount)
{
}

template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    // The base fields come first and the alignment last; this order is the serialized layout, so
    // changing it would misread existing data.
    Super::Transfer(transfer);
    TRANSFER(m_SourceTextures);
    transfer.Align();
}

KAVEL_IMPLEMENT_SERIALIZE(Cubemap)

bool Cubemap::InitTexture(int32_t width, int32_t height, TextureFormat format, int32_t options, int32_t,
                          int32_t mipCount, intptr_t nativeTexture)
{
    // Both tests are needed: 300x300 is square but fails here, while 256x128 passes here and fails
    // the next test.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        LogCubeError("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        LogCubeError("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, options, kCubeFaceCount, mipCount, nativeTexture);
}

void Cubemap::UploadTexture(bool force)
{
    if (m_GpuWidth != m_GpuHeight || !HasPixelData() || m_TexData->GetImageCount() != kCubeFaceCount)
    {
        LogCubeError("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", 0);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Unsharing comes before the extra reference, which would itself make the block look shared.
    // That reference keeps the pixels alive for the device and is handed back through
    // ReleaseSharedTextureData.
    UnshareTextureData();
    m_TexData->AddRef();
    // A first upload uses the same flags as a forced one.
    const uint32_t flags = (force || !m_Uploaded) ? 3u : 1u;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    // The size of one face with its mip levels, also passed as the distance between faces: a 4x4
    // face at 4 bytes per pixel without mips takes 64 bytes, the cube 384.
    const size_t faceSize = static_cast<size_t>(m_TexData->GetImageSize());
    device->UploadTextureCube(m_TexID, m_TexData->GetData(), faceSize * kCubeFaceCount, faceSize, m_GpuWidth,
                              m_TexData->GetFormat(), GetMipmapCount(), flags, colorSpace);
    device->ReleaseSharedTextureData(m_TexData);
    RegisterTextureID(m_TexID, this);
    // Overwrites the stored wrap mode, not just the value sent, and must precede ApplySettings to
    // take effect.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        LogCubeError("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (!HasPixelData() || m_TexData->GetImageCount() != kCubeFaceCount)
    {
        LogCubeError("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    const int32_t width = m_TexData->GetWidth();
    // The chain is rebuilt in full; a block too small for it is left alone.
    if (m_TexData->GetHeight() != width ||
        static_cast<uint32_t>(m_TexData->GetImageSize()) < CalculateImageSizeWithMips(width, width, GetTextureFormat()))
        return;
    // The levels are written in place, so another holder of the same block must not see them
    // change.
    UnshareTextureData();
    for (int32_t face = 0; face < kCubeFaceCount; ++face)
        CreateMipMapChain(m_TexData->GetImagePointer(face), width, width, 1, m_TexData->GetFormat());
}
