#pragma once

#include <cstddef>
#include <cstdint>

// The reflected CRC-32 of IEEE 802.3 (zlib's crc32): begin, update over any
// number of ranges, finish.
inline uint32_t CrcBegin()
{
    return 0xFFFFFFFFu;
}
uint32_t CrcUpdate(uint32_t crc, const void* data, size_t size);
inline uint32_t CrcFinish(uint32_t crc)
{
    return ~crc;
}

// The same steps under the names the file and asset-bundle code uses.
inline uint32_t CRC32Begin()
{
    return CrcBegin();
}
inline uint32_t CRC32Update(uint32_t crc, const void* data, size_t size)
{
    return CrcUpdate(crc, data, size);
}
inline uint32_t CRC32Finish(uint32_t crc)
{
    return CrcFinish(crc);
}
