#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstddef>

namespace kinetra::memory
{

// The allocation interface of the animation code: records and blobs take
// their memory through it, so the owner chooses where it comes from.
class Allocator
{
public:
    virtual ~Allocator() = default;
    // Null when the memory cannot be had.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;
};

// Hands every request to the labelled allocation. Embedded by value in its
// user; it keeps no record of its blocks, so destroying it frees nothing.
class KinetraAllocator final : public Allocator
{
public:
    explicit KinetraAllocator(MemLabelId label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    const MemLabelId m_Label;
};

} // namespace kinetra::memory
