#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstdint>
#include <vector>

// Versioned 24-bit indices. A handle is index | generation << 24; each slot
// holds its own index while in use (the next free index while free) and its
// generation in the top byte. Slot 0 is reserved, so 0 is never a handle.
// One thread at a time.
class HandleAllocator
{
public:
    explicit HandleAllocator(MemLabelId label);
    ~HandleAllocator();
    HandleAllocator(const HandleAllocator&) = delete;
    HandleAllocator& operator=(const HandleAllocator&) = delete;

    // The last freed slot comes back first, with its next generation (255
    // wraps to 0). Returns 0, logged, when the 24-bit index space is used up.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Frees a live handle, or a bare index from AllocateIndex (generation 0)
    // whose slot is in use. Anything else (stale, repeated, out of range) is
    // logged and ignored, so the free list stays sound.
    void Free(uint32_t handle);
    // True when the slot at the handle's index holds exactly this handle.
    bool IsValid(uint32_t handle) const;
    // Frees every slot in use, from index 1 upwards; slots keep their generations.
    void FreeAll();
    // Slots ever used, the reserved slot 0 included.
    uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_Slots.size()); }

    static constexpr uint32_t kIndexMask = 0x00FFFFFFu;
    static constexpr uint32_t kMaxIndex = 0x00FFFFFEu;

private:
    bool IsInUse(uint32_t index) const;
    void FreeSlot(uint32_t index);

    std::vector<uint32_t, LabeledAllocator<uint32_t>> m_Slots;
    int32_t m_FreeHead;
};
