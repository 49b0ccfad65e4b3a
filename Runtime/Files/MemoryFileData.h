#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A reference-counted byte store in memory; the last ReleaseWithLabel frees
// it. Every kind guards its bytes with its own mutex, so a reader and a
// writer may run on different threads.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelId label) : m_Label(label) {}
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    MemLabelId GetLabel() const { return m_Label; }

    // Direct access to all the bytes; the data stays locked until Unlock.
    virtual bool Lock(void*& pointer) = 0;
    virtual void Unlock(void* pointer) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* buffer) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* data) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;

protected:
    MemLabelId m_Label;
};

// One growable block; it may borrow the caller's bytes without copying.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With a buffer and a length the data stands on those bytes (freed with
    // the label only when ownership is taken); a length without a buffer
    // reserves that many bytes.
    SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t length, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void*& pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

private:
    // Owned memory of at least the capacity; copies borrowed bytes over.
    bool Reserve(uint64_t capacity);

    Mutex m_Mutex;
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
    bool m_Owned = true;
};

// Fixed-size blocks, allocated when first written; unwritten blocks read as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(void*& pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Block slots in use, and whether a slot has memory (for inspection).
    size_t GetBlockSlotCount();
    bool HasBlock(size_t index);

private:
    Mutex m_Mutex;
    uint64_t m_BlockSize;
    std::vector<uint8_t*, LabeledAllocator<uint8_t*>> m_Blocks;
    uint64_t m_Size = 0;
};

// The hand-over between a producer and a consumer thread: a sequential
// writer appends blocks, the reader gives back the blocks it no longer needs.
// In blocking mode a writer waits while more than seven blocks are held.
// Reads never wait.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    RingBufferMemoryFileData(MemLabelId label, uint64_t blockSize);
    ~RingBufferMemoryFileData() override;

    bool Lock(void*& pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

    // On: writers may wait. Off: a waiting writer goes on; call it when the
    // consumer stops, or the producer may wait for ever.
    void SetBlocking(bool blocking);
    // Gives back the blocks that lie wholly before the position.
    void ReleaseBefore(uint64_t position);

    uint64_t GetDiscardedOffset();
    uint64_t GetHeldBytes();

private:
    using BlockList = std::vector<uint8_t*, LabeledAllocator<uint8_t*>>;

    Mutex m_Mutex;
    uint64_t m_DiscardedOffset = 0;
    BlockList m_Held;
    BlockList m_Free;
    uint64_t m_HeldBytes = 0;
    uint64_t m_BlockSize;
    std::atomic<bool> m_Closing{false};
    std::atomic<bool> m_NonBlocking{true};
    Semaphore m_Semaphore;
};
