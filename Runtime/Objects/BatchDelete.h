#pragma once

#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>

// Objects deleted in batches leave the object model on the main thread; their
// destructors and the freeing of their memory run later on the
// "BatchDeleteObjects" thread. A destructor must therefore touch no
// main-thread-only state.
struct BatchDelete
{
    static constexpr uint32_t kMaxBatchSize = 256;

    uint32_t capacity = 0;
    uint32_t count = 0;
    // Inside the deletion thread's stream, or in local when no thread runs.
    Object** objects = nullptr;
    Object* local[kMaxBatchSize];
};

// Starts and ends the deletion thread (engine start-up and shutdown). Ending
// it waits until every submitted batch is deleted.
void InitializeBatchDelete();
void CleanupBatchDelete();
bool IsBatchDeleteRunning();
// Main thread only. Returns once every batch committed so far is deleted; the
// thread keeps running.
void WaitForBatchDeleteIdle();

// Main thread only. Without a running deletion thread the batch is deleted on
// the committing thread instead, so that nothing leaks.
void BeginBatchDelete(BatchDelete& batch, uint32_t wantedCount);
// Persistent objects are forgotten by the persistent manager first, unless
// `keepFileIdentity`: an unloaded asset keeps its id's place in its file, so
// a reference to it loads it again. A full batch is committed and a new one
// of 256 begun.
void AddToBatchDelete(Object* object, BatchDelete& batch, bool keepFileIdentity = false);
// Takes the batch's objects out of the id map under its lock and hands them
// to the deletion thread.
void CommitBatchDelete(BatchDelete& batch);
// Unloads the objects of the ids that are still loaded, in batches; their
// files keep them (what the unused-asset collection unloads loads again).
void BatchDeleteObjects(const InstanceID* ids, int32_t count);
