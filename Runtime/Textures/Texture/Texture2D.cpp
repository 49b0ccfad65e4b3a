#include "Runtime/Textures/Texture/Texture2D.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr int32_t kMaxTextureSide = 16384;
// A 2D texture stores one image, a cube six.
constexpr int32_t kMaxStoredImageCount = 6;
constexpr int32_t kAwakeSkipUpload = 0x20;
constexpr int32_t kAwakeFromCode = 4;
// Fields the inspector shows but does not let users edit.
constexpr uint32_t kMetaNotEditable = 16;

int32_t FullMipChain(int32_t width, int32_t height)
{
    return CalculateMipMapCount3D(width, height, 1);
}

// Level sizes in 64 bits: an uncompressed 16384 x 16384 float image alone
// does not fit the 32-bit size arithmetic.
uint64_t LevelSize64(int32_t width, int32_t height, TextureFormat format)
{
    if (IsCompressedTextureFormat(format))
        return CalculateImageSize(width, height, format);
    return static_cast<uint64_t>(GetRowBytesFromWidthAndFormat(width, format)) * static_cast<uint64_t>(height);
}

uint64_t ChainSize64(int32_t width, int32_t height, TextureFormat format, int32_t levels)
{
    uint64_t total = 0;
    for (int32_t i = 0; i < levels; ++i)
        total += LevelSize64(std::max(width >> i, 1), std::max(height >> i, 1), format);
    return total;
}

// The bytes a streamed resource holds for its data: the stored size, cut to
// what the file holds past the offset (none for a file not there).
uint64_t StreamedResourceBytes(const StreamingInfo& stream)
{
    FileSystem* files = GetFileSystem();
    const std::string path = files != nullptr ? files->ToAbsolute(stream.path.c_str()) : stream.path;
    const uint64_t length = GetFileLength(path.c_str());
    return length > stream.offset ? std::min<uint64_t>(stream.size, length - stream.offset) : 0;
}

int32_t ActiveColorSpaceOf(int32_t stored)
{
    return GetActiveColorSpace() == 1 ? stored : 0;
}

bool IsGpuSizeNpot(int32_t width, int32_t height)
{
    return !(IsPowerOfTwo(width) && IsPowerOfTwo(height));
}

// A zero-filled block at the device's size for the texture's data; with
// mips it holds the full chain of that size.
SharedTextureData* MakeDeviceSizedBlock(MemLabelId label, const SharedTextureData& source, TextureFormat format,
                                        bool mipmapped)
{
    const int32_t width = GetTextureSizeForDevice(source.GetWidth(), mipmapped, source.GetFormat());
    const int32_t height = GetTextureSizeForDevice(source.GetHeight(), mipmapped, source.GetFormat());
    const int32_t mips = mipmapped ? FullMipChain(width, height) : 1;
    const uint32_t size = mipmapped ? CalculateImageSizeWithMips(width, height, format)
                                    : CalculateImageSize(width, height, format);
    return SharedTextureData::Create(label, width, height, format, static_cast<int32_t>(size),
                                     source.GetImageCount(), mips,
                                     kSharedTextureDataAllocate | kSharedTextureDataZeroFill);
}

int32_t BlocksAcross(int32_t size, int32_t block)
{
    return (size + block - 1) / block;
}

