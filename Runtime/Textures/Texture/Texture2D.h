#pragma once

#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <cstdint>

class SharedTextureData;
struct AsyncUploadCommand;
struct ColorRGBA;
struct ColorRGBA32;

// Creation options of Texture2D::InitTexture.
enum Texture2DOptions : int32_t
{
    kTexture2DMipMaps = 1 << 0,
    // Handed to the device as upload flag 4.
    kTexture2DDeviceFlag = 1 << 1,
    kTexture2DNoZeroFill = 1 << 2,
    kTexture2DKeepGpuTexture = 1 << 3,
    // Wraps a native GPU texture: no CPU pixel memory.
    kTexture2DNoCpuMemory = 1 << 4,
};

// A two-dimensional texture: CPU pixels in a shared block, uploaded at a GPU
// size that may be rounded to the device's blocks and power-of-two limits,
// either scaled (with an original-size copy) or padded.
class Texture2D : public Texture
{
    KAVEL_DECLARE_OBJECT_CLASS(Texture2D, Texture, 28)
    KAVEL_DECLARE_SERIALIZE(Texture2D)

public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    // A new texture for scripts: sRGB unless linear, awakened; null (the
    // half-made object destroyed) when the arguments are refused.
    static Texture2D* CreateForScript(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear,
                                      intptr_t nativeTexture);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    // With stream data: queues its asynchronous upload (the loading thread).
    void AwakeAfterLoadThreaded() override;
    AsyncUploadFence GetPendingAsyncUpload() const override { return m_AsyncUpload; }
    int64_t GetMemorySize() const override { return static_cast<int64_t>(sizeof(Texture2D)); }

    void ApplySettings() override;
    TextureID GetOriginalSizeTextureID() const override
    {
        return m_HasOriginalSizeCopy ? m_OriginalSizeTexID : m_TexID;
    }
    int32_t GetGpuWidth() const override { return m_GpuWidth; }
    int32_t GetGpuHeight() const override { return m_GpuHeight; }
    bool HasOriginalSizeCopy() const override { return m_HasOriginalSizeCopy; }
    bool CanUseNonPowerOfTwo() const override;
    int32_t GetDataWidth() const override { return m_DataWidth; }
    int32_t GetDataHeight() const override { return m_DataHeight; }
    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_TextureDimension); }
    void UnloadFromGpu(bool force) override;
    void UploadToGpu() override;
    bool ExtractImage(ImageReference& destination, int blitMode, bool matchMip, int imageIndex) const override;

    virtual void UploadTexture(bool force);
    // The format field as stored: -1 when none was set.
    virtual int32_t GetStoredFormat() const { return m_TextureFormat; }
    // (Re)creates the CPU data; false (with an error for bad sizes and
    // formats, silently for sizes that overflow) leaves the texture as it was.
    // A mip count of -1 means the full chain with kTexture2DMipMaps, else one.
    virtual bool InitTexture(int32_t width, int32_t height, TextureFormat format, int32_t options,
                             int32_t imageCount, int32_t mipCount, intptr_t nativeTexture);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // Pixel access on one mip level of one image of the CPU data. Failures
    // are logged with the instance id and leave the texture unchanged.
    // True when there is CPU data of non-zero size; else logs once why not.
    bool CheckPixelAccess() const;
    // Writes in place (after unsharing a block others still read).
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBA* colors, int level,
                   int image);
    // White when there is nothing to sample.
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int level, ColorRGBA* output, int image) const;
    bool GetPixels32(int x, int y, int blockWidth, int blockHeight, int level, ColorRGBA32* output,
                     int image) const;
    // The whole level of image 0; length is the buffer's size in pixels.
    bool GetPixels32(int level, ColorRGBA32* buffer, int length) const;
    bool SetPixels32(int level, const ColorRGBA32* buffer, int length);
    // Copies a rectangle of the active render target into level 0 of an
    // image (no upload), clipped to the texture; flips it when asked.
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipMaps);
    // Rebuilds the mips when asked (never for compressed formats) and
    // uploads; makeNoLongerReadable drops the CPU copy for good.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // One level after unsharing the CPU data; false without CPU data or for
    // compressed data.
    bool GetWritableImageReference(ImageReference& image, int imageIndex, int level);

    // The CPU data's format, else the stored one (-1 read as ARGB32).
    TextureFormat GetTextureFormat() const;
    int32_t GetCreationOptions() const { return m_CreationOptions; }
    bool IsUploaded() const { return m_Uploaded; }
    // An image written directly on the device (a glyph atlas): once the
    // device texture exists, UpdateImageData sends no CPU data over it.
    void SetIsWrittenOnDevice(bool written) { m_WrittenOnDevice = written; }
    bool IsWrittenOnDevice() const { return m_WrittenOnDevice; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    TextureID GetOriginalSizeCopyID() const { return m_OriginalSizeTexID; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }

    // The CPU block (null when there is none); readers on other threads take
    // a reference of their own.
    const SharedTextureData* GetTextureData() const { return m_TexData; }
    // A block with pixel memory: a loaded block may describe pixels it does
    // not hold (streamed or unreadable data).
    bool HasPixelData() const;
    // The block made private to this texture, for writing.
    SharedTextureData* GetWritableTextureData();
    void ReleaseTextureData();

protected:
    // Replaces a block others hold by a private copy.
    void UnshareTextureData();
    // The buffers an upload sends: the main one and the original-size one
    // (each with a reference for the caller). Both are the CPU data itself
    // when the device takes the data size as it is.
    void PrepareUploadData(SharedTextureData*& main, SharedTextureData*& second);
    void SetGpuSize(int32_t width, int32_t height);
    // The conversion plan of an asynchronous upload, as PrepareUploadData
    // would convert the data.
    virtual void FillAsyncUploadRequest(AsyncUploadCommand& command);
    // Logs and gives false for a level or image the CPU data lacks.
    bool CheckLevelAndImage(int level, int image, const char* operation) const;
    // The rectangle reads: float colours, or Color32 when asColor32.
    bool ReadPixelBlock(int x, int y, int blockWidth, int blockHeight, int level, int image, void* output,
                        bool asColor32) const;
    template <class TransferFunction> void TransferImageData(TransferFunction& transfer);
    // Takes the sizes of the CPU data a file describes, without pixel memory
    // yet, or logs why not and keeps none.
    bool AcceptStoredImage(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize,
                           int32_t imageCount, int32_t byteCount);
    // Zero-filled pixel memory for the accepted data; false (refused) when
    // it cannot be had.
    bool AllocateStoredImage();
    // Logs why the stored image is not taken and keeps no CPU data.
    void RefuseStoredImage(const char* problem);

    int32_t m_TextureDimension = 0;
    int32_t m_DataWidth = 0;
    int32_t m_DataHeight = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_GpuWidth = 0;
    int32_t m_GpuHeight = 0;
    int32_t m_CreationOptions = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_HasOriginalSizeCopy = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
    bool m_WrittenOnDevice = false;
    TextureID m_OriginalSizeTexID = 0;
    SharedTextureData* m_TexData = nullptr;
    StreamingInfo m_StreamData;
    AsyncUploadFence m_AsyncUpload;
};
