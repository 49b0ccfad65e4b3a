#include "Runtime/Core/Utilities/Crc32.h"

#include <array>
#include <cstring>

namespace
{
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the standard byte table; table k advances a byte k further, so
// eight bytes are folded per step (slicing by 8) with the same result.
constexpr CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
    {
        for (size_t k = 1; k < 8; ++k)
            tables[k][i] = tables[0][tables[k - 1][i] & 0xFFu] ^ (tables[k - 1][i] >> 8);
    }
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
} // namespace

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Little-endian word loads (x86-64, arm64).
    while (size >= 8)
    {
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= crc;
        crc = kCrcTables[7][low & 0xFFu] ^ kCrcTables[6][(low >> 8) & 0xFFu] ^ kCrcTables[5][(low >> 16) & 0xFFu] ^
              kCrcTables[4][low >> 24] ^ kCrcTables[3][high & 0xFFu] ^ kCrcTables[2][(high >> 8) & 0xFFu] ^
              kCrcTables[1][(high >> 16) & 0xFFu] ^ kCrcTables[0][high >> 24];
        p += 8;
        size -= 8;
    }
    for (size_t i = 0; i < size; ++i)
        crc = kCrcTables[0][(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}
