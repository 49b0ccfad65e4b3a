// PNG and JPEG bytes through both decoders into a buffer of the header's
// size in every target format, then loaded into a Texture2D as downloaded
// images are. Damaged files must fail the decoder or give the error image,
// never read or write outside the buffers.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstdint>
#include <vector>

namespace
{
// Headers may claim up to 16384 x 16384, which a texture accepts; pictures
// this small keep every run far below the fuzzer's allocation limit.
constexpr int64_t kMaxPixels = 1024 * 1024;

bool InitializeImageDecodeRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    static FakeThreadableDevice device;
    SetGfxDevice(&device);
    return true;
}

bool SmallEnough(const ImageDecoder& decoder)
{
    return static_cast<int64_t>(decoder.GetWidth()) * decoder.GetHeight() <= kMaxPixels;
}

// Reads the header, then decodes into a buffer exactly the picture's size.
template <class Decoder> void DecodeIntoBuffer(const uint8_t* data, size_t size, TextureFormat format, int pixelBytes)
{
    Decoder decoder;
    decoder.SetSourceMemory(data, static_cast<uint32_t>(size));
    if (decoder.IsFailed() || !SmallEnough(decoder))
        return;
    const int rowBytes = decoder.GetWidth() * pixelBytes;
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(decoder.GetHeight()));
    decoder.Decode(pixels.data(), rowBytes, (size & 1) != 0, format);
}

// The texture load allocates what the header asks for: only small ones go.
template <class Decoder> bool HeaderSmallEnough(const uint8_t* data, size_t size)
{
    Decoder decoder;
    decoder.SetSourceMemory(data, static_cast<uint32_t>(size));
    return SmallEnough(decoder);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeImageDecodeRuntime();
    (void)initialized;
    if (size == 0 || size > 0xffffffffu)
        return 0;
    struct Target
    {
        TextureFormat format;
        int pixelBytes;
    };
    static const Target targets[] = {{kTexFormatRGB24, 3},
                                     {kTexFormatBGR24, 3},
                                     {kTexFormatRGBA32, 4},
                                     {kTexFormatARGB32, 4},
                                     {kTexFormatBGRA32, 4}};
    const Target& target = targets[data[size - 1] % 5];
    bool small = true;
    if (data[0] == 0xFF)
    {
        DecodeIntoBuffer<JpegDecoder>(data, size, target.format, target.pixelBytes);
        small = HeaderSmallEnough<JpegDecoder>(data, size);
    }
    else if (data[0] == 0x89)
    {
        DecodeIntoBuffer<PngDecoder>(data, size, target.format, target.pixelBytes);
        small = HeaderSmallEnough<PngDecoder>(data, size);
    }
    if (!small)
        return 0;
    auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    LoadImageIntoTexture(*texture, data, size, false, (size & 2) != 0);
    DestroySingleObject(texture);
    return 0;
}
