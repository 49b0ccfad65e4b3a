#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Reverses a 2-, 4- or 8-byte value as a whole; 1-byte values stay.
template <class T> inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(&value, &v, 8);
    }
}

// Swaps count values of elementSize bytes in place.
void SwapEndianArray(void* data, size_t elementSize, size_t count);
