#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
FastPropertyName Named(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

std::vector<uint8_t> PreparedBytes(const GpuProgramParameters& layout, const ShaderPropertySheet& sheet)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    layout.PrepareValues(&sheet, nullptr, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

// Render jobs prepare one program's values at once from materials that list
// the same properties in other orders: every job gets its own material's
// values, however the jobs interleave.
TEST(GpuProgramParametersThreads, JobsPreparingOneLayoutGetTheirOwnValues)
{
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    {
        const char* names[] = {"_P0", "_P1", "_P2", "_P3"};
        auto fill = [&](GpuProgramParameters& layout)
        {
            for (int i = 0; i < 4; ++i)
                layout.AddVectorParam(names[i], i, 0, kGpuParamFloat, 4, -1, nullptr);
            layout.Finish();
        };
        GpuProgramParameters layout;
        fill(layout);
        ShaderPropertySheet forward(kMemShader), backward(kMemShader);
        for (int i = 0; i < 4; ++i)
        {
            const float value = static_cast<float>(i);
            forward.SetVector(Named(names[i]), Vector4f(value, value, value, value), 0);
            backward.SetVector(Named(names[3 - i]), Vector4f(-value, -value, -value, -value), 0);
        }
        // Each sheet's bytes from a layout that has prepared nothing before.
        GpuProgramParameters fresh[2];
        fill(fresh[0]);
        fill(fresh[1]);
        const std::vector<uint8_t> expected[2] = {PreparedBytes(fresh[0], forward), PreparedBytes(fresh[1], backward)};

        std::atomic<int> wrong{0};
        std::vector<std::thread> jobs;
        for (int job = 0; job < 4; ++job)
            jobs.emplace_back(
                [&, job]
                {
                    for (int i = 0; i < 2000; ++i)
                    {
                        const int which = (i + job) % 2;
                        if (PreparedBytes(layout, which == 0 ? forward : backward) != expected[which])
                            wrong.fetch_add(1);
                    }
                });
        for (std::thread& job : jobs)
            job.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    CleanupPropertyNameRegistry();
}
