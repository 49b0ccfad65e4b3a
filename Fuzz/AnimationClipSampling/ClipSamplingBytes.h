#pragma once

// The byte layout that drives the clip sampling fuzz target, read by the
// target and written by its seed maker. Every value is read in order; past
// the end every byte reads as 0.

#include <cstdint>
#include <cstring>
#include <vector>

namespace clip_sampling_fuzz
{

class ClipSamplingBytes
{
public:
    ClipSamplingBytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t U8() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

struct ClipSamplingSeed
{
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
};

// Bit 0 of the stream mode: raw words instead of groups; bit 1: end the
// groups with the terminating group.
constexpr uint8_t kRawStream = 1;
constexpr uint8_t kTerminatedStream = 2;
// A slot index byte that leaves the slot unbound.
constexpr uint8_t kUnboundSlot = 0xFF;

} // namespace clip_sampling_fuzz
