#pragma once

// A block of GPU memory of count elements of stride bytes that shaders read
// and write; buffers of type 2 or 4 also carry a hidden 32-bit counter. The
// record owns one device buffer from construction to destruction; contents
// live in the device only. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class ComputeBuffer
{
public:
    // Types with a hidden counter.
    static constexpr uint32_t kCounterTypeMask = 6;

    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // Sends whole elements only, never more than the buffer holds.
    void SetData(const void* data, size_t length);
    void SetCounterValue(uint32_t value);
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t destinationOffset);
    // Binds the buffer as random-write target index, its counter reset to 0
    // unless asked to keep it.
    void SetAsRandomWriteTarget(int32_t index, bool preserveCounter);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetHandle() const { return m_Handle; }
    bool HasCounter() const { return (m_Type & kCounterTypeMask) != 0; }

    // The live buffers, newest first.
    static ComputeBuffer* GetFirstLive();
    ComputeBuffer* GetNextLive() const { return m_Next; }

private:
    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_Type;
    ComputeBufferID m_Handle = 0;
    ComputeBuffer* m_Previous = nullptr;
    ComputeBuffer* m_Next = nullptr;
};