void CopyMipLevel(const SharedTextureData& source, SharedTextureData& destination, int32_t image, int32_t level,
                  bool blockCopy, bool scale)
{
    if (source.GetWidth() == 0 || source.GetHeight() == 0 || level >= destination.GetMipCount())
        return;
    const int32_t dstWidth = std::max(destination.GetWidth() >> level, 1);
    const int32_t dstHeight = std::max(destination.GetHeight() >> level, 1);
    const TextureFormat format = destination.GetFormat();
    if (blockCopy && IsCompressedTextureFormat(format))
    {
        // The nearest level may still be larger than the destination level
        // for sizes between powers of two; take the first one whose blocks fit.
        const int32_t block = GetTextureFormatBlockSize(format);
        const int32_t last = source.GetStoredMipCount() - 1;
        int32_t srcLevel = std::min(CalculateMipLevelForSize(source.GetWidth(), source.GetHeight(), dstWidth,
                                                             dstHeight),
                                    last);
        srcLevel = std::max(srcLevel, 0);
        auto fits = [&](int32_t l) {
            return BlocksAcross(std::max(source.GetWidth() >> l, 1), block) <= BlocksAcross(dstWidth, block) &&
                   BlocksAcross(std::max(source.GetHeight() >> l, 1), block) <= BlocksAcross(dstHeight, block);
        };
        while (srcLevel < last && !fits(srcLevel))
            ++srcLevel;
        const size_t srcOffset = static_cast<size_t>(image) * source.GetImageSize() +
                                 CalculateImageMipMapSize(source.GetWidth(), source.GetHeight(), format, srcLevel);
        const size_t dstOffset = static_cast<size_t>(image) * destination.GetImageSize() +
                                 CalculateImageMipMapSize(destination.GetWidth(), destination.GetHeight(), format,
                                                          level);
        const int32_t srcWidth = std::max(source.GetWidth() >> srcLevel, 1);
        const int32_t srcHeight = std::max(source.GetHeight() >> srcLevel, 1);
        // A format not storing its levels as block grids (PVRTC, which holds
        // at least 8 pixels a side even for one pixel) cannot be regridded:
        // only a level of the same sides is copied, whole; others stay zero.
        const auto storedAsGrid = [format](int32_t width, int32_t height)
        {
            const auto same = [format](int32_t w, int32_t h)
            { return CompressedImageBlocksSize(format, w, h) == CalculateImageSize(w, h, format); };
            return same(1, 1) && same(width, height);
        };
        if (storedAsGrid(srcWidth, srcHeight) && storedAsGrid(dstWidth, dstHeight))
            CopyCompressedImageBlocks(format, source.GetData() + srcOffset, srcWidth, srcHeight,
                                      destination.GetData() + dstOffset, dstWidth, dstHeight, true);
        else if (srcWidth == dstWidth && srcHeight == dstHeight)
            std::memcpy(destination.GetData() + dstOffset, source.GetData() + srcOffset,
                        CalculateImageSize(dstWidth, dstHeight, format));
        return;
    }
    ImageReference target;
    if (!destination.GetImageReference(target, image, level))
        return;
    source.ExtractImage(target, scale ? kImageBlitBilinear : kImageBlitCopy, true, image);
}
} // namespace

