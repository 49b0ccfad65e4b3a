#pragma once

#include <cstddef>

// The fixed block of common type-tree names: 99 NUL-terminated names followed
// by one more NUL, 1043 bytes. The offsets of the names are part of the
// serialized file format, so the block never changes; the last byte is the
// empty string that the constant-string pool shares.
constexpr size_t kCommonStringBlockSize = 1043;
constexpr int kCommonStringCount = 99;
constexpr size_t kCommonStringEmptyOffset = 1042;

extern const char CommonStringBlock[kCommonStringBlockSize];

inline bool IsInCommonStringBlock(const char* p)
{
    // Compared as addresses: the block is one array.
    return reinterpret_cast<size_t>(p) >= reinterpret_cast<size_t>(CommonStringBlock) &&
           reinterpret_cast<size_t>(p) < reinterpret_cast<size_t>(CommonStringBlock + kCommonStringBlockSize);
}
