// Image conversion and PNG encoding beside plain references: a byte loop for
// the RGBA32 to RGB24 conversion, raw libpng calls with the same settings for
// the encoder, row copies for rectangle reads, a 2x2 box average for mip
// chains and stb_image_resize for bilinear shrinking.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Image/ImagePixels.h"

#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "Runtime/Textures/Image/StbImageResize.h"

namespace
{
// A picture of this side takes 2048 * 2048 * 4 bytes = 16 MiB as RGBA32 and 12 MiB as RGB24.
constexpr int kConvertSize = 2048;
constexpr int kPngSize = 512;

// A picture with gradients and some noise, so that compression has work.
void FillBenchmarkPixels(uint8_t* data, int width, int height)
{
    // The seed restarts at the same value on each call, so two benchmarks that fill the same size
    // get identical pixels and their times and encoded sizes can be compared.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x, data += 4)
        {
            // Unsigned arithmetic wraps modulo 2^32 by definition, so the generator needs no
            // masking.
            seed = seed * 1664525u + 1013904223u;
            // The cast keeps the low eight bits, so the ramp restarts every 256 columns: x = 300
            // stores 44. Line y wraps in the same way.
            data[0] = static_cast<uint8_t>(x);
            data[1] = static_cast<uint8_t>(y);
            // Bits 28 and 29 of the seed add 0 to 3 of noise; the low bits of such a generator
            // repeat with short periods and would leave a regular pattern. At x = 10, y = 21 the
            // base is 31 / 2 = 15, so the stored value is 15 to 18.
            data[2] = static_cast<uint8_t>((x + y) / 2 + ((seed >> 28) & 3));
            data[3] = 255;
        }
    }
}

void BM_ConvertRGBA32ToRGB24_Image(benchmark::State& state)
{
    Image source(kConvertSize, kConvertSize, kTexFormatRGBA32);
    FillBenchmarkPixels(source.GetImageData(), kConvertSize, kConvertSize);
    Image destination(kConvertSize, kConvertSize, kTexFormatRGB24);
    for (auto _ : state)
    {
        // Both images have the same side, so this blit changes only the format and does no
        // scaling.
        destination.BlitImage(source, kImageBlitCopy);
        // DoNotOptimize and ClobberMemory make the written pixels count as observed; without them
        // the compiler could drop or merge stores whose result is never read, most easily in the
        // plain loops.
        benchmark::DoNotOptimize(destination.GetImageData());
        benchmark::ClobberMemory();
    }
    // Throughput is counted in source bytes, four per pixel, here and in the byte loop, so the two
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(kConvertSize) * kConvertSize * 4);
}
BENCHMARK(BM_ConvertRGBA32ToRGB24_Image)->Unit(benchmark::kMillisecond);

void BM_ConvertRGBA32ToRGB24_ByteLoop(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kConvertSize) * kConvertSize * 4);
    FillBenchmarkPixels(source.data(), kConvertSize, kConvertSize);
    std::vector<uint8_t> destination(size_t(kConvertSize) * kConvertSize * 3);
    for (auto _ : state)
    {
        const uint8_t* s = source.data();
        uint8_t* d = destination.data();
        // The source advances four bytes and the destination three, which drops alpha: pixel 5 is
        // read at byte 20 and written at byte 15.
        for (size_t i = 0, n = size_t(kConvertSize) * kConvertSize; i < n; ++i, s += 4, d += 3)
        {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kConvertSize) * kConvertSize * 4);
}
BENCHMARK(BM_ConvertRGBA32ToRGB24_ByteLoop)->Unit(benchmark::kMillisecond);

void BM_EncodePNG_Image(benchmark::State& state)
{
    Image image(kPngSize, kPngSize, kTexFormatRGBA32);
    FillBenchmarkPixels(image.GetImageData(), kPngSize, kPngSize);
    dynamic_array<uint8_t> png;
    for (auto _ : state)
    {
        if (!EncodeImageToPNG(image, png))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(png.data());
    }
    // Reports the encoded size after the last iteration, so that a difference in speed can be
    // weighed against a difference in compression.
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_EncodePNG_Image)->Unit(benchmark::kMillisecond);