KAVEL_IMPLEMENT_CLASS(Texture2D)

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    UnshareTextureData();
    TransferImageData(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(Texture2D)
// Cubemap transfers its Texture2D part through it.
KAVEL_INSTANTIATE_TRANSFER(Texture2D)

template <class TransferFunction> void Texture2D::TransferImageData(TransferFunction& transfer)
{
    const bool hasData = m_TexData != nullptr;
    int32_t width = hasData ? m_TexData->GetWidth() : 0;
    int32_t height = hasData ? m_TexData->GetHeight() : 0;
    int32_t imageSize = hasData ? m_TexData->GetImageSize() : 0;
    int32_t format = hasData ? static_cast<int32_t>(m_TexData->GetFormat()) : 0;
    int32_t mipCount = hasData ? m_TexData->GetMipCount() : 1;
    int32_t imageCount = hasData ? m_TexData->GetImageCount() : 1;
    if constexpr (TransferFunction::IsReading())
    {
        width = height = imageSize = format = 0;
        mipCount = 1;
    }

    transfer.Transfer(width, "m_Width", kMetaNotEditable);
    transfer.Transfer(height, "m_Height", kMetaNotEditable);
    transfer.Transfer(imageSize, "m_CompleteImageSize", kMetaNotEditable);
    transfer.Transfer(format, "m_TextureFormat", kMetaHideInEditor);
    bool storedMipMap = false;
    if constexpr (TransferFunction::IsConverting())
    {
        if (transfer.IsStoredVersion(1))
            storedMipMap = true;
    }
    if (storedMipMap)
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap", kMetaNotEditable);
        const TextureFormat f = static_cast<TextureFormat>(format);
        mipCount = mipMap ? FullMipChain(GetTextureSizeForDevice(width, true, f),
                                         GetTextureSizeForDevice(height, true, f))
                          : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kMetaNotEditable);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kMetaNotEditable);
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kMetaNotEditable);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaHideInEditor);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    // A block without pixel memory stores none, as streamed data does.
    int32_t byteCount = HasPixelData() ? static_cast<int32_t>(m_TexData->GetImagesByteSize()) : 0;
    transfer.TransferTypeless(&byteCount, "image data", kMetaHideInEditor);
    if constexpr (TransferFunction::IsReading())
    {
        const bool keepMemory = (transfer.GetFlags() & kTransferBuiltinResourceFile) != 0;
        const bool accepted = AcceptStoredImage(width, height, format, mipCount, imageSize, imageCount, byteCount);
        // The readers have checked the count against the bytes left in the
        // file, so inline data backs its block.
        if (accepted && byteCount != 0 && AllocateStoredImage())
        {
            transfer.TransferTypelessData(byteCount, m_TexData->GetData());
            if (transfer.ConvertEndianess())
                SwapTextureFormatBytes(m_TexData->GetFormat(), m_TexData->GetData(), static_cast<size_t>(byteCount));
        }
        else
            transfer.TransferTypelessData(byteCount, nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
        // Without bytes a readable texture keeps a zero-filled block, which
        // the streamed data or the device's largest texture must bound.
        if (accepted && byteCount == 0 && (m_IsReadable || keepMemory) && m_TexData != nullptr)
        {
            const bool streamed = !m_StreamData.path.empty();
            if (streamed && m_TexData->GetImagesByteSize() > StreamedResourceBytes(m_StreamData))
                RefuseStoredImage("image size larger than its streamed data");
            else if (!streamed && std::max(m_DataWidth, m_DataHeight) > GetGraphicsCaps().maxTextureSize)
                RefuseStoredImage("stored without pixels and larger than the largest texture");
            else
                AllocateStoredImage();
        }
    }
    else
    {
        transfer.TransferTypelessData(byteCount, byteCount != 0 ? m_TexData->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
    }
}

void Texture2D::RefuseStoredImage(const char* problem)
{
    LogMessage(FormatString("%s '%s' has invalid image data (%s); it is loaded without pixels.",
                            Object::ClassIDToString(GetClassID()), GetName(), problem)
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    ReleaseTextureData();
    m_DataWidth = m_DataHeight = m_GpuWidth = m_GpuHeight = 0;
}

bool Texture2D::AllocateStoredImage()
{
    if (m_TexData->AllocatePixels())
        return true;
    RefuseStoredImage("its pixel memory could not be allocated");
    return false;
}

bool Texture2D::AcceptStoredImage(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize,
                                  int32_t imageCount, int32_t byteCount)
{
    ReleaseTextureData();
    UnloadFromGpu(true);
    const TextureFormat f = static_cast<TextureFormat>(format);
    const bool empty = width == 0 && height == 0 && byteCount == 0;
    const uint64_t total =
        static_cast<uint64_t>(std::max(imageSize, 0)) * static_cast<uint64_t>(std::max(imageCount, 0));
    // Sizes and counts come from the file: the block must hold what the
    // uploads and pixel reads will address, and no more than a texture can.
    const char* problem = nullptr;
    if (imageSize < 0 || imageCount < 1 || imageCount > kMaxStoredImageCount)
        problem = "invalid image size or count";
    else if (total + GetTextureFormatSlackBytes(f) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        problem = "image data too large";
    // Nothing to hold: no block beyond the slack.
    else if (empty && imageSize != 0)
        problem = "image size without width / height";
    else if (!empty)
    {
        if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
            problem = "out of range width / height";
        else if (!IsValidTextureFormat(f))
            problem = "invalid format";
        else
        {
            const int32_t dataChain = FullMipChain(width, height);
            const int32_t gpuChain = FullMipChain(GetTextureSizeForDevice(width, mipCount > 1, f),
                                                  GetTextureSizeForDevice(height, mipCount > 1, f));
            if (mipCount < 1 || mipCount > std::max(dataChain, gpuChain))
                problem = "invalid mip count";
            else if (static_cast<uint64_t>(imageSize) < ChainSize64(width, height, f, std::min(mipCount, dataChain)))
                problem = "image size too small for its mip chain";
            // Nor larger than any chain of these sizes: the reader allocates it.
            else if (static_cast<uint64_t>(imageSize) >
                     ChainSize64(std::max(width, GetTextureSizeForDevice(width, true, f)),
                                 std::max(height, GetTextureSizeForDevice(height, true, f)), f,
                                 std::max(dataChain, gpuChain)))
                problem = "image size larger than its mip chain";
            else if (byteCount != 0 && static_cast<uint64_t>(byteCount) != total)
                problem = "image data size does not match";
        }
    }
    if (problem != nullptr)
    {
        RefuseStoredImage(problem);
        return false;
    }

    if (empty)
        mipCount = 1;
    m_DataWidth = width;
    m_DataHeight = height;
    m_TextureFormat = format;
    m_GpuWidth = GetTextureSizeForDevice(width, mipCount > 1, f);
    m_GpuHeight = GetTextureSizeForDevice(height, mipCount > 1, f);
    SetMipCount(mipCount);
    // The pixel memory comes once the reader knows what backs it.
    const MemLabelId label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    m_TexData = SharedTextureData::Create(label, width, height, f, imageSize, imageCount, mipCount,
                                          kSharedTextureDataNoMemory);
    if (m_GpuWidth > 0 && m_GpuHeight > 0)
        SetTexelSize(1.0f / static_cast<float>(m_GpuWidth), 1.0f / static_cast<float>(m_GpuHeight));
    m_PowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    return true;
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    m_OriginalSizeTexID = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
}

Texture2D* Texture2D::CreateForScript(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear,
                                      intptr_t nativeTexture)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kClassID, 0, kMemBaseObject));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    if (!texture->InitTexture(width, height, format, mipmap ? kTexture2DMipMaps : 0, 1, -1, nativeTexture))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    if (!linear)
        texture->SetStoredColorSpaceNoDirty(1);
    texture->AwakeAfterLoad(kAwakeFromCode);
    return texture;
}

