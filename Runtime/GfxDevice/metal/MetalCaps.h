#pragma once

#include <cstdint>

struct GraphicsCaps;
class MTLDevice;

// Fills the capability record for a Metal device (before the graphics device
// object exists). physicalMemoryMB <= 0 leaves the memory estimate as it is.
void FillMetalGraphicsCaps(GraphicsCaps& caps, const MTLDevice* device, int32_t physicalMemoryMB);
