#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/KavelDefaultAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"

// The allocator of the NewDelete label (the global operators new and delete):
// system heap blocks. The system heap cannot safely say whether a foreign or
// interior pointer is one of its blocks, so the blocks are kept by a default
// allocator of its own, whose address map answers Contains and whose headers
// give the sizes; its per-thread caches serve the small blocks that std
// containers make and free all the time without a lock. This allocator keeps
// no statistics of its own.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The size that was asked for.
    size_t GetBlockSize(const void* ptr) const override;
    // Gives the calling thread's cached blocks back.
    void DetachThread() override;

    // The default allocator that keeps the blocks; the memory manager's
    // common path goes to it directly.
    KavelDefaultAllocator<LowLevelAllocator>& GetBlocks() { return m_Blocks; }

private:
    KavelDefaultAllocator<LowLevelAllocator> m_Blocks;
};