Texture2D::~Texture2D()
{
    ReleaseTextureData();
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        if (m_Uploaded && m_TexID != 0)
            device->DeleteTexture(m_TexID);
        if (m_HasOriginalSizeCopy && m_OriginalSizeTexID != 0)
            device->DeleteTexture(m_OriginalSizeTexID);
    }
}

void Texture2D::CleanupBeforeDestroy()
{
    UnloadFromGpu(true);
    UnregisterTextureID(m_OriginalSizeTexID);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->FreeTextureID(m_OriginalSizeTexID);
    m_OriginalSizeTexID = 0;
    Super::CleanupBeforeDestroy();
}

void Texture2D::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if ((awakeMode & kAwakeSkipUpload) != 0)
        return;
    if (!m_StreamData.path.empty())
    {
        // The data comes from the stream: wait for the upload queued at load.
        RegisterTextureID(m_TexID, this);
        if (m_TexData != nullptr && m_UsageMode != kTexUsagePadded &&
            (m_TexData->GetWidth() != m_GpuWidth || m_TexData->GetHeight() != m_GpuHeight))
            RegisterTextureID(m_OriginalSizeTexID, this);
        if (GfxDevice* device = GetGfxDevice())
        {
            const QualitySettings* quality = GetQualitySettingsIfLoaded();
            const int32_t bufferSize =
                quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : QualitySetting().asyncUploadBufferSize;
            device->SyncAsyncResourceUpload(0, m_AsyncUpload, bufferSize);
        }
        ReleaseTextureData();
        return;
    }
    if (HasPixelData())
        UploadTexture(false);
}

void Texture2D::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (m_StreamData.path.empty() || manager == nullptr || m_TexData == nullptr)
        return;
    AsyncUploadCommand& command = *manager->AllocateCommand();
    AsyncUploadCommand::Target& t = command.target;
    t.uploadFlags = m_Uploaded ? 1u : 3u;
    if ((m_CreationOptions & kTexture2DDeviceFlag) != 0 && GetClassID() == Texture2D::kClassID)
        t.uploadFlags |= 4u;
    t.format = m_TexData->GetFormat();
    FileSystem* files = GetFileSystem();
    command.filePath = files != nullptr ? files->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    command.sourcePath = GetName();
    command.fileOffset = m_StreamData.offset;
    command.imageDataSize = m_StreamData.size;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    const GLTextureSettings& settings = m_TextureSettings;
    t.descriptor = uint32_t(m_TexData->GetMipCount() & 0xFF) | uint32_t(m_UsageMode & 0xF) << 18 |
                   uint32_t(ActiveColorSpaceOf(m_ColorSpace) & 0x3) << 27 | uint32_t(m_TextureDimension & 0xF) << 14 |
                   (HasMipMap() ? 1u << 31 : 0u) | uint32_t(settings.m_FilterMode & 0x7) << 22 |
                   uint32_t(settings.m_Aniso & 0x3F) << 8;
    t.mipBias = settings.m_MipBias;
    t.texture = m_TexID;
    FillAsyncUploadRequest(command);
    m_Uploaded = true;
    m_AsyncUpload = manager->QueueCommand(&command);
}

