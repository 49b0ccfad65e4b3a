/*
 * Hands out and takes back handles through a free list threaded through the slot array itself.
 * Allocate pops the head and raises that slot's generation; Free checks the handle and pushes its
 * slot back. The list ends in an index equal to the slot count, which tells Allocate that it must
 * grow the array.
 */
#include "Runtime/Core/Misc/HandleAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

HandleAllocator::HandleAllocator(MemLabelId label) : m_Slots(LabeledAllocator<uint32_t>(label)), m_FreeHead(1)
{
    // Fills reserved slot 0, so the size becomes 1 and matches the initial head: an empty list.
    m_Slots.push_back(kIndexMask);
}

HandleAllocator::~HandleAllocator()
{
    m_Slots.clear();
    m_Slots.shrink_to_fit();
    m_FreeHead = -1;
}

uint32_t HandleAllocator::Allocate()
{
    const uint32_t count = static_cast<uint32_t>(m_Slots.size());
    if (static_cast<uint32_t>(m_FreeHead) == count)
    {
        // A further slot would wrap the index back to the reserved slot 0.
        if (count > kMaxIndex)
        {
            LogMessage("HandleAllocator: all 24-bit handle indices are in use", 0, "", __LINE__, kLogModeError);
            return 0;
        }
        // The new slot links to the next count, which keeps the end-of-list rule after it is
        // popped.
        m_Slots.push_back((count + 1) & kIndexMask);
    }
    const uint32_t index = static_cast<uint32_t>(m_FreeHead);
    const uint32_t value = m_Slots[index];
    m_FreeHead = static_cast<int32_t>(value & kIndexMask);
    // A new slot starts at generation 0, so the first handle for index 1 is 0x01000001.
    const uint32_t generation = ((value >> 24) + 1) & 0xFFu;
    const uint32_t handle = index | generation << 24;
    m_Slots[index] = handle;
    return handle;
}

bool HandleAllocator::IsInUse(uint32_t index) const
{
    // A free slot links to another index, never to its own.
    return index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index;
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
}

void HandleAllocator::Free(uint32_t handle)
{
    const uint32_t index = handle & kIndexMask;
    // A handle with generation bits must match exactly; a bare index only needs a live slot.
    const bool accepted = (handle >> 24) != 0 ? IsValid(handle) : IsInUse(index);
    if (!accepted)
    {
        LogMessage(FormatString("HandleAllocator: freeing handle 0x%08x that is not in use", handle).c_str(), 0, "",
                   __LINE__, kLogModeError);
        return;
    }
    FreeSlot(index);
}

void HandleAllocator::FreeSlot(uint32_t index)
{
    // The generation stays while the link replaces the index: 0x01000001 freed with head 2 becomes
    // 0x01000002, and the next Allocate returns 0x02000001.
    m_Slots[index] = (m_Slots[index] & ~kIndexMask) | (static_cast<uint32_t>(m_FreeHead) & kIndexMask);
    m_FreeHead = static_cast<int32_t>(index);
}

void HandleAllocator::FreeAll()
{
    const uint32_t count = static_cast<uint32_t>(m_Slots.size());
    for (uint32_t index = 1; index < count; ++index)
    {
        if (IsInUse(index))
            FreeSlot(index);
    }
}
