#pragma once

// The staging memory of asynchronous texture uploads: one ring of bytes
// shared by every read in flight, taken from by the side that issues reads
// and given back, in the same order, by the side that uploads.

#include <atomic>
#include <cstdint>

class UploadRingBuffer
{
public:
    // Capacity: a power of two (16-byte aligned memory, label GfxDevice).
    explicit UploadRingBuffer(uint32_t capacity);
    ~UploadRingBuffer();
    UploadRingBuffer(const UploadRingBuffer&) = delete;
    UploadRingBuffer& operator=(const UploadRingBuffer&) = delete;

    // Size bytes at the write position, or at the start when the end is too
    // short and the start has room; null when neither has.
    uint8_t* AllocateRingSpace(uint32_t size);
    // Gives back the oldest size bytes still taken.
    void ReleaseRingSpace(uint32_t size);

    uint8_t* GetMemory() const { return m_Memory; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read.load(std::memory_order_acquire); }
    uint32_t GetWritePosition() const { return m_Write.load(std::memory_order_acquire); }
    uint32_t GetWrapCount() const { return m_WrapCount.load(std::memory_order_acquire); }

private:
    uint8_t* m_Memory;
    uint32_t m_Capacity;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
    std::atomic<uint32_t> m_WrapCount{0};
    // The write position at which the writer last went back to 0.
    std::atomic<uint32_t> m_WrapEnd{0};
};

// The ring capacity for the wanted size: max(megabytes MiB, the largest
// single request) rounded up to a power of two.
uint32_t AsyncUploadRingCapacity(uint32_t requiredSize, int32_t megabytes);
