#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The header in front of blocks taken straight from the system heap (the
// default allocator's blocks and the pool allocator's large blocks):
//   raw | padding (0xAA..., then its u32 length) | u64 size << 1 | padded | user
// A raw block of size + alignment - 1 + 8 bytes always has room for it.
namespace AllocationHeader
{
constexpr size_t kHeaderSize = 8;
constexpr uint8_t kPaddingByte = 0xAA;

inline size_t RawSize(size_t size, size_t alignment)
{
    return size + alignment - 1 + kHeaderSize;
}

// Bytes that bring raw + padding + 8 up to the alignment.
inline size_t PaddingFor(const void* raw, size_t alignment)
{
    return (alignment - 1) & (0 - (reinterpret_cast<uintptr_t>(raw) + kHeaderSize));
}

// Writes padding and header; answers the user block.
inline void* Write(void* raw, size_t size, size_t padding)
{
    uint8_t* bytes = static_cast<uint8_t*>(raw);
    uint64_t header = static_cast<uint64_t>(size) << 1;
    if (padding != 0)
    {
        std::memset(bytes, kPaddingByte, padding);
        if (padding >= sizeof(uint32_t))
        {
            const uint32_t length = static_cast<uint32_t>(padding);
            std::memcpy(bytes + padding - sizeof(uint32_t), &length, sizeof(length));
        }
        header |= 1;
    }
    std::memcpy(bytes + padding, &header, sizeof(header));
    return bytes + padding + kHeaderSize;
}

inline uint64_t Header(const void* user)
{
    uint64_t header;
    std::memcpy(&header, static_cast<const uint8_t*>(user) - kHeaderSize, sizeof(header));
    return header;
}

inline size_t BlockSize(const void* user)
{
    return static_cast<size_t>(Header(user) >> 1);
}

inline size_t Padding(const void* user)
{
    if ((Header(user) & 1) == 0)
        return 0;
    uint32_t length;
    std::memcpy(&length, static_cast<const uint8_t*>(user) - kHeaderSize - sizeof(length), sizeof(length));
    return length;
}

inline void* Raw(void* user)
{
    return static_cast<uint8_t*>(user) - kHeaderSize - Padding(user);
}
} // namespace AllocationHeader
