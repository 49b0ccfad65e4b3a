#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A single-producer, single-consumer queue of fixed-size elements in a chain
// of blocks: the producer appends at the tail block and links a new block when
// it is full; the consumer reads from the head and frees a block once it has
// read it completely and a next one exists. Offsets and the byte count change
// atomically, so the two threads need no lock.
class BlockQueue
{
public:
    // Blocks are sized for elementsPerBlock elements, rounded up to a power of
    // two; a block holds as many whole elements as fit.
    BlockQueue(size_t elementSize, size_t elementsPerBlock, MemLabelId label);
    ~BlockQueue();
    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    // Producer side.
    void Push(const void* element);
    // Consumer side: the oldest element, or null when empty.
    const void* Peek();
    // Consumer side: drops the element Peek returned.
    void Pop();
    // Frees every block; neither side may be in use.
    void Clear();

    bool IsEmpty() const { return m_QueuedBytes.load(std::memory_order_acquire) == 0; }
    size_t GetQueuedBytes() const { return m_QueuedBytes.load(std::memory_order_acquire); }
    size_t GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    size_t GetBlockSize() const { return m_BlockSize; }
    // Bytes of whole elements one block holds.
    size_t GetBlockCapacity() const { return m_BlockCapacity; }

private:
    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemLabelId label;
        size_t size;
        std::atomic<size_t> readOffset;
        std::atomic<size_t> writeOffset;
        std::atomic<Block*> next;
    };

    Block* NewBlock();
    void FreeBlock(Block* block);

    size_t m_ElementSize;
    size_t m_BlockSize;
    size_t m_BlockCapacity;
    MemLabelId m_Label;
    std::atomic<Block*> m_Head{nullptr}; // consumer, published by the first push
    Block* m_Tail = nullptr;             // producer
    std::atomic<size_t> m_QueuedBytes{0};
    std::atomic<size_t> m_BlockCount{0};
};

// A texture whose upload to the device was started while it was read.
struct LoadedUploadEntry
{
    uint64_t uploadHandle[2];
    InstanceID instanceID;
};

// What the loading thread hands the main thread while a load runs: ids of
// objects usable early (textures, meshes, animation clips) and textures whose
// upload is under way.
class LoadedObjectQueue
{
public:
    static constexpr size_t kElementsPerBlock = 1024;

    LoadedObjectQueue();

    BlockQueue& GetIDQueue() { return m_IDs; }
    BlockQueue& GetUploadQueue() { return m_Uploads; }

    void PushID(InstanceID id) { m_IDs.Push(&id); }
    void PushUpload(const LoadedUploadEntry& entry) { m_Uploads.Push(&entry); }
    bool IsEmpty() const { return m_IDs.IsEmpty() && m_Uploads.IsEmpty(); }
    void Clear()
    {
        m_IDs.Clear();
        m_Uploads.Clear();
    }

private:
    BlockQueue m_IDs;
    BlockQueue m_Uploads;
};
