/*
 * Translates the handles given out by the client into the objects of the real device. Buffer and
 * pose buffer wrappers are only read for their real pointer here, while a vertex declaration makes
 * its real object the first time it is resolved. Declaration wrappers live in one
 * reference-counted cache, so acquire and release calls must come in pairs. A mutex orders
 * creation and destruction of that cache, and lookups read an atomic pointer.
 */
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The release store and the acquire loads work as a pair: a thread that sees the pointer also sees
// the constructed cache.
std::atomic<ThreadedVertexDeclarationCache*> g_DeclarationCache{nullptr};

// Creation and destruction of the shared cache; lookups take no lock.
Mutex& DeclarationCacheMutex()
{
    // Built on the first call, so it is ready whatever the order of static initialization.
    static Mutex mutex;
    return mutex;
}
} // namespace

GfxBuffer* NewThreadedBuffer(GfxBufferKind kind)
{
    if (kind == kGfxBufferIndex)
        return KavelNew<ThreadedIndexBuffer>(kMemGfxThread);
    return KavelNew<ThreadedVertexBuffer>(kMemGfxThread);
}

GpuSkinningInfo ResolveSkinningHandles(const GpuSkinningInfo& skinning)
{
    // The copy keeps all other settings; only the four handles are swapped. Handles whose creation
    // has not been replayed resolve to null.
    GpuSkinningInfo real = skinning;
    real.source.buffer = GetRealBuffer(skinning.source.buffer);
    real.destination = GetRealBuffer(skinning.destination);
    real.poseBuffer = GetRealPoseBuffer(skinning.poseBuffer);
    real.skinStream = GetRealBuffer(skinning.skinStream);
    return real;
}

ThreadedBuffer* GetThreadedBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    // The client hands out only its own buffers, so the kind tells the class.
    if (buffer->GetKind() == kGfxBufferIndex)
        return static_cast<ThreadedIndexBuffer*>(buffer);
    // The cast has to pass through the derived class: ThreadedBuffer is its second base, so its
    // address differs from that of the GfxBuffer part.
    return static_cast<ThreadedVertexBuffer*>(buffer);
}

GfxBuffer* GetRealBuffer(GfxBuffer* buffer)
{
    ThreadedBuffer* threaded = GetThreadedBuffer(buffer);
    return threaded != nullptr ? threaded->realBuffer : nullptr;
}

void DeleteThreadedBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Deleted as the class that NewThreadedBuffer made and under the same memory label.
    if (buffer->GetKind() == kGfxBufferIndex)
        KavelDelete(static_cast<ThreadedIndexBuffer*>(buffer), kMemGfxThread);
    else
        KavelDelete(static_cast<ThreadedVertexBuffer*>(buffer), kMemGfxThread);
}

VertexDeclaration* ResolveVertexDeclaration(VertexDeclaration* wrapper, GfxDevice& realDevice)
{
    if (wrapper == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* threaded = reinterpret_cast<ThreadedVertexDeclaration*>(wrapper);
    // Takes no lock, which is why one thread alone may resolve. Later calls return the stored
    // pointer.
    if (threaded->realDeclaration == nullptr)
        threaded->realDeclaration = realDevice.GetVertexDeclaration(threaded->channels);
    return threaded->realDeclaration;
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Has to happen in this destructor: once the base destructor runs, virtual calls no longer
    // reach this class's DestroyVertexDeclaration.
    Clear();
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsDesc& channels)
{
    ThreadedVertexDeclaration* declaration = KavelNew<ThreadedVertexDeclaration>(kMemGfxThread);
    declaration->channels = channels;
    return reinterpret_cast<VertexDeclaration*>(declaration);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    KavelDelete(reinterpret_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache()
{
    Mutex::AutoLock lock(DeclarationCacheMutex());
    ThreadedVertexDeclarationCache* cache = g_DeclarationCache.load(std::memory_order_acquire);
    if (cache != nullptr)
    {
        cache->refCount.fetch_add(1, std::memory_order_acq_rel);
        return *cache;
    }
    // A new cache starts with a count of 1, which is the creator's reference, so nothing is added
    // on this path.
    cache = KavelNew<ThreadedVertexDeclarationCache>(kMemGfxDevice);
    g_DeclarationCache.store(cache, std::memory_order_release);
    return *cache;
}

void ReleaseThreadedVertexDeclarationCache()
{
    Mutex::AutoLock lock(DeclarationCacheMutex());
    ThreadedVertexDeclarationCache* cache = g_DeclarationCache.load(std::memory_order_acquire);
    if (cache == nullptr)
        return;
    cache->MergePending();
    // fetch_sub returns the count before the subtraction: 2 means another client remains, 1 means
    // this was the last.
    if (cache->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Cleared before the deletion so that later lookups get null.
    g_DeclarationCache.store(nullptr, std::memory_order_release);
    KavelDelete(cache, kMemGfxDevice);
}

ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache()
{
    // Adds no reference; the caller needs one of its own for as long as it uses the result.
    return g_DeclarationCache.load(std::memory_order_acquire);
}

void ScheduleRealGeometryJobs(GfxDevice& realDevice, void (*function)(void*), const GeometryJobInstruction* jobs,
                              int32_t count)
{
    // The caller's records are const and keep their client handles, so the mapping is done on a
    // copy.
    dynamic_array<GeometryJobInstruction> real(kMemTempAlloc);
    real.assign(jobs, jobs + count);
    for (GeometryJobInstruction& job : real)
    {
        job.vertexBuffer = GetRealBuffer(job.vertexBuffer);
        job.indexBuffer = GetRealBuffer(job.indexBuffer);
    }
    realDevice.GetGeometryJobTable().Schedule(realDevice, function, real.data(), count);
}
