#pragma once

// A threaded client over a real device that draws nothing, for benchmarks
// of the client's main-thread cost.

#include "Benchmarks/CpuChunkVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Bytes from the C heap, 64-byte aligned: a copy between two such buffers
// runs at the library's best speed whatever the build placed around them
// (glibc's memcpy of 4-256 KiB is many times slower when the destination
// lies a few bytes past the source modulo 64, as std::vector buffers may).
class AlignedBytes
{
public:
    explicit AlignedBytes(size_t size)
        : m_Size(size), m_Data(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64)))
    {
        if (m_Data == nullptr)
            throw std::bad_alloc();
    }
    ~AlignedBytes() { std::free(m_Data); }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;

    uint8_t* data() { return m_Data; }
    const uint8_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }

private:
    size_t m_Size;
    uint8_t* m_Data;
};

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
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t, int32_t, size_t size, const void* data, uint32_t) override
    {
        if (buffer != nullptr)
            buffer->size = size;
        benchmark::DoNotOptimize(data);
    }
    void FinishRendering() override {}
    // Reuses its memory: the test fake zero-fills every chunk and keeps every stamp.
    DynamicVBO* CreateDynamicVBO() override { return new CpuChunkVBO(); }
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

// The reference of a transfer: a memcpy of the same number of bytes.
inline void MemcpyReference(benchmark::State& state, size_t size)
{
    const std::vector<uint8_t> bytes(size, 7);
    std::vector<uint8_t> destination(size);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
