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

inline bool operator==(const Hash128& a, const Hash128& b)
{
    return a.u64[0] == b.u64[0] && a.u64[1] == b.u64[1];
}
inline bool operator!=(const Hash128& a, const Hash128& b)
{
    return !(a == b);
}
// Sorted sets of hashes order them by the first eight bytes, then the last
// eight, each read as an unsigned little-endian word (this machine's order).
inline bool operator<(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

inline void Hash128Clear(Hash128& hash)
{
    hash.u64[0] = 0;
    hash.u64[1] = 0;
}
