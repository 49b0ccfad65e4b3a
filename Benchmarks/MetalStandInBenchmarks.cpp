// The Metal device on the stand-in beside plain copies of the same bytes, in
// one run:
// - constant blocks of 1,000 draws (two stages of 12 parameters each: 4
//   floats, 5 vectors, 3 matrices, written through SetShadersThreadable and
//   BeforeDrawCall) beside memcpy of the same bytes to the same places of a
//   plain buffer: the values and each draw's copy of its block (goal: at most
//   4x);
// - a dynamic buffer's BeginBufferWrite/EndBufferWrite around a 16 KiB write
//   beside memcpy of 16 KiB (goal: at most 1.5x).
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/SystemAllocator.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kDraws = 1000;
constexpr size_t kWriteBytes = 16 * 1024;

// One stage's layout of 12 parameters in its constant buffer and a value
// stream for all of them.
struct StageValues
{
    GpuProgramParameters layout;
    std::vector<uint8_t> stream;
    size_t valueBytes = 0;

    StageValues()
    {
        const int32_t cb = [&]
        {
            FastPropertyName name;
            name.Init("Globals");
            return layout.AddConstantBuffer(name, 4 * 4 + 5 * 16 + 3 * 64, 0);
        }();
        int32_t offset = 0;
        for (int i = 0; i < 4; ++i, offset += 4)
            layout.AddVectorParam(("_F" + std::to_string(i)).c_str(), offset, 0, kGpuParamFloat, 1, cb, nullptr);
        for (int i = 0; i < 5; ++i, offset += 16)
            layout.AddVectorParam(("_V" + std::to_string(i)).c_str(), offset, 0, kGpuParamFloat, 4, cb, nullptr);
        for (int i = 0; i < 3; ++i, offset += 64)
            layout.AddMatrixParam(("_M" + std::to_string(i)).c_str(), offset, 0, kGpuParamFloat, 4, 4, cb, nullptr);
        layout.Finish();
        Word(0xFFFF); // nothing outside the constant buffer
        const auto& params = layout.GetConstantBuffers().front().params;
        for (size_t i = 0; i < params.size(); ++i)
        {
            Word(1u << 16 | static_cast<uint32_t>(i));
            const size_t floats = (params[i].flags & kGpuParamMatrix) != 0 ? 16 : params[i].columns == 1 ? 1 : 4;
            for (size_t f = 0; f < floats; ++f)
                Word(0x3F800000u); // 1.0f
            valueBytes += floats * 4;
        }
        Word(0xFFFF);
        Word(0); // no textures
        Word(0xFFFFFFFFu);
    }
    void Word(uint32_t word)
    {
        const size_t end = stream.size();
        stream.resize(end + 4);
        std::memcpy(stream.data() + end, &word, 4);
    }
};

void BM_MetalConstantBlocks(benchmark::State& state)
{
    InitializePropertyNameRegistry();
    MetalBench bench;
    StageValues vertexValues, fragmentValues;
    GpuProgramMetal vertex(kShaderVertex), fragment(kShaderFragment);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &vertex, &fragment};
    const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, &vertexValues.layout, &fragmentValues.layout};
    const uint8_t* streams[kShaderTypeCount] = {nullptr, vertexValues.stream.data(), fragmentValues.stream.data()};
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            bench.device->SetShadersThreadable(programs, layouts, streams);
            bench.device->BeforeDrawCall();
        }
        state.PauseTiming();
        // The draws' blocks hold the values (all 1.0) in the frame's ring.
        const MetalConstantBufferRing& ring = bench.device->GetConstantRing();
        float first = 0.0f;
        if (ring.blockSize > 0 && ring.contents != nullptr)
            std::memcpy(&first, ring.contents + ring.blockStart + ring.stageOffsets[kShaderVertex], 4);
        if (first != 1.0f)
        {
            state.SkipWithError("the draws wrote no constant blocks");
            break;
        }
        bench.NextFrame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MetalConstantBlocks);
// bench-target: BM_MetalConstantBlocks <= 4x BM_MemcpyConstantBlocks

// The same bytes as the device writes, into one plain buffer laid out as the
// constant ring lays out the frame: each stage's constants start on a
// 256-byte step, and after each draw the block is copied for the next draw,
// which the next binding then passes over.
void BM_MemcpyConstantBlocks(benchmark::State& state)
{
    InitializePropertyNameRegistry();
    StageValues values;
    const size_t stageBytes = values.valueBytes;
    const size_t stageStep = (stageBytes + 255) & ~size_t(255);
    const size_t blockBytes = 2 * stageStep;
    const sys::Bytes source(stageBytes * 2, 1);
    sys::Bytes destination(2 * blockBytes * kDraws);
    for (auto _ : state)
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            uint8_t* block = destination.data() + draw * 2 * blockBytes;
            std::memcpy(block, source.data(), stageBytes);
            std::memcpy(block + stageStep, source.data() + stageBytes, stageBytes);
            std::memcpy(block + blockBytes, block, blockBytes);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MemcpyConstantBlocks);

void BM_MetalDynamicBufferWrite(benchmark::State& state)
{
    MetalBench bench;
    VertexBuffer* buffer = bench.device->CreateVertexBuffer();
    bench.device->UpdateBuffer(buffer, 2, 0, kWriteBytes, nullptr, 0);
    const sys::Bytes source(kWriteBytes, 7);
    for (auto _ : state)
    {
        void* target = bench.device->BeginBufferWrite(buffer, 0, kWriteBytes);
        if (target == nullptr)
        {
            state.SkipWithError("BeginBufferWrite gave no memory");
            break;
        }
        std::memcpy(target, source.data(), kWriteBytes);
        bench.device->EndBufferWrite(buffer, kWriteBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWriteBytes));
    bench.device->DeleteBuffer(buffer);
}
BENCHMARK(BM_MetalDynamicBufferWrite);

void BM_MemcpyDynamicBufferWrite(benchmark::State& state)
{
    const sys::Bytes source(kWriteBytes, 7);
    sys::Bytes destination(kWriteBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), kWriteBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWriteBytes));
}
BENCHMARK(BM_MemcpyDynamicBufferWrite);
// bench-target: BM_MetalDynamicBufferWrite <= 1.5x BM_MemcpyDynamicBufferWrite
} // namespace

BENCHMARK_MAIN();
