/*
 * Destroys objects in batches, splitting each destroy in two: the committing thread unregisters
 * the objects under the id-map lock, then a worker thread runs destructors and frees memory. A
 * batch is begun, filled and committed, and its pointer array lives directly in the ring stream
 * the worker reads. Without a worker, the batch uses its own local array and the commit deletes in
 * place.
 */
#include "Runtime/Objects/BatchDelete.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <algorithm>

namespace
{
constexpr uint32_t kBatchDeleteStreamSize = 0x100000;
// A batch count that stands for "signal this semaphore": every batch written
// before it has been deleted by then.
constexpr uint32_t kIdleMarker = 0xFFFFFFFFu;

struct BatchDeleteThread
{
    Thread thread;
    ThreadedStreamBuffer stream{ThreadedStreamBuffer::kModeRing, kBatchDeleteStreamSize};
};

// Null means no worker, in which case commits delete synchronously and waiting for idle returns at
// once.
BatchDeleteThread* g_BatchDeleteThread = nullptr;

void* BatchDeleteThreadLoop(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<BatchDeleteThread*>(userData)->stream;
    for (;;)
    {
        uint32_t count = 0;
        stream.ReadValueType(count);
        // Zero is the stop message, so a batch must announce at least one slot.
        if (count == 0)
            break;
        if (count == kIdleMarker)
        {
            Semaphore* done = nullptr;
            stream.ReadValueType(done);
            // The marker is released before signalling; the semaphore sits on the waiter's stack
            // and may be gone once the waiter wakes.
            stream.ReadReleaseData();
            done->Signal();
            continue;
        }
        Object* const* objects =
            static_cast<Object* const*>(stream.GetReadPointer(count * static_cast<uint32_t>(sizeof(Object*)), 8));
        for (uint32_t i = 0; i < count; ++i)
            Object::DeleteUnregisteredObject(objects[i]);
        // The slots are read in place, so their space goes back to the writer only after the last
        // delete.
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
} // namespace

void InitializeBatchDelete()
{
    if (g_BatchDeleteThread != nullptr)
        return;
    g_BatchDeleteThread = KavelNew<BatchDeleteThread>(kMemGarbageCollector);
    if (g_BatchDeleteThread == nullptr)
        return;
    g_BatchDeleteThread->thread.SetName("BatchDeleteObjects");
    g_BatchDeleteThread->thread.SetPriority(kBelowNormalPriority);
    g_BatchDeleteThread->thread.Run(&BatchDeleteThreadLoop, g_BatchDeleteThread);
}

void CleanupBatchDelete()
{
    if (g_BatchDeleteThread == nullptr)
        return;
    // The stop message queues behind earlier batches, so those are still deleted before the thread
    // exits.
    g_BatchDeleteThread->stream.WriteValueType<uint32_t>(0);
    g_BatchDeleteThread->stream.WriteSubmitData();
    g_BatchDeleteThread->thread.WaitForExit(false);
    KavelDelete(g_BatchDeleteThread, kMemGarbageCollector);
    g_BatchDeleteThread = nullptr;
}

void WaitForBatchDeleteIdle()
{
    if (g_BatchDeleteThread == nullptr)
        return;
    Semaphore done;
    g_BatchDeleteThread->stream.WriteValueType<uint32_t>(kIdleMarker);
    g_BatchDeleteThread->stream.WriteValueType<Semaphore*>(&done);
    g_BatchDeleteThread->stream.WriteSubmitData();
    done.WaitForSignal();
}

bool IsBatchDeleteRunning()
{
    return g_BatchDeleteThread != nullptr;
}

void BeginBatchDelete(BatchDelete& batch, uint32_t wantedCount)
{
    batch.capacity = std::min(wantedCount, BatchDelete::kMaxBatchSize);
    batch.count = 0;
    if (g_BatchDeleteThread == nullptr)
    {
        batch.objects = batch.local;
        return;
    }
    ThreadedStreamBuffer& stream = g_BatchDeleteThread->stream;
    // The capacity goes out before the final number of objects is known, and the worker will walk
    // that many slots.
    stream.WriteValueType<uint32_t>(batch.capacity);
    batch.objects =
        static_cast<Object**>(stream.GetWritePointer(batch.capacity * static_cast<uint32_t>(sizeof(Object*)), 8));
}

void AddToBatchDelete(Object* object, BatchDelete& batch, bool keepFileIdentity)
{
    if (object->IsPersistent())
    {
        // With keepFileIdentity the manager is not told, but the persistent flag is cleared either
        // way.
        if (!keepFileIdentity)
            if (IPersistentManager* manager = GetPersistentManagerInterface())
                manager->MakeObjectUnpersistent(object->GetInstanceID(), kDontDestroyFromFile);
        object->SetIsPersistent(false);
    }
    // A full batch is committed and a new one begun, so callers may add more than they asked for.
    if (batch.count == batch.capacity)
    {
        CommitBatchDelete(batch);
        BeginBatchDelete(batch, BatchDelete::kMaxBatchSize);
    }
    batch.objects[batch.count++] = object;
}

void CommitBatchDelete(BatchDelete& batch)
{
    Object::LockIDMap();
    for (uint32_t i = 0; i < batch.count; ++i)
        if (batch.objects[i] != nullptr)
            Object::UnregisterObjectLockHeld(batch.objects[i]);
    // Blanks unused slots, which would otherwise hold stale stream bytes read as pointers. If 5
    // slots were announced and 3 filled, slots 3 and 4 become null.
    std::fill(batch.objects + batch.count, batch.objects + batch.capacity, nullptr);
    Object::UnlockIDMap();

    if (batch.objects == batch.local)
    {
        for (uint32_t i = 0; i < batch.count; ++i)
            Object::DeleteUnregisteredObject(batch.objects[i]);
    }
    else if (g_BatchDeleteThread != nullptr)
    {
        // From here the worker may free the objects, so unregistering has to be finished first.
        g_BatchDeleteThread->stream.WriteSubmitData();
    }
    batch.objects = nullptr;
    batch.capacity = batch.count = 0;
}

void BatchDeleteObjects(const InstanceID* ids, int32_t count)
{
    for (int32_t start = 0; start < count; start += static_cast<int32_t>(BatchDelete::kMaxBatchSize))
    {
        // The loop condition keeps this at 1 or more, so no chunk is mistaken for the stop
        // message.
        const int32_t chunk = std::min(count - start, static_cast<int32_t>(BatchDelete::kMaxBatchSize));
        BatchDelete batch;
        BeginBatchDelete(batch, static_cast<uint32_t>(chunk));
        for (int32_t i = 0; i < chunk; ++i)
        {
            // Ids that are not in the map are skipped without triggering a load, which can leave a
            // batch partly filled.
            Object* object = Object::FindInIDMap(ids[start + i]);
            if (object != nullptr)
                AddToBatchDelete(object, batch, true);
        }
        CommitBatchDelete(batch);
    }
}
