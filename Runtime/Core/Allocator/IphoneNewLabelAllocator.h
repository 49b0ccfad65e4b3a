#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

// The allocator of the NewDelete label (the global operators new and delete):
// plain system heap calls. It keeps a registry of the blocks it handed out,
// since the system heap cannot safely say whether a foreign or interior
// pointer is one of its blocks; the registry answers Contains and the sizes.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    // The size that was asked for.
    size_t GetBlockSize(const void* ptr) const override;

private:
    struct Entry
    {
        const void* ptr;
        size_t size;
    };

    // Open addressing with linear probing over system-heap memory (the
    // registry must not allocate through the operators it serves).
    bool Insert(const void* ptr, size_t size);
    bool Find(const void* ptr, size_t* size) const;
    bool Erase(const void* ptr);
    bool Grow();
    size_t Slot(const void* ptr) const;

    Entry* m_Table = nullptr;
    size_t m_Capacity = 0; // a power of two, or 0
    size_t m_Count = 0;
    mutable Mutex m_Mutex;
};
