#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

// Hit data as the particle collision module hands it over.
struct VoxelHitData
{
    uint8_t bytes[16];
};

// Collision results keyed by a voxel of space (four times taller than wide)
// and the dominant axis and sign of the direction, so that particles close to
// each other and moving alike can share one ray cast. Entries are never
// erased. Positions whose voxel is NaN or outside the 32-bit cell range are
// not cached: Store and Find give false for them.
class VoxelHitCache
{
public:
    VoxelHitCache();
    ~VoxelHitCache();
    VoxelHitCache(const VoxelHitCache&) = delete;
    VoxelHitCache& operator=(const VoxelHitCache&) = delete;

    // Inserts or overwrites; true when the value is in the table afterwards.
    bool Store(const Vector3f& position, const Vector3f& direction, const VoxelHitData& hit, int32_t value0,
               int32_t value1, float voxelSize);
    bool Find(const Vector3f& position, const Vector3f& direction, VoxelHitData& hit, int32_t& value0, int32_t& value1,
              float voxelSize) const;

    size_t GetEntryCount() const;
    size_t GetBucketCount() const;

private:
    struct Table;
    Table* m_Table;
};
