// Software decoding of 1024 x 1024 compressed levels into RGBA32, beside a
// memcpy of the 4 MiB output and, for ASTC, beside the codec library called
// directly on the same blocks. Rates are in pixels per second (MPix/s in the
// "items" column).
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <astcenc.h>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSize = 1024;
// 1,048,576 pixels. An RGBA32 buffer takes four times that in bytes, a format with four bits per
// pixel half of it.
constexpr size_t kPixels = static_cast<size_t>(kSize) * kSize;

// Repeatable pseudo-random bytes used directly as compressed blocks. The same seed always gives
// the same blocks, so runs stay comparable.
std::vector<uint8_t> PatternBlocks(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Valid ASTC blocks of a smooth picture, so that the decoder does real work.
std::vector<uint8_t> EncodeASTC(int footprint)
{
    // Arbitrary bytes would not do for ASTC, where some bit patterns are reserved and decode to an
    // error colour. A picture is therefore compressed first.
    std::vector<uint8_t> image(kPixels * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            uint8_t* p = &image[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            // Alpha falls slowly from 255 at the left edge to 128 at the right, so the blocks
            // carry a real fourth channel.
            p[3] = static_cast<uint8_t>(255 - x / 8);
        }
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, footprint, footprint, 1, ASTCENC_PRE_FASTEST, 0, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    void* slices[1] = {image.data()};
    astcenc_image input = {kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Rounds up so that partly covered blocks at the edges count. Footprint 4 gives 256 x 256
    // blocks, footprint 8 gives 128 x 128.
    const size_t blocks = static_cast<size_t>((kSize + footprint - 1) / footprint) * ((kSize + footprint - 1) / footprint);
    // An ASTC block takes 16 bytes whatever its footprint, so this is 1,048,576 bytes for 4 x 4
    // and 262,144 for 8 x 8.
    std::vector<uint8_t> out(blocks * 16);
    astcenc_compress_image(context, &input, &swizzle, out.data(), out.size(), 0);
    astcenc_context_free(context);
    return out;
}

// Shared loop of the engine's decoding rows. The source arrives complete and the output is
// allocated once, so only the decoder is timed. A refusal ends the row with an error and no rate
// is reported for it.
void Decode(benchmark::State& state, TextureFormat format, const std::vector<uint8_t>& source)
{
    std::vector<uint8_t> pixels(kPixels * 4);
    for (auto _ : state)
    {
        if (!DecompressNativeTextureFormat(format, kSize, kSize, source.data(), source.size(), kSize, kSize,
                                           pixels.data()))
        {
            state.SkipWithError("the decoder refused the blocks");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_Memcpy4MiB(benchmark::State& state)
{
    // Both buffers are filled on construction and aligned to 64 bytes, so the copy meets neither
    // untouched pages nor an unlucky offset between them.
    const sys::Bytes source(kPixels * 4, 1);
    sys::Bytes pixels(kPixels * 4);
    for (auto _ : state)
    {
        std::memcpy(pixels.data(), source.data(), source.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_DecodeETC2RGB(benchmark::State& state)
{
    // ETC2 RGB packs 4 x 4 pixels into 8 bytes, half a byte per pixel, so the level takes 524,288
    // bytes. The PVRTC row below has the same density.
    Decode(state, kTexFormatETC2_RGB, PatternBlocks(kPixels / 2, 1));
}

void BM_DecodePVRTC4(benchmark::State& state)
{
    Decode(state, kTexFormatPVRTC_RGBA4, PatternBlocks(kPixels / 2, 2));
}

void BM_DecodeASTC(benchmark::State& state)
{
    const int footprint = static_cast<int>(state.range(0));
    // Any footprint other than 4 is decoded as 8 x 8, while EncodeASTC uses the number as given.
    // Only 4 and 8 may therefore be registered unless a format is added here.
    Decode(state, footprint == 4 ? kTexFormatASTC_RGBA_4x4 : kTexFormatASTC_RGBA_8x8, EncodeASTC(footprint));
}

// The reference: the library on the same blocks with a context of its own.
void BM_ASTCLibraryDirect(benchmark::State& state)
{
    const int footprint = static_cast<int>(state.range(0));
    const std::vector<uint8_t> source = EncodeASTC(footprint);
    astcenc_config config;
    // The flag makes a context that can only decompress; EncodeASTC made the blocks with a
    // separate one. Set-up stays outside the loop, so the row times decoding alone.
    astcenc_config_init(ASTCENC_PRF_LDR, footprint, footprint, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                        &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    std::vector<uint8_t> pixels(kPixels * 4);
    void* slices[1] = {pixels.data()};
    astcenc_image output = {kSize, kSize, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, source.data(), source.size(), &output, &swizzle, 0);
        // Readies the context for the next image, which lets one context serve all iterations. The
        // call is counted in the measured time.
        astcenc_decompress_reset(context);
        benchmark::DoNotOptimize(pixels.data());
    }
    astcenc_context_free(context);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
} // namespace

BENCHMARK(BM_Memcpy4MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeETC2RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePVRTC4)->Unit(benchmark::kMillisecond);
// The arguments are footprints. They must match those of the library row below, since the targets
// compare the two rows argument by argument.
BENCHMARK(BM_DecodeASTC)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ASTCLibraryDirect)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
// bench-target: BM_DecodeETC2RGB <= 25x BM_Memcpy4MiB
// bench-target: BM_DecodePVRTC4 <= 60x BM_Memcpy4MiB
// bench-target: BM_DecodeASTC/4 <= 1.1x BM_ASTCLibraryDirect/4
// bench-target: BM_DecodeASTC/8 <= 1.1x BM_ASTCLibraryDirect/8

BENCHMARK_MAIN();
