#pragma once

// The probe positions of a realtime GI probe set: four floats a probe, the
// fourth handed to the lighting kit unchanged.

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"

#include <cstdint>
#include <vector>

class KavelGeoStream;

struct alignas(16) ProbeSetPosition
{
    float x, y, z, w;
};

struct ProbeSetPositions
{
    std::vector<ProbeSetPosition, LabeledAllocator<ProbeSetPosition>> positions{
        LabeledAllocator<ProbeSetPosition>(kMemDynamicArray)};
};

// The array object itself comes from the kit's allocator.
ProbeSetPositions* CreateProbeSetPositions();
// u32 count, then count × 16 bytes; a count that needs more bytes than the
// stream has left fails before anything is allocated.
bool ReadProbeSetPositions(ProbeSetPositions& positions, KavelGeoStream& stream);
void DestroyProbeSetPositions(ProbeSetPositions* positions);
