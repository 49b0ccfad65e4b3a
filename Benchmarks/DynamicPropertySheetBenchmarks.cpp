// Seven built-in vectors (the spherical-harmonics block) written per draw
// into the device's built-in values and handed to the device as one copied
// property set: recorded into a dynamic property sheet context and applied,
// beside the same seven written into the device block and set on one plain
// property sheet kept across iterations (cleared and refilled, so it
// allocates once, as the context does), hashed and handed over the same way.
// Both rows check that every set reached the device with seven properties.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32_t kFirstSHVector = 63;
constexpr int32_t kSHVectorCount = 7;

// Counts the sets it receives and the properties in them.
class SheetCountingDevice : public FakeThreadableDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        ++sets;
        properties += sheet.GetPropertyCount();
    }
    int64_t sets = 0;
    int64_t properties = 0;
};

struct SheetBenchRuntime
{
    SheetBenchRuntime()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
        SetGfxDevice(&device);
    }
    ~SheetBenchRuntime()
    {
        SetGfxDevice(nullptr);
        RuntimeStaticRegistry::CleanupAll();
        GetMemoryManager().ThreadCleanup();
    }
    SheetCountingDevice device;
};

Vector4f SHValue(int32_t i, int64_t frame)
{
    return Vector4f(static_cast<float>(i), static_cast<float>(frame & 255), 0.5f, 1.0f);
}

bool CheckSets(benchmark::State& state, const SheetCountingDevice& device)
{
    if (device.sets != static_cast<int64_t>(state.iterations()) ||
        device.properties != device.sets * kSHVectorCount)
    {
        state.SkipWithError("a property set did not reach the device whole");
        return false;
    }
    return true;
}

void BM_DynamicPropertySheetSevenVectors(benchmark::State& state)
{
    SheetBenchRuntime runtime;
    DynamicPropertySheetContext context(runtime.device);
    int64_t frame = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kSHVectorCount; ++i)
            context.SetBuiltinVector(kFirstSHVector + i, SHValue(i, frame));
        ApplyDynamicProperties(context);
        ++frame;
    }
    CheckSets(state, runtime.device);
}
BENCHMARK(BM_DynamicPropertySheetSevenVectors);

// Reference: the device block and one plain sheet.
void BM_PlainSheetSevenVectors(benchmark::State& state)
{
    SheetBenchRuntime runtime;
    BuiltinShaderValues& builtins = runtime.device.GetBuiltinValues();
    ShaderPropertySheet sheet(kMemTempAlloc);
    FastPropertyName names[kSHVectorCount];
    for (int32_t i = 0; i < kSHVectorCount; ++i)
        names[i].index = FastPropertyName::kBuiltinVector | (kFirstSHVector + i);
    int64_t frame = 0;
    for (auto _ : state)
    {
        sheet.Clear(true);
        for (int32_t i = 0; i < kSHVectorCount; ++i)
        {
            const Vector4f value = SHValue(i, frame);
            builtins.vectors[kFirstSHVector + i] = value;
            sheet.SetVector(names[i], value, 0);
        }
        sheet.ComputeHash();
        runtime.device.SetShaderPropertiesCopied(sheet);
        ++frame;
    }
    CheckSets(state, runtime.device);
}
BENCHMARK(BM_PlainSheetSevenVectors);
// bench-target: BM_DynamicPropertySheetSevenVectors <= 1.5x BM_PlainSheetSevenVectors
} // namespace

BENCHMARK_MAIN();