void Texture2D::FillAsyncUploadRequest(AsyncUploadCommand& command)
{
    AsyncUploadCommand::Target& t = command.target;
    const SharedTextureData& data = *m_TexData;
    const TextureFormat format = data.GetFormat();
    t.bytesPerFace = uint32_t(data.GetImageSize());
    t.faceCount = std::max(data.GetImageCount(), 1);
    t.width = m_DataWidth;
    t.height = m_DataHeight;
    t.descriptor = (t.descriptor & ~(3u << 25)) | uint32_t(m_TextureSettings.m_WrapMode & 0x3) << 25;

    const int32_t block = GetTextureFormatBlockSize(format);
    const bool mipmapped = HasMipMap();
    const bool padded = m_UsageMode == kTexUsagePadded;
    if (m_DataWidth % block == 0 && m_DataHeight % block == 0 && (m_PowerOfTwo || CanUseNonPowerOfTwo()))
        SetTexelSize(1.0f / static_cast<float>(m_DataWidth), 1.0f / static_cast<float>(m_DataHeight));
    else
    {
        t.descriptor |= kAsyncUploadNeedsProcessing;
        const int32_t width = GetTextureSizeForDevice(m_DataWidth, mipmapped, format);
        const int32_t height = GetTextureSizeForDevice(m_DataHeight, mipmapped, format);
        const auto size = [&](TextureFormat f)
        { return mipmapped ? CalculateImageSizeWithMips(width, height, f) : CalculateImageSize(width, height, f); };
        const TextureFormat scaled = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        command.mainImage = {nullptr, size(scaled), width, height, scaled};
        command.alternateImage = {nullptr, size(format), width, height, format};
        if (padded)
            SetGpuSize(width, height);
    }
    const int32_t mipCount = mipmapped ? FullMipChain(m_GpuWidth, m_GpuHeight) : 1;
    t.descriptor = (t.descriptor & ~0xFFu) | uint32_t(mipCount & 0xFF);
    if (!padded && (m_DataWidth != m_GpuWidth || m_DataHeight != m_GpuHeight))
    {
        t.descriptor |= 1u << 30;
        m_HasOriginalSizeCopy = true;
        t.secondTexture = m_OriginalSizeTexID;
        SetGpuSize(m_GpuWidth, m_GpuHeight);
    }
}

bool Texture2D::HasPixelData() const
{
    return m_TexData != nullptr && m_TexData->HasPixels();
}

TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_TextureFormat == -1 ? kTexFormatARGB32 : static_cast<TextureFormat>(m_TextureFormat);
}

SharedTextureData* Texture2D::GetWritableTextureData()
{
    UnshareTextureData();
    return m_TexData;
}

void Texture2D::ReleaseTextureData()
{
    SharedTextureData::Release(m_TexData);
    m_TexData = nullptr;
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = KavelNew<SharedTextureData>(kMemTexture, *m_TexData);
    SharedTextureData::Release(m_TexData);
    m_TexData = copy;
}

void Texture2D::SetGpuSize(int32_t width, int32_t height)
{
    m_GpuWidth = width;
    m_GpuHeight = height;
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
}

