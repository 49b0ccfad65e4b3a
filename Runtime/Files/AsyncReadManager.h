#pragma once

#include "Runtime/Core/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <string>

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadInProgress = 1, // queued or being served
    kAsyncReadFailed = 2,
    kAsyncReadNotQueued = 3,
};

enum AsyncReadKind : int32_t
{
    kAsyncReadBytes = 0,
    kAsyncReadCloseFile = 1,     // close the cached file of the path
    kAsyncReadCloseAllFiles = 2, // close every cached file
};

// One request to the asynchronous read manager. The caller owns it and must
// keep it (and its buffer) alive until it has completed; one thread at a time
// waits on it. Once the status has left kAsyncReadInProgress the buffer and
// the fields belong to the caller again, and the request may be queued anew.
struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    AsyncReadStatus GetStatus() const { return static_cast<AsyncReadStatus>(status.load(std::memory_order_acquire)); }

    std::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    void* buffer = nullptr;
    // Written under the manager's mutex; read without it only to test whether
    // the request is still in progress.
    std::atomic<int32_t> status{kAsyncReadNotQueued};
    int32_t kind = kAsyncReadBytes;
    // Guarded by the manager's mutex: a thread sleeps on the semaphore.
    bool waiting = false;
    Semaphore semaphore;
};

// Starts the process-wide manager and its "AsyncReadManager" thread; nothing
// happens when it exists already.
void CreateAsyncReadManager();
// Stops the thread, closes the cached files and destroys the manager.
void DestroyAsyncReadManager();

// Queues the request; the manager's thread serves requests one at a time in
// queue order. Without a manager the request fails at once (logged).
void QueueAsyncRead(AsyncReadCommand& command);
// Returns once the request is no longer in progress; at once for a request
// that was never queued or has completed.
void WaitForAsyncRead(AsyncReadCommand& command);
// Closes the manager's cached file of the path, so that the file can be
// replaced or deleted; waits for it.
void CloseAsyncReadFile(const char* path);
