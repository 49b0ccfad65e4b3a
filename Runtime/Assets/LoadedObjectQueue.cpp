/*
 * Moves fixed-size elements between two threads by the order of its atomic stores. Push copies the
 * bytes, then publishes the write offset, then the queued byte count; Peek reads these in the
 * opposite order, so whatever it finds announced is already written. Peek also moves the head past
 * blocks it has exhausted, which is why Pop relies on a Peek that returned an element just before
 * it.
 */
#include "Runtime/Assets/LoadedObjectQueue.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <bit>
#include <cstring>
#include <new>

BlockQueue::BlockQueue(size_t elementSize, size_t elementsPerBlock, MemLabelId label)
    : m_ElementSize(elementSize), m_BlockSize(std::bit_ceil(elementSize * elementsPerBlock)), m_Label(label)
{
    // The rounding can leave a tail too small for an element. With 24-byte elements, 1024 per
    // block, 24576 bytes round up to 32768 and the capacity is 1365 * 24 = 32760.
    m_BlockCapacity = (m_BlockSize / m_ElementSize) * m_ElementSize;
}

BlockQueue::~BlockQueue()
{
    Clear();
}

BlockQueue::Block* BlockQueue::NewBlock()
{
    void* memory = MallocWithLabel(sizeof(Block), alignof(Block), m_Label, kAllocateOptionNone, "", __LINE__);
    Block* block = new (memory) Block;
    block->data = static_cast<uint8_t*>(MallocWithLabel(m_BlockSize, 16, m_Label, kAllocateOptionNone, "", __LINE__));
    block->ownsData = true;
    block->label = m_Label;
    block->size = m_BlockSize;
    block->readOffset.store(0, std::memory_order_relaxed);
    block->writeOffset.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    m_BlockCount.fetch_add(1, std::memory_order_acq_rel);
    return block;
}

void BlockQueue::FreeBlock(Block* block)
{
    if (block->ownsData)
        FreeWithLabel(block->data, block->label);
    // The label lives inside the block, so it is copied before the destructor runs; freeing the
    // header still needs it.
    const MemLabelId label = block->label;
    block->~Block();
    FreeWithLabel(block, label);
    m_BlockCount.fetch_sub(1, std::memory_order_acq_rel);
}

void BlockQueue::Push(const void* element)
{
    if (m_Tail == nullptr)
    {
        m_Tail = NewBlock();
        m_Head.store(m_Tail, std::memory_order_release);
    }
    size_t offset = m_Tail->writeOffset.load(std::memory_order_relaxed);
    if (offset + m_ElementSize > m_BlockCapacity)
    {
        Block* block = NewBlock();
        // The old block's write offset is final before this link becomes visible, and the producer
        // does not touch that block afterwards, so the consumer may free it.
        m_Tail->next.store(block, std::memory_order_release);
        m_Tail = block;
        offset = 0;
    }
    std::memcpy(m_Tail->data + offset, element, m_ElementSize);
    m_Tail->writeOffset.fetch_add(m_ElementSize, std::memory_order_release);
    m_QueuedBytes.fetch_add(m_ElementSize, std::memory_order_release);
}

const void* BlockQueue::Peek()
{
    // The head is null until the first push; a nonzero count proves it was published, so the loop
    // can dereference it.
    if (m_QueuedBytes.load(std::memory_order_acquire) == 0)
        return nullptr;
    for (;;)
    {
        Block* head = m_Head.load(std::memory_order_acquire);
        const size_t read = head->readOffset.load(std::memory_order_relaxed);
        if (read < head->writeOffset.load(std::memory_order_acquire))
            return head->data + read;
        Block* next = head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return nullptr;
        // The producer filled this block before linking the next one: look
        // at its final write offset once more.
        if (read < head->writeOffset.load(std::memory_order_acquire))
            return head->data + read;
        // Read completely and left behind by the producer.
        m_Head.store(next, std::memory_order_release);
        FreeBlock(head);
    }
}

void BlockQueue::Pop()
{
    m_Head.load(std::memory_order_acquire)->readOffset.fetch_add(m_ElementSize, std::memory_order_relaxed);
    m_QueuedBytes.fetch_sub(m_ElementSize, std::memory_order_acq_rel);
}

void BlockQueue::Clear()
{
    Block* block = m_Head.load(std::memory_order_acquire);
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_acquire);
        FreeBlock(block);
        block = next;
    }
    // Back to the state before the first push, so the next Push starts a new chain.
    m_Head.store(nullptr, std::memory_order_release);
    m_Tail = nullptr;
    m_QueuedBytes.store(0, std::memory_order_release);
}

LoadedObjectQueue::LoadedObjectQueue()
    : m_IDs(sizeof(InstanceID), kElementsPerBlock, kMemSerialization),
      m_Uploads(sizeof(LoadedUploadEntry), kElementsPerBlock, kMemSerialization)
{
}
