/*
 * Prepares one shared parameter layout from four threads at once and compares each result with
 * bytes worked out beforehand on a single thread. The materials set the same four properties in
 * rotated orders, and each one's expected bytes come from a separate layout that is used once. The
 * shared layout is first prepared inside the threads, where mismatches are only counted; the
 * assertion follows after the joins.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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
    // The bytes move from the temporary array into a std::vector, which can be returned, kept and
    // compared by value.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    layout.PrepareValues(&sheet, nullptr, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
} // namespace

// Render jobs prepare one program's values at once from materials that list
// the same properties in other orders: every job gets its own material's
// values, however the jobs interleave and rewrite the layout's lookup hints.
TEST(GpuProgramParametersThreads, JobsPreparingOneLayoutGetTheirOwnValues)
{
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    {
        constexpr int kMaterials = 5;
        const char* names[] = {"_P0", "_P1", "_P2", "_P3"};
        auto fill = [&](GpuProgramParameters& layout)
        {
            for (int i = 0; i < 4; ++i)
                layout.AddVectorParam(names[i], i, 0, kGpuParamFloat, 4, -1, nullptr);
            layout.Finish();
        };
        GpuProgramParameters layout;
        fill(layout);
        std::vector<std::unique_ptr<ShaderPropertySheet>> materials;
        std::vector<std::vector<uint8_t>> expected;
        for (int m = 0; m < kMaterials; ++m)
        {
            materials.push_back(std::make_unique<ShaderPropertySheet>(kMemShader));
            for (int i = 0; i < 4; ++i)
            {
                // The value encodes material and position: material 2 sets _P2=20, _P3=21, _P0=22
                // and _P1=23, so another material's values cannot pass as its own.
                const float value = static_cast<float>(m * 10 + i);
                materials[m]->SetVector(Named(names[(i + m) % 4]), Vector4f(value, value, value, value), 0);
            }
            // Each sheet's bytes from a layout that has prepared nothing before.
            GpuProgramParameters fresh;
            fill(fresh);
            expected.push_back(PreparedBytes(fresh, *materials[m]));
        }

        std::atomic<int> wrong{0};
        std::vector<std::thread> jobs;
        for (int job = 0; job < 4; ++job)
            jobs.emplace_back(
                [&, job]
                {
                    for (int i = 0; i < 2000; ++i)
                    {
                        // At equal i the four jobs pick four different materials out of five.
                        const int which = (i + job) % kMaterials;
                        if (PreparedBytes(layout, *materials[which]) != expected[which])
                            wrong.fetch_add(1);
                    }
                });
        for (std::thread& job : jobs)
            job.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    CleanupPropertyNameRegistry();
}
