/*
 * Manages the size, pixel block and GPU lifetime that layered textures share, leaving the device
 * upload to the derived UploadTexture. Loading goes through BeginImageRead and FinishImageRead,
 * and new layouts through StoreLayout; BeginImageRead and StoreLayout drop the GPU texture first.
 * m_Uploaded tracks whether a GPU texture exists: FinishUpload sets it and UnloadFromGpu clears
 * it.
 */
#include "Runtime/Textures/Texture/LayeredTexture.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Image/Image.h"

LayeredTexture::~LayeredTexture()
{
    UnloadFromGpu(true);
}

// Forced, so even an unreloadable texture is released. The destructor's repeat call finds
// m_Uploaded false and does nothing.
void LayeredTexture::CleanupBeforeDestroy()
{
    UnloadFromGpu(true);
    Texture::CleanupBeforeDestroy();
}

void LayeredTexture::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings = GLTextureSettings();
}

void LayeredTexture::UploadAfterAwake(int32_t awakeMode)
{
    constexpr int32_t kAwakeFromCode = 4;
    // Without pixels, modes 0 and 4 upload nothing, while mode 2 does because it has a bit other
    // than 4.
    if (m_Block.GetData() != nullptr || (awakeMode & ~kAwakeFromCode) != 0)
        UploadTexture(false);
}

void LayeredTexture::StoreLayout(int32_t width, int32_t height, int32_t depth, TextureFormat format, int32_t mipCount,
                                 int32_t dataSize)
{
    UnloadFromGpu(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    m_DataSize = dataSize;
    // Width and height must be nonzero here; a width of 256 gives a texel size of 0.00390625.
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
}

void LayeredTexture::FinishUpload(GfxDevice& device)
{
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

uint8_t* LayeredTexture::BeginImageRead(int32_t byteCount, bool covered, size_t slack)
{
    UnloadFromGpu(true);
    m_Block.Free();
    m_DataSize = 0;
    if (byteCount > 0 && covered && m_Block.Allocate(static_cast<size_t>(byteCount) + slack, 0))
    {
        // The slack is left out of the size: 100 bytes with a slack of 4 allocate 104 but record
        // 100. Every null return leaves the size at 0.
        m_DataSize = byteCount;
        return m_Block.GetData();
    }
    if (byteCount > 0 && !covered)
        LogMessage(FormatString("%s '%s' has invalid image data; it is loaded without pixels.",
                                Object::ClassIDToString(GetClassID()), GetName())
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    return nullptr;
}

void LayeredTexture::FinishImageRead()
{
    if (m_Width > 0 && m_Height > 0)
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
}

void LayeredTexture::UnloadFromGpu(bool force)
{
    if (m_IsUnreloadable && !force)
        return;
    if (!m_Uploaded)
        return;
    // With no device there is nothing to delete, but the flag is still cleared.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void LayeredTexture::UploadToGpu()
{
    if (m_IsUnreloadable)
        return;
    if (!ReloadFromDiskIfNeeded(false, m_IsReadable))
        UploadTexture(true);
}

bool LayeredTexture::ExtractImage(ImageReference& destination, int blitMode, bool, int) const
{
    if (m_Block.GetData() == nullptr)
        return false;
    // The block starts with level 0 of the first slice, so its start address and a tightly packed
    // row size are enough.
    const ImageReference source(m_Width, m_Height, static_cast<int>(GetRowBytesFromWidthAndFormat(m_Width, m_Format)),
                                m_Format, m_Block.GetData());
    destination.BlitImage(source, blitMode);
    return true;
}
