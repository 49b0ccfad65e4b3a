// LOD level selection for one camera over 10,000 groups beside plain loops
// that only measure each group's scaled distance to the camera: over the
// group records as they were added (92 bytes each; selection itself reads the
// manager's per-field copy of what it needs), the reference of the target,
// and over a packed array of positions (the least any loop reads, a lower
// bound rather than the same work).

#include "Runtime/Meshes/LODGroupManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kGroups = 10000;

Vector3f GroupPosition(uint32_t i)
{
    return Vector3f(float(i % 100) * 3.0f, float((i / 100) % 100) * 3.0f, float(i % 7));
}

LODParameters Camera90()
{
    LODParameters parameters{};
    parameters.fieldOfView = 90.0f;
    parameters.cameraPosition = Vector3f(150.0f, 150.0f, -20.0f);
    return parameters;
}

// Three levels with a width fade on the first, spread so that every level
// and the cull occur.
void FillManager(LODGroupManager& manager)
{
    for (uint32_t i = 0; i < kGroups; ++i)
    {
        LODGroupRecord record{};
        record.referencePoint = GroupPosition(i);
        record.cullBound = 500.0f;
        record.levelCount = 3;
        record.levelBounds[0] = 100.0f;
        record.levelBounds[1] = 200.0f;
        record.levelBounds[2] = 400.0f;
        record.fadeSettings[0] = LODFadeWidth(20.0f);
        manager.AddLODGroupRecord(record);
    }
}

void BM_ComputeCameraLODGroups(benchmark::State& state)
{
    LODGroupManager manager;
    FillManager(manager);
    std::vector<uint8_t> masks(manager.GetLODGroupRecordCount());
    std::vector<float> fades(manager.GetLODGroupRecordCount());
    const LODParameters camera = Camera90();
    for (auto _ : state)
    {
        ComputeCameraLODGroups(manager, camera, masks.data(), fades.data(), 0.016f);
        benchmark::ClobberMemory();
    }
    // The groups spread over every level and the cull: some show, some not.
    const auto shown = std::count_if(masks.begin() + 1, masks.end(), [](uint8_t mask) { return mask != 0; });
    if (shown == 0 || shown == std::ptrdiff_t(masks.size() - 1))
        state.SkipWithError("the selection showed every group or none");
    state.SetItemsProcessed(int64_t(state.iterations()) * kGroups);
}
BENCHMARK(BM_ComputeCameraLODGroups)->Unit(benchmark::kMicrosecond);

void BM_PlainDistanceLoopReference(benchmark::State& state)
{
    std::vector<Vector3f> positions(kGroups);
    for (uint32_t i = 0; i < kGroups; ++i)
        positions[i] = GroupPosition(i);
    std::vector<float> metrics(kGroups);
    const LODParameters camera = Camera90();
    const float scale = 2.0f * std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kGroups; ++i)
        {
            const Vector3f d = positions[i] - camera.cameraPosition;
            metrics[i] = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGroups);
}
BENCHMARK(BM_PlainDistanceLoopReference)->Unit(benchmark::kMicrosecond);

void BM_PlainDistanceLoopOverRecordsReference(benchmark::State& state)
{
    LODGroupManager manager;
    FillManager(manager);
    const uint32_t count = manager.GetLODGroupRecordCount();
    std::vector<float> metrics(count);
    const LODParameters camera = Camera90();
    const float scale = 2.0f * std::tan(camera.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    for (auto _ : state)
    {
        for (uint32_t g = 1; g < count; ++g)
        {
            const Vector3f d = manager.GetLODGroupRecord(uint16_t(g)).referencePoint - camera.cameraPosition;
            metrics[g] = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGroups);
}
BENCHMARK(BM_PlainDistanceLoopOverRecordsReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ComputeCameraLODGroups <= 2x BM_PlainDistanceLoopOverRecordsReference
} // namespace

BENCHMARK_MAIN();
