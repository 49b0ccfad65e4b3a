#pragma once

#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstddef>
#include <cstdint>

class Texture2D;

// One decode of a PNG or JPEG file: the header gives the size, then Decode
// writes the pixels. Every failure sets the failed state (size 0), after
// which nothing more happens; codec errors never escape.
class ImageDecoder
{
public:
    // Delivers up to count bytes into destination; returns how many came.
    typedef size_t (*ReadFunction)(void* userData, void* destination, size_t count);

    virtual ~ImageDecoder() = default;
    // Stores the source, then reads the header.
    virtual void Init(ReadFunction read, void* userData);
    virtual void ReadHeader() = 0;
    // Writes height rows of width pixels; with flip the picture's top row
    // goes last in memory (row 0 is the bottom).
    virtual void Decode(void* destination, int rowBytes, bool flip, TextureFormat format) = 0;

    // Reads from memory; null data fails with a 0x0 size.
    void SetSourceMemory(const void* data, uint32_t size);

    // Reads through the given decoder's source: a read function for
    // codecs that call back with a single pointer.
    static size_t ReadFrom(void* decoder, void* destination, size_t count);

    bool IsFailed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

protected:
    size_t Read(void* destination, size_t count) { return m_Read(m_UserData, destination, count); }
    void SetFailed();
    // Where row i of the decoded picture (top first) goes.
    uint8_t* RowDestination(void* destination, int rowBytes, bool flip, int row) const;

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;

private:
    static size_t ReadMemory(void* userData, void* destination, size_t count);

    ReadFunction m_Read = nullptr;
    void* m_UserData = nullptr;
    const uint8_t* m_Memory = nullptr;
    uint32_t m_MemoryRemaining = 0;
};

class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    // ARGB32, RGBA32 or BGRA32; any other format fails.
    void Decode(void* destination, int rowBytes, bool flip, TextureFormat format) override;

    // Strict decoding refuses chunks with bad checksums; by default a bad
    // checksum is ignored, as most files with one still decode fine.
    void SetStrict(bool strict) { m_Strict = strict; }

private:
    void Destroy();

    void* m_Png = nullptr;
    void* m_Info = nullptr;
    bool m_Strict = false;
};

struct JpegDecoderState;

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    // RGB24, BGR24, RGBA32, ARGB32 or BGRA32; any other format fails.
    void Decode(void* destination, int rowBytes, bool flip, TextureFormat format) override;

private:
    void Destroy();

    JpegDecoderState* m_State = nullptr;
};

// Decodes PNG (first byte 0x89) or JPEG (0xFF) bytes into the texture's CPU
// pixels, as ARGB32 or RGB24; anything else gives the 8x8 error image. With
// compress (and S3TC support) the texture becomes DXT5, which no compressor
// here fills, so the result is false. markNonReadable makes the texture
// unreadable and unreloadable.
bool LoadMemoryImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress,
                                bool markNonReadable);
// LoadMemoryImageIntoTexture, then the upload.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// Any thread: decodes into a new Texture2D that has no instance id yet and
// queues its completion on the main thread (instance id, upload, awake).
// result is the texture, or null when the decode failed.
void CreateTextureFromImageData(const uint8_t* data, size_t size, bool markNonReadable, Texture2D*& result);