// libpng hands over the encoded stream in order and in pieces; the io pointer is the vector given
// to png_set_write_fn, so appending each piece rebuilds the whole file.
void BenchmarkPngAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but the function is still passed: given a null one, libpng falls
// back to its stdio default, which would treat the io pointer as a FILE*.
void BenchmarkPngFlush(png_structp)
{
}

// Expects exactly kPngSize * kPngSize RGBA pixels, 1,048,576 bytes, since the size is not passed
// in. Returns false when libpng reports an error, and out may then hold part of a stream.
bool BenchmarkRawPngEncode(const std::vector<uint8_t>& pixels, std::vector<uint8_t>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback installed, libpng reports errors by jumping back here with a nonzero
    // value. Both png and info are set before setjmp and not changed until they are destroyed, so
    // their values are still valid after the jump.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &BenchmarkPngAppend, &BenchmarkPngFlush);
    // Level 1 is zlib's fastest compressing level. It has to be set before the first row starts
    // the compressor.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kPngSize, kPngSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first, so walking y downwards writes the buffer's last row as the top
    // of the picture. The first row written starts at byte 511 * 2048 = 1,046,528.
    for (int y = kPngSize - 1; y >= 0; --y)
        png_write_row(png, pixels.data() + size_t(y) * kPngSize * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_EncodePNG_RawLibpng(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kPngSize) * kPngSize * 4);
    FillBenchmarkPixels(pixels.data(), kPngSize, kPngSize);
    std::vector<uint8_t> out;
    // Only a small start: the first encode grows the vector further, and since clear keeps the
    // capacity and the input never changes, later iterations append without allocating.
    out.reserve(4096);
    for (auto _ : state)
    {
        if (!BenchmarkRawPngEncode(pixels, out))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodePNG_RawLibpng)->Unit(benchmark::kMillisecond);
constexpr int kRectImageSize = 1024;
// The rectangle starts at (256, 256), so it ends before 768 and lies wholly inside the 1024-pixel
// image.
constexpr int kRectSize = 512;
constexpr int kMipSize = 1024;
constexpr int kScaleFrom = 1024;
// The ratio 1024 / 600 is about 1.71, not a whole number, so sample positions fall between source
// pixels.
constexpr int kScaleTo = 600;

void BM_GetPixels32Rect_Image(benchmark::State& state)
{
    Image image(kRectImageSize, kRectImageSize, kTexFormatRGBA32);
    FillBenchmarkPixels(image.GetImageData(), kRectImageSize, kRectImageSize);
    std::vector<ColorRGBA32> out(size_t(kRectSize) * kRectSize);
    for (auto _ : state)
    {
        GetPixels32FromImageData(image.GetImageData(), kRectImageSize, kRectImageSize, kTexFormatRGBA32, 256, 256,
                                 kRectSize, kRectSize, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The rectangle's last pixel is the image's at (767, 767).
    const uint8_t* last = image.GetImageData() + (size_t(767) * kRectImageSize + 767) * 4;
    // Checked once after the timed loop, so it costs the measurement nothing; a wrong offset or
    // row stride would show up in this last pixel.
    if (std::memcmp(&out.back(), last, 4) != 0)
        state.SkipWithError("the rectangle holds other pixels");
    state.SetBytesProcessed(state.iterations() * int64_t(kRectSize) * kRectSize * 4);
}
BENCHMARK(BM_GetPixels32Rect_Image)->Unit(benchmark::kMicrosecond);

void BM_GetPixels32Rect_RowMemcpy(benchmark::State& state)
{
    sys::Bytes image(size_t(kRectImageSize) * kRectImageSize * 4);
    FillBenchmarkPixels(image.data(), kRectImageSize, kRectImageSize);
    sys::Bytes out(size_t(kRectSize) * kRectSize * 4);
    for (auto _ : state)
    {
        // Each row is one copy of 2048 bytes, because the rectangle is narrower than the image and
        // its rows are not adjacent in the source. Row 0 starts at byte (256 * 1024 + 256) * 4 =
        // 1,049,600.
        for (int y = 0; y < kRectSize; ++y)
            std::memcpy(&out[size_t(y) * kRectSize * 4], &image[(size_t(256 + y) * kRectImageSize + 256) * 4],
                        size_t(kRectSize) * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kRectSize) * kRectSize * 4);
}
BENCHMARK(BM_GetPixels32Rect_RowMemcpy)->Unit(benchmark::kMicrosecond);
// bench-target: BM_GetPixels32Rect_Image <= 2x BM_GetPixels32Rect_RowMemcpy

void BM_CreateMipMapChain_Image(benchmark::State& state)
{
    std::vector<uint8_t> chain(CalculateImageSizeWithMips(kMipSize, kMipSize, kTexFormatRGBA32));
    FillBenchmarkPixels(chain.data(), kMipSize, kMipSize);
    for (auto _ : state)
    {
        CreateMipMapChain(chain.data(), kMipSize, kMipSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kMipSize) * kMipSize * 4);
}
BENCHMARK(BM_CreateMipMapChain_Image)->Unit(benchmark::kMillisecond);

void BM_CreateMipMapChain_BoxAverage(benchmark::State& state)
{
    // The levels from 1024 down to 1 lie back to back and together need 5,592,404 bytes, about a
    // third more than the base level alone.
    std::vector<uint8_t> chain(CalculateImageSizeWithMips(kMipSize, kMipSize, kTexFormatRGBA32));
    FillBenchmarkPixels(chain.data(), kMipSize, kMipSize);
    for (auto _ : state)
    {
        uint8_t* level = chain.data();
        // Ten rounds take 1024 down to 1. Each reads the level the round before wrote, and the
        // base level is never written, so each iteration repeats the same work.
        for (int size = kMipSize; size > 1; size /= 2)
        {
            const int half = size / 2;
            uint8_t* next = level + size_t(size) * size * 4;
            for (int y = 0; y < half; ++y)
            {
                const uint8_t* a = level + size_t(2 * y) * size * 4;
                const uint8_t* b = a + size_t(size) * 4;
                uint8_t* d = next + size_t(y) * half * 4;
                for (int x = 0; x < half * 4; ++x)
                {
                    // Maps a destination byte to the same channel of the left pixel in its source
                    // pair: x = 5, green of pixel 1, gives c = 9, green of source pixel 2, and c +
                    // 4 is green of pixel 3.
                    const int c = (x / 4) * 8 + (x & 3);
                    // Adding 2 before the shift rounds to nearest: 1 + 2 + 2 + 2 = 7 gives 9 >> 2
                    // = 2. Four values of 255 give 1022 >> 2 = 255, so the result fits a byte.
                    d[x] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) >> 2);
                }
            }
            level = next;
        }
        benchmark::DoNotOptimize(chain.data());
        benchmark::ClobberMemory();
    }
    // Counts the base level's bytes only, as the engine's benchmark does, not those of the smaller
    // levels.
    state.SetBytesProcessed(state.iterations() * int64_t(kMipSize) * kMipSize * 4);
}
BENCHMARK(BM_CreateMipMapChain_BoxAverage)->Unit(benchmark::kMillisecond);
// bench-target: BM_CreateMipMapChain_Image <= 3x BM_CreateMipMapChain_BoxAverage

void BM_BilinearDownscale_Image(benchmark::State& state)
{
    Image source(kScaleFrom, kScaleFrom, kTexFormatRGBA32);
    FillBenchmarkPixels(source.GetImageData(), kScaleFrom, kScaleFrom);
    Image destination(kScaleTo, kScaleTo, kTexFormatRGBA32);
    for (auto _ : state)
    {
        destination.BlitImage(source, kImageBlitBilinear);
        benchmark::DoNotOptimize(destination.GetImageData());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kScaleFrom) * kScaleFrom * 4);
}
BENCHMARK(BM_BilinearDownscale_Image)->Unit(benchmark::kMillisecond);

void BM_BilinearDownscale_Stb(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kScaleFrom) * kScaleFrom * 4);
    FillBenchmarkPixels(source.data(), kScaleFrom, kScaleFrom);
    std::vector<uint8_t> destination(size_t(kScaleTo) * kScaleTo * 4);
    for (auto _ : state)
    {
        // A stride of 0 tells stb that rows are tightly packed; the last argument is the channel
        // count.
        stbir_resize_uint8(source.data(), kScaleFrom, kScaleFrom, 0, destination.data(), kScaleTo, kScaleTo, 0, 4);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kScaleFrom) * kScaleFrom * 4);
}
BENCHMARK(BM_BilinearDownscale_Stb)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
