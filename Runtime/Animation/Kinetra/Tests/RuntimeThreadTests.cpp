/*
 * Uses shared animation data from several threads at once and counts mismatches. One test builds a
 * clip whose values follow a simple formula and lets eight jobs sample it, each with its own
 * memory and output. The other releases eight threads together onto a table that is built on first
 * use. Workers note errors in atomics, and the test body asserts on the totals after they have
 * finished.
 */
#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/NameIdentifiers.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "TestSupport/FreshProcess.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// 8 streamed curves, one group every 0.1 s: curve c's value at t is c + t.
ClipSpec RampClip()
{
    ClipSpec spec;
    spec.streamedCurveCount = 8;
    // Twenty groups reach 1.9 s, well past the latest time sampled: 0.07 + 0.045 * 19 = 0.925 s
    // for job 7.
    for (int g = 0; g < 20; ++g)
    {
        StreamGroup group{0.1f * g, {}};
        for (uint32_t c = 0; c < 8; ++c)
            group.keys.push_back(StreamKey{c, 0, 0, 1, float(c) + 0.1f * g});
        spec.groups.push_back(group);
    }
    spec.constants = {3.0f};
    return spec;
}

struct SamplingJobs
{
    const Clip* clip;
    std::atomic<int> failures{0};
    std::atomic<int> done{0};
};

void SampleSharedClipJob(void* userData, unsigned index)
{
    SamplingJobs& jobs = *static_cast<SamplingJobs*>(userData);
    CountingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(*jobs.clip, ClipCurveCount(*jobs.clip), allocator);
    ClipOutput* output = CreateClipOutput(*jobs.clip, allocator);
    // Each job walks forward from its own start and once back again.
    for (int step = 0; step < 40; ++step)
    {
        // Step 20 drops back to 0.05 s after step 19 was at 0.855 s plus the job's offset, so a
        // ClipMemory that has moved on must still find an earlier group.
        const float t = (step == 20 ? 0.05f : 0.01f * float(index) + 0.045f * float(step % 20));
        EvaluateClip(*jobs.clip, t, *memory, *output);
        for (uint32_t c = 0; c < 8; ++c)
            if (std::fabs(output->m_Values[c] - (float(c) + t)) > 1e-4f)
                jobs.failures.fetch_add(1);
        // The constant comes after the 8 streamed curves, at index 8, and must come back exactly.
        if (output->m_Values[8] != 3.0f)
            jobs.failures.fetch_add(1);
    }
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
    if (allocator.live != 0)
        jobs.failures.fetch_add(1);
    jobs.done.fetch_add(1);
}
} // namespace

TEST(KinetraThreads, JobsSampleOneSharedClipEachWithItsOwnMemory)
{
    ExpectInFreshProcess([] {
        RuntimeStaticsScope statics;
        CreateJobSystem();
        memory::ChainedAllocator blocks;
        SamplingJobs jobs;
        jobs.clip = BuildClipConstant(RampClip(), blocks)->m_Clip.Get();
        JobFence fence;
        ScheduleJobForEach(fence, &SampleSharedClipJob, &jobs, 8, nullptr, kJobKickImmediate);
        // The jobs point at locals of this scope, so they must be finished before the counts are
        // read and the locals go away.
        SyncFence(fence);
        EXPECT_EQ(jobs.done.load(), 8);
        EXPECT_EQ(jobs.failures.load(), 0);
        DestroyJobSystem();
    });
}

TEST(KinetraThreads, ConcurrentFirstCallsBuildTheBuiltInNameTableOnce)
{
    ExpectInFreshProcess([] {
        EXPECT_EQ(BuiltInNameTableBuildCount(), 0u);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                // Threads wait here until all eight exist, which makes their first calls likely to
                // overlap.
                while (!go.load())
                    std::this_thread::yield();
                // Even threads ask for 92 and odd ones for 93, so each checks its answer against a
                // name hashed or looked up on its own.
                if (BuiltInNameID(92 + i % 2) != NameID(i % 2 == 0 ? "PositionX" : "PositionY"))
                    wrong.fetch_add(1);
            });
        go.store(true);
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(BuiltInNameTableBuildCount(), 1u);
    });
}
