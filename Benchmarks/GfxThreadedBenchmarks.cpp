// The threaded device client beside the device it stands in front of: the
// main thread's cost of recording a draw beside the same calls made on the
// device directly, a 5 MiB buffer update streamed through the ring to the
// render thread beside a memcpy of the same bytes, and the round trip of a
// finish.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kDraws = 256;
constexpr size_t kUpdateBytes = 5u << 20;

// A real device whose drawing operations do nothing.
class NullThreadableDevice : public FakeThreadableDevice
{
public:
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetBlendState(const DeviceBlendState*) override {}
    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override {}
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int32_t, const DrawRange*, int32_t, VertexDeclaration*,
                     const ShaderChannelBindings&) override
    {
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, size_t size, const void* data, uint32_t) override
    {
        if (buffer != nullptr)
            buffer->size = size;
        benchmark::DoNotOptimize(data);
    }
    void FinishRendering() override {}
};

// The client with its render thread over a null device, made and removed
// around one benchmark.
class ThreadedClient
{
public:
    ThreadedClient()
    {
        m_Saved = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer) -> GfxDevice*
        { return KavelNew<NullThreadableDevice>(kMemGfxDevice); };
        m_Device = CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded);
    }
    ~ThreadedClient()
    {
        KavelDelete(m_Device, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = m_Saved;
    }
    GfxDevice& Device() { return *m_Device; }

private:
    GfxDeviceCreationSlots m_Saved;
    GfxDevice* m_Device = nullptr;
};

void RecordDraws(benchmark::State& state, GfxDevice& device)
{
    Matrix4x4f world;
    world.SetIdentity();
    const DeviceBlendState* blend = device.CreateBlendState(BlendStateDesc());
    const GfxTextureBinding textures[2] = {{0, 0, 11}, {1, 1, 12}};
    VertexBuffer* vertices = device.CreateVertexBuffer();
    IndexBuffer* indices = device.CreateIndexBuffer();
    const VertexStreamBinding stream{vertices, 32, 0};
    DrawRange range;
    range.indexCount = 36;
    range.vertexCount = 24;
    const ShaderChannelBindings channels;
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i)
        {
            world.Get(0, 3) = float(i);
            device.SetWorldMatrix(world);
            device.SetBlendState(blend);
            device.SetTextures(kShaderFragment, 2, textures);
            device.DrawBuffers(indices, &stream, 1, &range, 1, nullptr, channels);
        }
    device.FinishRendering();
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DrawRecordedByThreadedClient(benchmark::State& state)
{
    ThreadedClient client;
    RecordDraws(state, client.Device());
}
BENCHMARK(BM_DrawRecordedByThreadedClient);

void BM_DrawOnDirectNullDevice(benchmark::State& state)
{
    NullThreadableDevice device;
    RecordDraws(state, device);
}
BENCHMARK(BM_DrawOnDirectNullDevice);

void BM_BufferUpdateStreamedToRenderThread(benchmark::State& state)
{
    ThreadedClient client;
    GfxDevice& device = client.Device();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    const std::vector<uint8_t> bytes(kUpdateBytes, 7);
    for (auto _ : state)
    {
        device.UpdateBuffer(buffer, 0, 0, bytes.size(), bytes.data(), 0);
        // Counted until the render thread has taken every byte.
        device.FinishRendering();
    }
    device.DeleteBuffer(buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUpdateBytes));
}
// Wall time: the bytes count once the render thread has them.
BENCHMARK(BM_BufferUpdateStreamedToRenderThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BufferUpdateMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> bytes(kUpdateBytes, 7);
    std::vector<uint8_t> destination(kUpdateBytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUpdateBytes));
}
BENCHMARK(BM_BufferUpdateMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FinishRoundTrip(benchmark::State& state)
{
    ThreadedClient client;
    for (auto _ : state)
        client.Device().FinishRendering();
}
BENCHMARK(BM_FinishRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
