#pragma once

#include "Runtime/Animation/Kinetra/Memory/Allocator.h"

#include <cstddef>
#include <cstdint>

namespace kinetra::memory
{

// The blob allocator of one clip or controller: a chain of blocks handed out
// by bumping a position, freed only as a whole when the allocator goes. Not
// locked: one asset's allocator is used by one thread at a time.
class ChainedAllocator final : public Allocator
{
public:
    // Each block starts with this header; its data follows.
    struct Block
    {
        Block* next;
        // The block's data start, aligned to 16 bytes.
        uint8_t* data;
        size_t capacity;
    };

    static constexpr size_t kClipBlockSize = 4096;

    // blockSource: where the blocks come from; the labelled allocation with
    // label Animation when null (tests give another to see the blocks go).
    explicit ChainedAllocator(size_t blockSize = kClipBlockSize, Allocator* blockSource = nullptr);
    ~ChainedAllocator() override;
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    // Blob memory is freed only with the allocator.
    void Deallocate(void*) override {}
    // Appends a block of exactly size bytes and allocates from it next, so a
    // blob whose size is known lands in one block. 0 does nothing.
    void Reserve(size_t size);
    // Frees every block at once; the allocator then has none.
    void Release() { FreeAll(); }

    // Whether [begin, begin + bytes) lies inside one of the blocks.
    bool Holds(const void* begin, uint64_t bytes) const;

    const Block* GetHead() const { return m_Head; }
    const Block* GetTail() const { return m_Tail; }
    const uint8_t* GetCurrent() const { return m_Current; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    // A block with room for capacity bytes after its header; null on failure.
    Block* NewBlock(size_t capacity);
    void Append(Block* block);
    void FreeAll();

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Current = nullptr;
    size_t m_BlockSize;
    Allocator* m_BlockSource;
};

} // namespace kinetra::memory
