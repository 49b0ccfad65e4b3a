#pragma once

// A threaded client over a real device that draws nothing, for benchmarks
// of the client's main-thread cost.

#include "Benchmarks/CpuChunkVBO.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// A real device whose drawing operations do nothing. It keeps the device
// interface's own state, as every real device does: the world matrix is
// stored by the base behaviour, in the direct device as in the client.
class NullThreadableDevice : public FakeThreadableDevice
{
public:
    void SetBlendState(const DeviceBlendState*) override {}
    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override {}
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int32_t, const DrawRange*, int32_t, VertexDeclaration*,
                     const ShaderChannelBindings&) override
    {
        ++draws;
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, size_t size, const void* data, uint32_t) override
    {
        if (buffer != nullptr)
            buffer->size = size;
        benchmark::DoNotOptimize(data);
        updatedBytes += size;
    }
    void FinishRendering() override {}
    // Reuses its memory: the test fake zero-fills every chunk and keeps every stamp.
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }

    // What reached the device, for the rows to check (read after a finish).
    uint64_t draws = 0;
    uint64_t updatedBytes = 0;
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
        { return LastRealDevice() = KavelNew<NullThreadableDevice>(kMemGfxDevice); };
        m_Device = CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded);
    }
    ~ThreadedClient()
    {
        KavelDelete(m_Device, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = m_Saved;
    }
    GfxDevice& Device() { return *m_Device; }
    // The device the render thread drives; read it after a finish.
    NullThreadableDevice& RealDevice() { return *LastRealDevice(); }

private:
    static NullThreadableDevice*& LastRealDevice()
    {
        static NullThreadableDevice* device = nullptr;
        return device;
    }
    GfxDeviceCreationSlots m_Saved;
    GfxDevice* m_Device = nullptr;
};

// Groups of a world matrix, a blend state, two textures and an indexed draw.
struct DrawCommands
{
    explicit DrawCommands(GfxDevice& device)
        : device(device), blend(device.CreateBlendState(BlendStateDesc())), vertices(device.CreateVertexBuffer()),
          indices(device.CreateIndexBuffer())
    {
        world.SetIdentity();
        range.indexCount = 36;
        range.vertexCount = 24;
    }
    ~DrawCommands()
    {
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(indices);
    }
    void Issue(int groups)
    {
        const GfxTextureBinding textures[2] = {{0, 0, 11}, {1, 1, 12}};
        const VertexStreamBinding stream{vertices, 32, 0};
        for (int i = 0; i < groups; ++i)
        {
            world.Get(0, 3) = float(i);
            device.SetWorldMatrix(world);
            device.SetBlendState(blend);
            device.SetTextures(kShaderFragment, 2, textures);
            device.DrawBuffers(indices, &stream, 1, &range, 1, nullptr, channels);
        }
    }

    GfxDevice& device;
    Matrix4x4f world;
    const DeviceBlendState* blend;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    DrawRange range;
    const ShaderChannelBindings channels;
};

// The reference of a transfer: a memcpy of the same number of bytes between
// aligned buffers (see sys::Bytes).
inline void MemcpyReference(benchmark::State& state, size_t size)
{
    const sys::Bytes bytes(size, 7);
    sys::Bytes destination(size);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
