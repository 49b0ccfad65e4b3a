// The GI inputs: one dilation pass and one downsampling level of a 512 x 512
// render with a texel id map, beside a straightforward loop doing the same
// work; and the content hash of 1,000 lights beside the same SpookyHash128
// chain over plain structs. Same data for both rows of each pair.
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/GIMetaPostProcess.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Must stay even for the halving step and a multiple of 32 for the charts; 512 / 32 = 16 charts
// per row is the 16 in the id formula below.
constexpr int32_t kSize = 512;
constexpr size_t kBytes = size_t(kSize) * kSize * 4;

// The map points into this object's own id vector, so a copy's map would still refer to the ids of
// the source. It is used through the one static instance.
struct RenderedImage
{
    std::vector<uint8_t> texels = std::vector<uint8_t>(kBytes);
    std::vector<int32_t> ids = std::vector<int32_t>(size_t(kSize) * kSize);
    TexelIdMap map{nullptr, kSize, kSize};

    RenderedImage()
    {
        // Charts of 32 x 32 texels with their own ids; about one texel in five
        // is a hole.
        uint32_t seed = 12345;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                // A linear congruential step that wraps at 32 bits. The fixed seed gives the same
                // image in each run, so timings can be compared.
                seed = seed * 1664525u + 1013904223u;
                const size_t i = size_t(y) * kSize + size_t(x);
                // The top byte is below 51 for 51 of its 256 values, about 20 percent. A hole
                // keeps its colour bytes and only its alpha is 0, so alpha alone has to decide
                // what is skipped.
                const bool hole = (seed >> 24) < 51;
                texels[i * 4 + 0] = uint8_t(seed >> 8);
                texels[i * 4 + 1] = uint8_t(seed >> 16);
                texels[i * 4 + 2] = uint8_t(x + y);
                // A covered texel can't come out as 0: its top byte is at least 51, so seed >> 25
                // is at least 25 and alpha lies between 153 and 255.
                texels[i * 4 + 3] = hole ? 0 : uint8_t(128 + (seed >> 25));
                // Row 40, column 70 gives 1 * 16 + 2 = 18; the ids run from 0 to 255.
                ids[i] = (y / 32) * 16 + x / 32;
            }
        map.values = ids.data();
    }
};

// Built on the first call, which both rows make before their timed loop.
const RenderedImage& Image()
{
    static const RenderedImage image;
    return image;
}