bool Texture2D::InitTexture(int32_t width, int32_t height, TextureFormat format, int32_t options, int32_t imageCount,
                            int32_t mipCount, intptr_t nativeTexture)
{
    if (static_cast<uint32_t>(width) > kMaxTextureSide || static_cast<uint32_t>(height) > kMaxTextureSide)
    {
        LogMessage("Texture has out of range width / height", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogMessage("TextureFormat is invalid!", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    const bool mipmapped = (options & kTexture2DMipMaps) != 0;
    if (mipCount == -1)
        mipCount = mipmapped ? FullMipChain(GetTextureSizeForDevice(width, true, format),
                                            GetTextureSizeForDevice(height, true, format))
                             : 1;
    const uint64_t size = mipmapped ? ChainSize64(width, height, format, FullMipChain(width, height))
                                    : LevelSize64(width, height, format);
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (imageCount < 1 || size * static_cast<uint64_t>(imageCount) + GetTextureFormatSlackBytes(format) > limit ||
        size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;

    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        options |= kTexture2DNoCpuMemory;
    }

    ReleaseTextureData();
    if ((options & kTexture2DKeepGpuTexture) == 0)
        UnloadFromGpu(true);
    m_CreationOptions = options;
    m_TextureDimension = kTexDim2D;
    m_DataWidth = width;
    m_DataHeight = height;
    m_TextureFormat = format;
    m_GpuWidth = GetTextureSizeForDevice(width, mipmapped, format);
    m_GpuHeight = GetTextureSizeForDevice(height, mipmapped, format);
    const int32_t gpuChain = FullMipChain(m_GpuWidth, m_GpuHeight);
    SetMipCount(mipCount > 0 && mipCount <= gpuChain ? mipCount : 1);
    if ((options & kTexture2DNoCpuMemory) == 0)
    {
        const MemLabelId label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
        const uint32_t allocation = (options & kTexture2DNoZeroFill) != 0
                                        ? kSharedTextureDataAllocate
                                        : kSharedTextureDataAllocate | kSharedTextureDataZeroFill;
        m_TexData = SharedTextureData::Create(label, width, height, format, static_cast<int32_t>(size), imageCount,
                                              GetMipmapCount(), allocation);
    }
    SetTexelSize(1.0f / static_cast<float>(m_GpuWidth), 1.0f / static_cast<float>(m_GpuHeight));
    m_PowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    return true;
}

bool Texture2D::CanUseNonPowerOfTwo() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotLevel == 0)
        return false;
    if (caps.npotLevel == 1 && caps.compressedNeedsPowerOfTwo && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return HasMipMap() ? caps.npotLevel == 2 : caps.npotLevel >= 1;
}

void Texture2D::ApplySettings()
{
    m_TextureSettings.LimitFilterForTextureFormat(GetTextureFormat());
    const int32_t colorSpace = ActiveColorSpaceOf(m_ColorSpace);
    const TextureDimension dimension = GetDimension();
    m_TextureSettings.ApplyTextureSettings(m_TexID, dimension, HasMipMap(), colorSpace, GetShadowSamplingMode(),
                                           !m_PowerOfTwo);
    if (m_HasOriginalSizeCopy)
        m_TextureSettings.ApplyTextureSettings(m_OriginalSizeTexID, dimension, HasMipMap(), colorSpace,
                                               GetShadowSamplingMode(), !m_PowerOfTwo);
}

void Texture2D::PrepareUploadData(SharedTextureData*& main, SharedTextureData*& second)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    SharedTextureData& data = *m_TexData;
    const TextureFormat format = data.GetFormat();
    const int32_t block = GetTextureFormatBlockSize(format);
    if (m_DataWidth % block == 0 && m_DataHeight % block == 0 && (m_PowerOfTwo || CanUseNonPowerOfTwo()))
    {
        data.AddRef();
        data.AddRef();
        main = second = &data;
        SetTexelSize(1.0f / static_cast<float>(m_DataWidth), 1.0f / static_cast<float>(m_DataHeight));
        return;
    }

    const bool padded = m_UsageMode == kTexUsagePadded;
    const bool mipmapped = HasMipMap();
    const MemLabelId label = kMemTexture;
    main = nullptr;
    if (!padded)
        main = MakeDeviceSizedBlock(label, data, IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format,
                                    mipmapped);
    second = MakeDeviceSizedBlock(label, data, format, mipmapped);
    for (int32_t image = 0; image < data.GetImageCount(); ++image)
    {
        for (int32_t level = 0; level < data.GetMipCount(); ++level)
        {
            if (!padded)
                CopyMipLevel(data, *main, image, level, false, true);
            CopyMipLevel(data, *second, image, level, true, false);
        }
    }
    if (padded)
    {
        main = second;
        data.AddRef();
        second = &data;
    }
}

void Texture2D::UploadTexture(bool force)
{
    if (!HasPixelData())
    {
        LogMessage("No texture data available to upload", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    if (m_DataWidth == 0 || m_DataHeight == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;

    SharedTextureData* main = nullptr;
    SharedTextureData* second = nullptr;
    PrepareUploadData(main, second);
    if (m_UsageMode == kTexUsagePadded)
        SetGpuSize(main->GetWidth(), main->GetHeight());

    const int32_t mipCount = HasMipMap() ? FullMipChain(m_GpuWidth, m_GpuHeight) : 1;
    uint32_t flags = (force || !m_Uploaded) ? 3u : 1u;
    if ((m_CreationOptions & kTexture2DDeviceFlag) != 0)
        flags |= 4u;
    const uint32_t copyFlags = flags & 7u;
    if (m_IsReadable)
        flags |= 16u;
    const int32_t colorSpace = ActiveColorSpaceOf(m_ColorSpace);
    const int32_t masterLimit = GetMasterTextureLimit();

    UploadTexture2DData(m_TexID, main->GetData(), main->GetImagesByteSize(), main->GetWidth(), main->GetHeight(),
                        mipCount, main->GetFormat(), flags, m_UsageMode, colorSpace, masterLimit, *device);
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.Apply(*device, m_TexID, GetDimension(), main->GetMipCount() > 1, colorSpace,
                            GetShadowSamplingMode(), IsGpuSizeNpot(main->GetWidth(), main->GetHeight()));
    m_Uploaded = true;
    device->ReleaseSharedTextureData(main);

    if (m_UsageMode == kTexUsagePadded || (m_DataWidth == m_GpuWidth && m_DataHeight == m_GpuHeight))
        device->ReleaseSharedTextureData(second);
    else
    {
        uint32_t secondFlags = (force || !m_HasOriginalSizeCopy) ? 3u : 1u;
        secondFlags |= copyFlags & 4u;
        m_HasOriginalSizeCopy = true;
        UploadTexture2DData(m_OriginalSizeTexID, second->GetData(), second->GetImagesByteSize(), second->GetWidth(),
                            second->GetHeight(), mipCount, second->GetFormat(), secondFlags, m_UsageMode, colorSpace,
                            masterLimit, *device);
        RegisterTextureID(m_OriginalSizeTexID, this);
        m_TextureSettings.Apply(*device, m_OriginalSizeTexID, GetDimension(), second->GetMipCount() > 1, colorSpace,
                                GetShadowSamplingMode(), IsGpuSizeNpot(second->GetWidth(), second->GetHeight()));
        device->ReleaseSharedTextureData(second);
    }
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::UnloadFromGpu(bool force)
{
    if (m_IsUnreloadable && !force)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_Uploaded)
    {
        if (device != nullptr)
            device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_HasOriginalSizeCopy)
    {
        if (device != nullptr)
            device->DeleteTexture(m_OriginalSizeTexID);
        m_HasOriginalSizeCopy = false;
    }
}

void Texture2D::UploadToGpu()
{
    if (m_IsUnreloadable)
        return;
    if (!ReloadFromDiskIfNeeded(m_TexData != nullptr, m_IsReadable))
        UploadTexture(true);
}

bool Texture2D::ExtractImage(ImageReference& destination, int blitMode, bool matchMip, int imageIndex) const
{
    if (!HasPixelData())
    {
        LogMessage("Texture is not accessible.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    return m_TexData->ExtractImage(destination, blitMode, matchMip, imageIndex);
}

void Texture2D::UpdateImageData()
{
    if (m_WrittenOnDevice && m_Uploaded)
        return;
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    if (m_WrittenOnDevice && m_Uploaded)
        return;
    UploadTexture(false);
}

void Texture2D::RebuildMipMap()
{
    if (!HasPixelData())
        return;
    if ((m_CreationOptions & kTexture2DMipMaps) == 0 && !HasMipMap())
        return;
    if (IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        LogMessage("Rebuilding mipmaps of compressed textures is not supported", 0, __FILE__, __LINE__,
                   kLogModeError, GetInstanceID());
        return;
    }
    // The chain is rebuilt in full; a block too small for it is left alone.
    if (static_cast<uint64_t>(m_TexData->GetImageSize()) <
        ChainSize64(m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                    FullMipChain(m_TexData->GetWidth(), m_TexData->GetHeight())))
        return;
    // An upload queued for the render thread may still be reading the block.
    UnshareTextureData();
    for (int32_t image = 0; image < m_TexData->GetImageCount(); ++image)
        CreateMipMapChain(m_TexData->GetImagePointer(image), m_TexData->GetWidth(), m_TexData->GetHeight(), 1,
                          m_TexData->GetFormat());
}
