// Halo vertices of 10,000 halos in front of the camera, beside a
// single-threaded reference in the same run:
// - HaloManager::WriteGeometry (what a camera's halo pass runs): geometry
//   jobs of 64 halos each on the job system, writing one triangle-strip
//   chunk of a dynamic vertex buffer in CPU memory;
// - a loop on the calling thread that runs the same vertex generator for
//   every halo into the same amount of memory.
// Halos per second are reported as items.

#include "Benchmarks/CpuChunkVBO.h"
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kHalos = 10000;

class HaloBenchDevice : public FakeThreadableDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
};

struct HaloWorld
{
    HaloWorld()
    {
        // A grid of halos 20 to 40 units ahead of a camera at the origin.
        for (int i = 0; i < kHalos; ++i)
        {
            const int32_t handle = manager.AddHalo();
            const Vector3f position(float(i % 100) - 50.0f, float(i / 100 % 100) - 50.0f, -20.0f - float(i % 20));
            manager.UpdateHalo(handle, position, ColorRGBA32(255, 200, 100, 255), 1, 2.0f);
        }
        view.SetIdentity();
    }

    HaloManager manager;
    Matrix4x4f view;
};

void BM_HaloGeometryJobs(benchmark::State& state)
{
    HaloWorld world;
    HaloBenchDevice device;
    SetGfxDevice(&device);
    for (auto _ : state)
    {
        const DynamicVBOChunkHandle chunk = world.manager.WriteGeometry(device, world.view, 1, false);
        benchmark::DoNotOptimize(chunk.vbPtr);
        if (chunk.vbPtr == nullptr)
        {
            state.SkipWithError("the halos wrote no geometry");
            break;
        }
    }
    device.EndAllGeometryJobs();
    SetGfxDevice(nullptr);
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloGeometryJobs)->UseRealTime();

void BM_HaloVertexReferenceLoop(benchmark::State& state)
{
    HaloWorld world;
    std::vector<FlareVertex> vertices(size_t(kHalos) * kHaloVertexCount);
    const Vector3f eye(0, 0, 0);
    for (auto _ : state)
    {
        FlareVertex* out = vertices.data();
        for (const Halo& halo : world.manager.GetHalos())
        {
            const float z = world.view.MultiplyPoint3(halo.position).z;
            if (z > -halo.size)
                continue;
            GenerateHaloVertices(HaloJobItem{halo.position, halo.color, halo.size, z}, eye, false, out);
            out += kHaloVertexCount;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloVertexReferenceLoop)->UseRealTime();
// bench-target: BM_HaloGeometryJobs >= 2x BM_HaloVertexReferenceLoop
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
