/*
 * Creates, fills and destroys a probe position array; reading checks the count against the stream
 * before it sizes the vector.
 */
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include "Platform/LightingKit/GeoBase.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

ProbeSetPositions* CreateProbeSetPositions()
{
    return Geo::GeoNew<ProbeSetPositions>();
}

void DestroyProbeSetPositions(ProbeSetPositions* positions)
{
    Geo::GeoDelete(positions);
}

bool ReadProbeSetPositions(ProbeSetPositions& positions, KavelGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // Dividing avoids overflow: with 40 bytes left, 40 / 16 allows 2 positions, so a count of 3 is
    // refused.
    if (uint64_t(count) > stream.BytesLeft() / sizeof(ProbeSetPosition))
        return false;
    if (positions.positions.capacity() < count)
        positions.positions.reserve(count);
    positions.positions.resize(count);
    // A short read fails with the vector already resized.
    return stream.Read(positions.positions.data(), sizeof(ProbeSetPosition), count) == count;
}
