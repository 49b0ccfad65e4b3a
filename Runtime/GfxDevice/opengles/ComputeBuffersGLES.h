#pragma once

// The GL device's compute records: compute buffers with their optional
// counters, compute constant buffers, the atomic-counter buffer that append
// and counter buffers share, and the random-write slots of pixel shaders.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <map>

class DataBufferGLES;

enum ComputeBufferFlagsGLES : int32_t
{
    kComputeBufferAppend = 0x2,
    kComputeBufferCounter = 0x4,
    kComputeBufferIndirectArguments = 0x100,
};

constexpr int32_t kRandomWriteSlotCount = 8;
// One 4-byte counter per slot of the shared atomic-counter buffer.
constexpr int32_t kAtomicCounterSlotCount = 256;

struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    int32_t flags = 0;
    uint64_t writeStamp = 0;
    DataBufferGLES* counter = nullptr; // append and counter buffers only
    int32_t counterBinding = -1;       // of the last bind with a counter
    int32_t atomicSlot = -1; // the slot of the shared buffer it last took
    uint64_t counterWriteStamp = 0;
};

struct ComputeStateGLES
{
    std::map<ComputeBufferID, ComputeBufferGLES> buffers;
    std::map<ComputeBufferID, DataBufferGLES*> constantBuffers;
    // A counter lives here while its buffer owns the slot, in its own counter buffer otherwise.
    DataBufferGLES* atomicBuffer = nullptr;
    ComputeBufferID atomicSlots[kAtomicCounterSlotCount] = {};
    TextureID randomWriteTextures[kRandomWriteSlotCount] = {};
    ComputeBufferID randomWriteBuffers[kRandomWriteSlotCount] = {};
};
