/*
 * Runs variant lookups on four threads while the main thread marks keys unsupported on the same
 * program. The lookups share the program's lock, variant list and unsupported keys. The test
 * passes when no lookup comes back empty, the lock word returns to zero and each marked key set is
 * recorded once.
 */
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Render jobs look variants up (and fill the cache) while the main thread
// marks keys unsupported.
TEST(ShaderProgramThreads, LookupsWhileKeysAreMarkedUnsupported)
{
    VariantTestDevice device;
    SetGfxDevice(&device);
    constexpr int kVariants = 16;
    Shadeform::Program* program = new Shadeform::Program(kVariants, 1);
    for (int i = 0; i < kVariants; ++i)
    {
        Shadeform::SubProgram* variant = MakeVariant(Keys({i}));
        variant->EnsureGpuProgram(); // programs exist before the jobs start, as after loading
        program->AddSubProgram(variant);
    }

    // Holds the jobs back until all four exist, so that their lookups overlap with the marking.
    std::atomic<bool> go{false};
    std::atomic<int> found{0};
    std::vector<std::thread> jobs;
    for (int job = 0; job < 4; ++job)
        jobs.emplace_back(
            [&, job]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int round = 0; round < 200; ++round)
                {
                    ShaderKeywordSet matched;
                    Shadeform::SubProgramStatus status;
                    // No variant has keywords 20 to 26; they only vary the request. The pairs
                    // repeat after 16 * 7 = 112 rounds, so later rounds ask for earlier keys
                    // again.
                    const ShaderKeywordSet requested = Keys({(round + job) % kVariants, 20 + round % 7});
                    if (program->FindSubProgram(requested, matched, status) != nullptr)
                        found.fetch_add(1);
                }
            });
    go.store(true);
    for (int i = 0; i < kVariants; i += 2)
        program->MarkKeysUnsupported(Keys({i}));
    for (std::thread& job : jobs)
        job.join();

    EXPECT_EQ(found.load(), 4 * 200);
    EXPECT_EQ(program->GetLockValue(), 0);
    EXPECT_EQ(program->LockUnsupportedKeys().size(), static_cast<size_t>(kVariants / 2));
    program->UnlockUnsupportedKeys();
    // Released after the joins, when no job can still use the program.
    ThreadSharedObject::ReleaseAndDelete(program);
    SetGfxDevice(nullptr);
}
