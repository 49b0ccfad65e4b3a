/*
 * Hands out memory by bumping a pointer through a linked chain of blocks, each taken from a block
 * source that defaults to one shared labelled allocator. Requests are served from the tail block
 * alone; when it is too short a new tail is appended and the rest of the old one stays unused.
 * Single allocations cannot be returned: FreeAll or the destructor releases the whole chain, so
 * the block source must outlive it.
 */
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace kinetra::memory
{

void* KinetraAllocator::Allocate(size_t size, size_t alignment)
{
    // Options 0: running out of memory is reported before null comes back.
    return MallocWithLabel(size, static_cast<int>(alignment), m_Label, kAllocateOptionNone, "", __LINE__);
}

void KinetraAllocator::Deallocate(void* block)
{
    if (block != nullptr)
        FreeWithLabel(block, m_Label);
}

namespace
{
constexpr size_t kBlockAlignment = 16;

// The mask needs a power-of-two alignment; 0 counts as 1. Address 35 at alignment 16 gives (35 +
// 15) & ~15 = 48.
uint8_t* AlignUp(uint8_t* p, size_t alignment)
{
    const uintptr_t a = alignment == 0 ? 1 : alignment;
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

KinetraAllocator& AnimationBlocks()
{
    static KinetraAllocator allocator(kMemAnimation);
    return allocator;
}
} // namespace

ChainedAllocator::ChainedAllocator(size_t blockSize, Allocator* blockSource)
    : m_BlockSize(blockSize), m_BlockSource(blockSource != nullptr ? blockSource : &AnimationBlocks())
{
}

ChainedAllocator::~ChainedAllocator()
{
    FreeAll();
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity)
{
    // Header, alignment slack and the capacity; a request that overflows
    // cannot be met.
    const size_t overhead = sizeof(Block) + kBlockAlignment;
    if (capacity > SIZE_MAX - overhead)
        return nullptr;
    void* memory = m_BlockSource->Allocate(capacity + overhead, kBlockAlignment);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    // Aligning skips at most 15 bytes, which the 16 of slack cover, so capacity bytes always
    // remain after data.
    block->data = AlignUp(reinterpret_cast<uint8_t*>(block + 1), kBlockAlignment);
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Tail == nullptr)
        m_Head = block;
    else
        m_Tail->next = block;
    m_Tail = block;
    m_Current = block->data;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (size > SIZE_MAX / 2 || alignment > SIZE_MAX / 2)
        return nullptr;
    // Worst-case padding is included, so the aligned result fits wherever the cursor stands: 10
    // bytes at alignment 8 need 17. The halved limits above keep this sum from wrapping.
    const size_t needed = size + alignment - 1;
    if (m_Tail == nullptr)
    {
        Block* head = NewBlock(m_BlockSize);
        if (head == nullptr)
            return nullptr;
        Append(head);
    }
    const size_t left = static_cast<size_t>(m_Tail->data + m_Tail->capacity - m_Current);
    if (needed > left)
    {
        Block* block = NewBlock(needed > m_BlockSize ? needed : m_BlockSize);
        if (block == nullptr)
            return nullptr;
        Append(block);
    }
    uint8_t* result = AlignUp(m_Current, alignment);
    m_Current = result + size;
    return result;
}

// The new block becomes the tail even if the current one has room. On failure nothing changes, and
// later allocations get blocks on demand.
void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    if (Block* block = NewBlock(size))
        Append(block);
}

bool ChainedAllocator::Holds(const void* begin, uint64_t bytes) const
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    for (const Block* block = m_Head; block != nullptr; block = block->next)
    {
        const uintptr_t first = reinterpret_cast<uintptr_t>(block->data);
        // Comparing by subtraction avoids overflow with huge byte counts: at offset 40 of 100, up
        // to 60 bytes pass. Capacity not yet handed out counts as held.
        if (start >= first && start - first <= block->capacity && bytes <= block->capacity - (start - first))
            return true;
    }
    return false;
}

void ChainedAllocator::FreeAll()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        Block* next = block->next;
        m_BlockSource->Deallocate(block);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Current = nullptr;
}

} // namespace kinetra::memory
