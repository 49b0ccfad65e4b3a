#include "Runtime/Textures/Image/TextureDecompression.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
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
    std::vector<std::vector<std::vector<uint8_t>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread decodes every job, each starting elsewhere.
            for (int round = 0; round < kRounds; ++round)
                for (size_t j = 0; j < jobs.size(); ++j)
                {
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
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(results[t][(j + jobs.size() - t) % jobs.size()], expected) << "job " << j << " thread " << t;
    }
}
