#pragma once

#include <cstdint>

// A 128-bit content hash: 16 bytes, also seen as four 32-bit or two 64-bit words.
union Hash128
{
    uint8_t bytes[16];
    uint32_t u32[4];
    uint64_t u64[2];
};
static_assert(sizeof(Hash128) == 16);

inline void Hash128Clear(Hash128& hash)
{
    hash.u64[0] = 0;
    hash.u64[1] = 0;
}