void BM_DilateAndReduceEngine(benchmark::State& state)
{
    const RenderedImage& image = Image();
    // Half the width and half the height leave a quarter of the bytes: 256 x 256 x 4 = 262,144.
    std::vector<uint8_t> out(kBytes / 4);
    for (auto _ : state)
    {
        if (!PostProcessGIImage(image.texels.data(), kSize, kSize, 1, 1, &image.map, out.data()))
            state.SkipWithError("post-processing failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Every hole of the render has an opaque same-id neighbour in this image
    // except a few; the reduced image must not be empty.
    size_t opaque = 0;
    // Starts at 3 and steps by 4 to visit the alpha bytes only.
    for (size_t i = 3; i < out.size(); i += 4)
        opaque += out[i] != 0;
    // 262,144 / 8 = 32,768, so at least half of the 65,536 reduced texels must have some alpha.
    if (opaque < out.size() / 8)
        state.SkipWithError("the reduced image is empty");
}

// Fills holes from a into b, then halves the result in place. Both scratch buffers need kBytes and
// out needs a quarter of that; the source image is only read.
void ReferenceDilateAndReduce(const uint8_t* image, const int32_t* ids, uint8_t* out, uint8_t* a, uint8_t* b)
{
    std::memcpy(a, image, kBytes);
    // Holes without a usable neighbour are never written below and have to read as 0.
    std::memset(b, 0, kBytes);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            const size_t i = size_t(y) * kSize + size_t(x);
            // Covered texels pass unchanged. Results go to b while neighbours are read from a, so
            // a hole filled in this pass can't feed the next one.
            if (a[i * 4 + 3] != 0)
            {
                std::memcpy(b + i * 4, a + i * 4, 4);
                continue;
            }
            float r = 0, g = 0, bl = 0, w = 0;
            int32_t n = 0;
            // The bounds are clamped at the image edge, so a corner looks at four texels. The hole
            // itself is in the range but drops out through its zero alpha.
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, kSize - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, kSize - 1); ++nx)
                {
                    const size_t j = size_t(ny) * kSize + size_t(nx);
                    // The id test keeps the colour of one chart from bleeding into its neighbour.
                    if (a[j * 4 + 3] == 0 || ids[j] != ids[i])
                        continue;
                    // Colours are weighted by alpha. Reds 200 and 100 with alphas 255 and 102
                    // weigh 1.0 and 0.4: red is 240 / 1.4 = 171 and alpha is 1.4 / 2 * 255 = 178,
                    // both cut to whole numbers.
                    const float wj = a[j * 4 + 3] / 255.0f;
                    r += a[j * 4] / 255.0f * wj;
                    g += a[j * 4 + 1] / 255.0f * wj;
                    bl += a[j * 4 + 2] / 255.0f * wj;
                    w += wj;
                    ++n;
                }
            // Without this the divisions by w below would be 0 / 0.
            if (n == 0)
                continue;
            b[i * 4] = uint8_t(r / w * 255.0f);
            b[i * 4 + 1] = uint8_t(g / w * 255.0f);
            b[i * 4 + 2] = uint8_t(bl / w * 255.0f);
            b[i * 4 + 3] = uint8_t(w / float(n) * 255.0f);
        }
    // Swaps only the local pointers, so that a names the dilated image; the caller still frees its
    // own two.
    std::swap(a, b);
    const int32_t half = kSize / 2;
    for (int32_t y = 0; y < half; ++y)
        for (int32_t x = 0; x < half; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const size_t p = (size_t(2 * y) * kSize + size_t(2 * x)) * 4 + size_t(c);
                // Writing into the buffer being read works in this order: each target texel lies
                // at or before its four sources, and whatever it overwrites has been used. The sum
                // is an int of at most 1020, and the division cuts: 10, 11, 11, 11 give 43 / 4 =
                // 10.
                a[(size_t(y) * half + size_t(x)) * 4 + size_t(c)] =
                    uint8_t((a[p] + a[p + 4] + a[p + kSize * 4] + a[p + kSize * 4 + 4]) / 4);
            }
    std::memcpy(out, a, kBytes / 4);
}

void BM_DilateAndReduceReference(benchmark::State& state)
{
    const RenderedImage& image = Image();
    std::vector<uint8_t> out(kBytes / 4);
    for (auto _ : state)
    {
        // Allocated inside the loop, so this row's time includes two allocations and frees per
        // iteration. The size is a multiple of 64, as aligned_alloc asks.
        uint8_t* a = static_cast<uint8_t*>(std::aligned_alloc(64, kBytes));
        uint8_t* b = static_cast<uint8_t*>(std::aligned_alloc(64, kBytes));
        ReferenceDilateAndReduce(image.texels.data(), image.ids.data(), out.data(), a, b);
        std::free(a);
        std::free(b);
        benchmark::DoNotOptimize(out.data());
    }
}

// The fields cycle with different periods, so neighbouring lights differ in several of them, and
// the data is the same for both rows.
std::vector<GILight> MakeLights()
{
    std::vector<GILight> lights(1000);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        GILight& light = lights[i];
        light.type = int32_t(i % 3);
        light.instanceID = int32_t(i + 1);
        light.worldMatrix.m_Data[12] = float(i) * 0.25f;
        light.worldMatrix.m_Data[13] = float(i % 7);
        light.range = 5.0f + float(i % 11);
        light.intensity = 1.0f + float(i % 5) * 0.5f;
        light.color = ColorRGBA(float(i % 4) / 4.0f, 0.5f, 0.25f, 1.0f);
    }
    return lights;
}

