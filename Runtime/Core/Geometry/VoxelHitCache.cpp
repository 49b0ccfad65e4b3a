#include "Runtime/Core/Geometry/VoxelHitCache.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/STLLabelAllocator.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <sparsehash/dense_hash_map>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr uint64_t kCellHashSeed = 0xdeadbeef186726feull;

struct CachedHit
{
    VoxelHitData hit;
    int32_t value0;
    int32_t value1;
};
static_assert(sizeof(CachedHit) == 24);

uint64_t HashCell(const int32_t cell[3])
{
    return MurmurHash64A(cell, 3 * sizeof(int32_t), kCellHashSeed);
}

uint64_t EmptyKey()
{
    const int32_t cell[3] = {INT_MAX, INT_MAX, INT_MAX};
    return HashCell(cell);
}

// floor(v) as a cell index; false for NaN and for what int32 cannot hold,
// whose conversion would be undefined.
bool CellIndex(float v, int32_t& out)
{
    const float f = std::floor(v);
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return false;
    out = static_cast<int32_t>(f);
    return true;
}

// The axis with the largest magnitude (x wins ties, then y), times 2, plus 1
// unless that component is positive.
uint64_t DirectionCode(const Vector3f& v)
{
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    int axis;
    if (ax >= ay && ax >= az)
        axis = 0;
    else if (ay >= az)
        axis = 1;
    else
        axis = 2;
    return static_cast<uint64_t>(axis * 2 + (v[axis] > 0.0f ? 0 : 1));
}

// The bucket comes from the key's upper half.
struct KeyHash
{
    size_t operator()(uint64_t key) const { return static_cast<size_t>(key >> 32); }
};

using HitMap = google::dense_hash_map<uint64_t, CachedHit, KeyHash, std::equal_to<uint64_t>,
                                      STLLabelAllocator<std::pair<const uint64_t, CachedHit>>>;
} // namespace

struct VoxelHitCache::Table
{
    HitMap map;
    uint64_t emptyKey;

    // No deleted key is set: nothing is erased, and a deleted key would make
    // a real one (the hash of the origin cell) unusable.
    Table() : emptyKey(EmptyKey()) { map.set_empty_key(emptyKey); }

    // False when the position cannot be cached.
    bool MakeKey(const Vector3f& p, const Vector3f& direction, float size, uint64_t& key) const
    {
        int32_t cell[3];
        if (!CellIndex(p.x / size, cell[0]) || !CellIndex(p.y / (4.0f * size), cell[1]) ||
            !CellIndex(p.z / size, cell[2]))
            return false;
        key = HashCell(cell) ^ DirectionCode(direction);
        // The table reserves its empty key; such a voxel goes uncached.
        return key != emptyKey;
    }
};

VoxelHitCache::VoxelHitCache() : m_Table(KavelNew<Table>(kMemSTL))
{
    if (m_Table == nullptr)
        throw std::bad_alloc();
}

VoxelHitCache::~VoxelHitCache()
{
    KavelDelete(m_Table, kMemSTL);
}

bool VoxelHitCache::Store(const Vector3f& position, const Vector3f& direction, const VoxelHitData& hit, int32_t value0,
                          int32_t value1, float voxelSize)
{
    uint64_t key;
    if (!m_Table->MakeKey(position, direction, voxelSize, key))
        return false;
    try
    {
        CachedHit& entry = m_Table->map[key];
        entry.hit = hit;
        entry.value0 = value0;
        entry.value1 = value1;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // Growing the table failed (reported already); the particle casts its own ray.
        return false;
    }
}

bool VoxelHitCache::Find(const Vector3f& position, const Vector3f& direction, VoxelHitData& hit, int32_t& value0,
                         int32_t& value1, float voxelSize) const
{
    uint64_t key;
    if (!m_Table->MakeKey(position, direction, voxelSize, key))
        return false;
    const HitMap::const_iterator it = m_Table->map.find(key);
    if (it == m_Table->map.end())
        return false;
    hit = it->second.hit;
    value0 = it->second.value0;
    value1 = it->second.value1;
    return true;
}

size_t VoxelHitCache::GetEntryCount() const
{
    return m_Table->map.size();
}

size_t VoxelHitCache::GetBucketCount() const
{
    return m_Table->map.bucket_count();
}
