#pragma once

// Handles the threaded client returns at once, before the render thread has
// made the real objects: the main thread fills their own fields, the thread
// that drives the real device fills and reads the real one.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class GpuSkinPoseBuffer;
struct ComputeProgram;
struct GeometryJobInstruction;

// The fields of a client buffer beside its GfxBuffer base.
class ThreadedBuffer
{
public:
    // The main thread's copy handed out by BeginBufferWrite; null while no
    // write is open.
    uint8_t* stagingData = nullptr;
    int64_t stagingOffset = 0;
    int64_t stagingSize = 0;
    // Null until the creating command has been replayed.
    GfxBuffer* realBuffer = nullptr;
};

// A client buffer is an index or a vertex buffer like any other.
class ThreadedIndexBuffer : public IndexBuffer, public ThreadedBuffer
{
};
class ThreadedVertexBuffer : public VertexBuffer, public ThreadedBuffer
{
};

// A new client buffer of the kind (label GfxThread).
GfxBuffer* NewThreadedBuffer(GfxBufferKind kind);
// The client fields of a client buffer; null for null.
ThreadedBuffer* GetThreadedBuffer(GfxBuffer* buffer);
// The real buffer a client buffer holds; null for null.
GfxBuffer* GetRealBuffer(GfxBuffer* buffer);
// Destroys and frees a client buffer; its real buffer is the caller's.
void DeleteThreadedBuffer(GfxBuffer* buffer);

// Handed out as a GpuSkinPoseBuffer.
struct ThreadedGPUSkinPoseBuffer
{
    int32_t boneCount = 0;
    // Null until created, and when the real device cannot skin on the GPU.
    GpuSkinPoseBuffer* realPoseBuffer = nullptr;
};
inline ThreadedGPUSkinPoseBuffer* GetThreadedPoseBuffer(GpuSkinPoseBuffer* handle)
{
    return reinterpret_cast<ThreadedGPUSkinPoseBuffer*>(handle);
}
inline GpuSkinPoseBuffer* GetRealPoseBuffer(GpuSkinPoseBuffer* handle)
{
    return handle != nullptr ? GetThreadedPoseBuffer(handle)->realPoseBuffer : nullptr;
}

// The skinning description with the client's handles replaced by the real ones.
struct GpuSkinningInfo;
GpuSkinningInfo ResolveSkinningHandles(const GpuSkinningInfo& skinning);

// Schedules geometry jobs on the real device's own table; the records name
// client buffers, whose real buffers are mapped.
void ScheduleRealGeometryJobs(GfxDevice& realDevice, void (*function)(void*), const GeometryJobInstruction* jobs,
                              int32_t count);

// Handed out as a ComputeProgramHandle (label GfxThread): the real program,
// null until the thread that drives the real device has made it.
struct ThreadedComputeProgramCell
{
    ComputeProgram* realProgram = nullptr;
};
inline ThreadedComputeProgramCell* GetComputeProgramCell(ComputeProgram* handle)
{
    return reinterpret_cast<ThreadedComputeProgramCell*>(handle);
}

// One constant buffer of the client (label GfxThread): the real buffer, 0
// until made, and the size asked for.
struct alignas(16) ThreadedConstantBufferCell
{
    ComputeBufferID realBuffer = 0;
    uint32_t size = 0;
};

// Handed out as a VertexDeclaration; made only by the shared cache.
struct ThreadedVertexDeclaration
{
    // Null until first used by the thread that drives the real device.
    VertexDeclaration* realDeclaration = nullptr;
    VertexChannelsDesc channels;
};
// The real declaration behind a wrapper, made through the real device on
// first use; only the thread that drives the real device calls it.
VertexDeclaration* ResolveVertexDeclaration(VertexDeclaration* wrapper, GfxDevice& realDevice);

// The one cache of declaration wrappers, shared by every client. Wrappers
// live until the cache goes; their real declarations belong to the real
// device's own cache and are never deleted through them.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~ThreadedVertexDeclarationCache() override;

    std::atomic<int32_t> refCount{1};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsDesc& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// Creates the shared cache or adds a reference to it.
ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache();
// Merges the cache's new declarations, drops a reference and destroys the
// cache with the last one.
void ReleaseThreadedVertexDeclarationCache();
// Null while no client exists.
ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache();