void BM_GILightHashEngine(benchmark::State& state)
{
    const std::vector<GILight> lights = MakeLights();
    std::vector<Hash128> hashes(lights.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < lights.size(); ++i)
            hashes[i] = ComputeGILightHash(lights[i]);
        benchmark::DoNotOptimize(hashes.data());
    }
    // Lights 0 and 3 share type 0 but differ in matrix, range, intensity and colour, so equal
    // hashes would mean those fields are not reaching the hash.
    if (hashes[0] == hashes[3] || hashes[1] == Hash128{})
        state.SkipWithError("the hashes do not tell the lights apart");
}

struct PlainLight
{
    int32_t type;
    float matrix[16];
    float range, spotAngle;
    float color[4];
    float intensity, bounce;
    int32_t shadowType;
};

void BM_GILightHashReference(benchmark::State& state)
{
    std::vector<PlainLight> plain;
    for (const GILight& light : MakeLights())
    {
        // Starts uninitialised, so a field added to PlainLight must be assigned here too before it
        // is hashed.
        PlainLight p;
        p.type = light.type;
        std::memcpy(p.matrix, light.worldMatrix.m_Data, sizeof(p.matrix));
        p.range = light.range;
        p.spotAngle = light.spotAngle;
        std::memcpy(p.color, &light.color, sizeof(p.color));
        p.intensity = light.intensity;
        p.bounce = light.bounceIntensity;
        p.shadowType = light.shadowType;
        plain.push_back(p);
    }
    std::vector<Hash128> hashes(plain.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < plain.size(); ++i)
        {
            const PlainLight& p = plain[i];
            int32_t quantized[16];
            for (int k = 0; k < 16; ++k)
            {
                float v = p.matrix[k];
                // For type 1 the elements 12 to 15 are replaced by 0, 0, 0, 1, so the values set
                // there do not affect its hash. Light 1 has 0.25 in element 12 and hashes it as 0.
                if (p.type == 1 && k >= 12)
                    v = k == 15 ? 1.0f : 0.0f;
                // Fixed point in thousandths, so differences far below 0.001 mostly vanish: 0.25
                // becomes 250.5 and is cut to 250. The largest element, 249.75, gives 249,750,
                // well inside 32 bits.
                quantized[k] = int32_t(v * 1000.0f + 0.5f);
            }
            // The matrix is hashed on its own from zero seeds, and its 16-byte result then joins
            // the chain below as one input.
            uint64_t m1 = 0, m2 = 0;
            SpookyHash128(quantized, sizeof(quantized), &m1, &m2);
            const uint64_t matrixHash[2] = {m1, m2};
            uint64_t h1 = 0, h2 = 0;
            // Each call takes h1 and h2 as seeds and writes the new hash back, so the order and
            // the sizes of the calls are part of the result.
            SpookyHash128(&p.type, 4, &h1, &h2);
            SpookyHash128(matrixHash, 16, &h1, &h2);
            SpookyHash128(&p.range, 4, &h1, &h2);
            SpookyHash128(&p.spotAngle, 4, &h1, &h2);
            SpookyHash128(p.color, 16, &h1, &h2);
            SpookyHash128(&p.intensity, 4, &h1, &h2);
            SpookyHash128(&p.bounce, 4, &h1, &h2);
            SpookyHash128(&p.shadowType, 4, &h1, &h2);
            const int32_t zero32 = 0;
            const int64_t zero64 = 0;
            // Zero input still changes the running hash, so these three calls can't be dropped or
            // merged into one of 16 bytes without changing the result.
            SpookyHash128(&zero32, 4, &h1, &h2);
            SpookyHash128(&zero32, 4, &h1, &h2);
            SpookyHash128(&zero64, 8, &h1, &h2);
            hashes[i].u64[0] = h1;
            hashes[i].u64[1] = h2;
        }
        benchmark::DoNotOptimize(hashes.data());
    }
}
} // namespace

BENCHMARK(BM_DilateAndReduceEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DilateAndReduceReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_DilateAndReduceEngine <= 1.2x BM_DilateAndReduceReference
BENCHMARK(BM_GILightHashEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GILightHashReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_GILightHashEngine <= 1.5x BM_GILightHashReference

BENCHMARK_MAIN();
