#pragma once

// The readers' stream helpers: little-endian fields and blocks whose length
// comes from outside, read in bounded steps so that a damaged length costs no
// more memory than the bytes the stream really holds.

#include "Platform/LightingKit/GeoBase.h"

#include <vector>

namespace Geo
{
using GeoBytes = std::vector<u8, GeoStlAllocator<u8>>;

// False on a short read (the stream's ok flag tells a failed stream apart).
bool ReadStreamU32(IGeoStream& stream, u32& value);
// Reads length bytes into out; false when the stream ends first.
bool ReadStreamBytes(IGeoStream& stream, u64 length, GeoBytes& out);

// Reads fields out of a block in memory; every read is bounded by the block.
class BlockReader
{
public:
    BlockReader(const u8* data, size_t size) : m_Data(data), m_Size(size) {}
    bool U32(u32& v);
    bool S32(s32& v);
    bool F32(float& v);
    bool Guid(GeoGuid& g);
    // True when at least count items of itemSize bytes are left.
    bool Holds(u64 count, u64 itemSize) const { return itemSize == 0 || count <= (m_Size - m_Pos) / itemSize; }
    bool AtEnd() const { return m_Pos == m_Size; }

private:
    const u8* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};
} // namespace Geo
