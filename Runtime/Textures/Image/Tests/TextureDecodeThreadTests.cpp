/*
 * Runs texture decoding, blitting and mipmap creation on several threads at once and compares the
 * kept results with the same work done afterwards on the main thread. Inputs come from seeded
 * patterns, so a repeated run must give identical bytes. The serial run has to follow the joins:
 * done earlier, it would build the lazily created shared state and the threads would no longer
 * race to build it.
 */
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <cstring>

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// The image is square, and source must hold all its blocks: size 32 with 4x4 blocks of 16 bytes
// needs 8 * 8 * 16 = 1024 bytes.
struct DecodeJob
{
    TextureFormat format;
    int size;
    std::vector<uint8_t> source;
};

// Blocks of varied content so that every decoder path does real work.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        // A linear congruential step that wraps modulo 2^32. The top byte is used because the low
        // bits of such a generator repeat quickly; seed 1 gives 60 as the first byte.
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

std::vector<uint8_t> DecodeJobPixels(const DecodeJob& job)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(job.size) * job.size * 4);
    EXPECT_TRUE(DecompressNativeTextureFormat(job.format, job.size, job.size, job.source.data(), job.source.size(),
                                              job.size, job.size, pixels.data()));
    return pixels;
}
} // namespace

TEST(TextureDecodeThreads, ASTCAndETCDecodeAtOnce)
{
    // The ASTC contexts are made by the first decodes, which race here.
    const std::vector<DecodeJob> jobs = {
        {kTexFormatASTC_RGBA_4x4, 32, PatternBytes(8 * 8 * 16, 1)},
        {kTexFormatASTC_RGB_8x8, 32, PatternBytes(4 * 4 * 16, 2)},
        {kTexFormatETC2_RGBA8, 32, PatternBytes(8 * 8 * 16, 3)},
        {kTexFormatETC2_RGB, 32, PatternBytes(8 * 8 * 8, 4)},
    };
    const int kThreads = 4;
    const int kRounds = 8;
    // Sized before the threads start, and each thread appends only to its own entry, so no lock is
    // needed.
    std::vector<std::vector<std::vector<uint8_t>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread decodes every job, each starting elsewhere.
            for (int round = 0; round < kRounds; ++round)
                for (size_t j = 0; j < jobs.size(); ++j)
                {
                    // Thread 1 takes the jobs in the order 1, 2, 3, 0. Only the pixels of round 0
                    // are kept; later rounds check just that decoding succeeds.
                    const size_t which = (j + t) % jobs.size();
                    std::vector<uint8_t> pixels = DecodeJobPixels(jobs[which]);
                    if (round == 0)
                        results[t].push_back(std::move(pixels));
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const std::vector<uint8_t> expected = DecodeJobPixels(jobs[j]);
        // Undoes the rotation: for job 1 on thread 3 the index is (1 + 4 - 3) % 4 = 2, and that
        // thread's entry 2 was job (2 + 3) % 4 = 1. Adding the job count first keeps the unsigned
        // subtraction from wrapping.
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(results[t][(j + jobs.size() - t) % jobs.size()], expected) << "job " << j << " thread " << t;
    }
}

TEST(ImageThreads, DistinctImagesBlitAndConvertAtOnce)
{
    // Images share nothing; the truncating half tables are built by the
    // first of these threads to need them.
    const TextureFormat formats[] = {kTexFormatRGBAHalf, kTexFormatRGB565, kTexFormatRFloat, kTexFormatARGB4444};
    // Must not exceed the number of formats, since thread t uses formats[t].
    const int kThreads = 4;
    std::vector<std::vector<uint8_t>> results(kThreads);
    std::vector<std::thread> threads;
    // The result depends on t alone, which lets the main thread repeat the call to get the
    // expected bytes.
    auto work = [&formats](int t) {
        Image source(17, 9, kTexFormatRGBA32);
        const std::vector<uint8_t> pattern = PatternBytes(17 * 9 * 4, static_cast<uint32_t>(t + 10));
        std::memcpy(source.GetImageData(), pattern.data(), pattern.size());
        Image converted(17, 9, formats[t]);
        converted.BlitImage(source, kImageBlitCopy);
        Image scaled(31, 5, formats[t]);
        scaled.BlitImage(converted, kImageBlitBilinear);
        // Five levels take 16x16 down to 1x1. The chain is not part of the returned bytes; it only
        // adds mipmap work to the concurrent load.
        std::vector<uint8_t> chain(CalculateImageMipMapSize(16, 16, formats[t], 5));
        CreateMipMapChain(chain.data(), 16, 16, 1, formats[t]);
        const size_t bytes = static_cast<size_t>(scaled.GetRowBytes()) * scaled.GetHeight();
        return std::vector<uint8_t>(scaled.GetImageData(), scaled.GetImageData() + bytes);
    };
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { results[t] = work(t); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t], work(t)) << "thread " << t;
}
