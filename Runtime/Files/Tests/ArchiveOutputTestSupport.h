#pragma once

#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <random>

// Helpers of the tests that check archives the engine writes.
namespace archiveoutputtest
{
using archivebuilder::Bytes;

// The CRC-32 of zlib (reflected 0xEDB88320), bit by bit, written apart from
// the engine's table-driven one.
inline uint32_t ReferenceCrc32(const Bytes& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data)
    {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Bytes no compressor can shrink.
inline Bytes NoiseBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out)
        b = uint8_t(random());
    return out;
}

inline Bytes FileBytes(const std::string& path)
{
    const std::string text = ReadTextFile(path);
    return Bytes(text.begin(), text.end());
}
} // namespace archiveoutputtest
