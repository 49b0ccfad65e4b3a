#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <algorithm>

UploadRingBuffer::UploadRingBuffer(uint32_t capacity)
    : m_Memory(static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemGfxDevice, capacity, 16))), m_Capacity(capacity)
{
}

UploadRingBuffer::~UploadRingBuffer()
{
    KAVEL_FREE(kMemGfxDevice, m_Memory);
}

uint8_t* UploadRingBuffer::AllocateRingSpace(uint32_t size)
{
    const uint32_t read = m_Read.load(std::memory_order_acquire);
    const uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t space = 0;
    uint32_t at = write;
    if (m_WrapCount.load(std::memory_order_acquire) != 0)
        // One byte stays free, so that a full ring never looks empty.
        space = read > write ? read - write - 1 : 0;
    else if (read <= write)
    {
        const uint32_t endSpace = m_Capacity - write;
        const uint32_t startSpace = read < write ? read : m_Capacity;
        if (endSpace >= size || startSpace < size)
            space = endSpace;
        else
            space = startSpace, at = 0;
    }
    if (space < size)
        return nullptr;
    if (at == 0 && write != 0)
    {
        m_WrapEnd.store(write, std::memory_order_release);
        m_Write.store(0, std::memory_order_release);
        m_WrapCount.fetch_add(1, std::memory_order_acq_rel);
    }
    m_Write.fetch_add(size, std::memory_order_acq_rel);
    return m_Memory + at;
}

void UploadRingBuffer::ReleaseRingSpace(uint32_t size)
{
    uint32_t read = m_Read.load(std::memory_order_relaxed);
    // The bytes before the wrap are all given back: the next ones start at 0.
    const auto followWrap = [&]
    {
        if (m_WrapCount.load(std::memory_order_acquire) != 0 && read == m_WrapEnd.load(std::memory_order_acquire))
        {
            read = 0;
            m_WrapCount.fetch_sub(1, std::memory_order_acq_rel);
        }
    };
    followWrap();
    read += size;
    followWrap();
    m_Read.store(read, std::memory_order_release);
}

uint32_t AsyncUploadRingCapacity(uint32_t requiredSize, int32_t megabytes)
{
    const uint64_t wanted = std::max<uint64_t>(requiredSize, uint64_t(std::max(megabytes, 0)) << 20);
    uint64_t capacity = 1;
    while (capacity < wanted)
        capacity <<= 1;
    return uint32_t(std::min<uint64_t>(capacity, 0x80000000u));
}
