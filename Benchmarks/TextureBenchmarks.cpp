// Texture loading and uploading beside plain references in the same run: a
// 1024 x 1024 PNG and JPEG loaded into a Texture2D beside raw libpng and
// libjpeg decoding the same bytes into a buffer, and a 2048 x 2048 RGBA32
// texture with its mip chain uploaded through a device that keeps nothing
// beside a memcpy of its bytes.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/JpegFileWriter.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>
// After cstdio: the header needs FILE.
#include <jpeglib.h>

namespace
{
typedef std::vector<uint8_t> Bytes;

constexpr int kImageSize = 1024;
constexpr int kUploadSize = 2048;

// Gradients with some noise, so that both codecs have work.
Bytes BenchmarkPixels(int channels)
{
    Bytes pixels(static_cast<size_t>(kImageSize) * kImageSize * channels);
    uint32_t seed = 52;
    uint8_t* out = pixels.data();
    for (int y = 0; y < kImageSize; ++y)
    {
        for (int x = 0; x < kImageSize; ++x, out += channels)
        {
            seed = seed * 1664525u + 1013904223u;
            out[0] = static_cast<uint8_t>(x);
            out[1] = static_cast<uint8_t>(y);
            out[2] = static_cast<uint8_t>((x + y) / 2 + ((seed >> 28) & 3));
            if (channels == 4)
                out[3] = static_cast<uint8_t>(255 - ((seed >> 24) & 7));
        }
    }
    return pixels;
}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    Bytes& out = *static_cast<Bytes*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

Bytes EncodePng()
{
    const Bytes pixels = BenchmarkPixels(4);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
    png_set_IHDR(png, info, kImageSize, kImageSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kImageSize; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * kImageSize * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodeJpeg()
{
    const Bytes pixels = BenchmarkPixels(3);
    return WriteJpegFile(pixels.data(), static_cast<size_t>(kImageSize) * 3, kImageSize, kImageSize, 3, 90, false);
}

// A device that takes every upload and keeps nothing.
class NullUploadDevice : public FakeThreadableDevice
{
public:
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t, int32_t) override
    {
    }
};

struct TextureBenchWorld
{
    struct ObjectModel
    {
        ObjectModel()
        {
            StartObjectModel(
                {{Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr}});
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    ObjectModel objectModel;
    NullUploadDevice device;
    Bytes png = EncodePng();
    Bytes jpeg = EncodeJpeg();

    TextureBenchWorld()
    {
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    ~TextureBenchWorld() { SetGfxDevice(nullptr); }
};
LazyFixture<TextureBenchWorld> g_World;

void LoadIntoTexture(benchmark::State& state, const Bytes& bytes)
{
    Texture2D* texture = Texture2D::CreateForScript(2, 2, kTexFormatARGB32, false, false, 0);
    for (auto _ : state)
    {
        if (!LoadMemoryImageIntoTexture(*texture, bytes.data(), bytes.size(), false, false) ||
            texture->GetDataWidth() != kImageSize)
        {
            state.SkipWithError("the image did not load");
            break;
        }
        benchmark::DoNotOptimize(texture->GetTextureData()->GetData());
    }
    DestroySingleObject(texture);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize * kImageSize * 4);
}

void BM_LoadPngIntoTexture(benchmark::State& state)
{
    LoadIntoTexture(state, g_World.Get().png);
}

void BM_LoadJpegIntoTexture(benchmark::State& state)
{
    LoadIntoTexture(state, g_World.Get().jpeg);
}

struct PngSource
{
    const Bytes* bytes;
    size_t offset;
};

void ReadPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    PngSource& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    if (source.offset + length > source.bytes->size())
        png_error(png, "truncated");
    std::memcpy(data, source.bytes->data() + source.offset, length);
    source.offset += length;
}

// The same decode as the engine's (ARGB, bottom row first), row by row.
void BM_LibpngReadRows(benchmark::State& state)
{
    const Bytes& bytes = g_World.Get().png;
    Bytes pixels(static_cast<size_t>(kImageSize) * kImageSize * 4);
    for (auto _ : state)
    {
        PngSource source{&bytes, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)) != 0)
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &source, &ReadPngBytes);
        png_read_info(png, info);
        png_set_swap_alpha(png);
        png_read_update_info(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        for (png_uint_32 y = 0; y < height; ++y)
        {
            png_bytep row = pixels.data() + static_cast<size_t>(height - 1 - y) * kImageSize * 4;
            png_read_rows(png, &row, nullptr, 1);
        }
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize * kImageSize * 4);
}

void BM_LibjpegReadScanlines(benchmark::State& state)
{
    const Bytes& bytes = g_World.Get().jpeg;
    Bytes pixels(static_cast<size_t>(kImageSize) * kImageSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row =
                pixels.data() + static_cast<size_t>(info.output_height - 1 - info.output_scanline) * kImageSize * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize * kImageSize * 4);
}

// The whole chain, forced so that every iteration uploads as the first did.
void BM_UploadTextureWithMips(benchmark::State& state)
{
    g_World.Get();
    Texture2D* texture = Texture2D::CreateForScript(kUploadSize, kUploadSize, kTexFormatRGBA32, true, false, 0);
    for (auto _ : state)
        texture->UploadTexture(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(texture->GetTextureData()->GetImagesByteSize()));
    DestroySingleObject(texture);
}

void BM_MemcpyTextureWithMips(benchmark::State& state)
{
    const size_t bytes = CalculateImageSizeWithMips(kUploadSize, kUploadSize, kTexFormatRGBA32);
    Bytes source(bytes, 0x5a), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
} // namespace

BENCHMARK(BM_LoadPngIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngReadRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpegIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegReadScanlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadTextureWithMips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyTextureWithMips)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    g_World.Reset();
    return ran ? 0 : 1;
}
