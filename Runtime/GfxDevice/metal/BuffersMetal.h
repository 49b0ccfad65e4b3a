#pragma once

// Engine buffers on Metal: one Metal buffer, or four that rotate once per
// frame when the buffer is rewritten often; and the vertex declarations.

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>

class MTLBuffer;

// The storage of one engine buffer.
struct MetalBufferSlots
{
    struct Slot
    {
        MTLBuffer* buffer = nullptr; // retained
        int64_t mappedOffset = -1;
        int64_t mappedSize = -1;
        int32_t frame = 0; // the frame counter when the slot was last taken into use
    };
    Slot slots[4];
    bool multiBuffered = false;
    int32_t currentSlot = 0;
    int32_t rotationFrame = 0;

    MetalBufferSlots() = default;
    MetalBufferSlots(const MetalBufferSlots&) = delete;
    MetalBufferSlots& operator=(const MetalBufferSlots&) = delete;
    ~MetalBufferSlots();
    MTLBuffer* Current() const { return slots[currentSlot].buffer; }
};

template <class Base> class BufferMetalImpl final : public Base
{
public:
    MetalBufferSlots storage;
};

// The storage behind an engine buffer of the Metal device.
MetalBufferSlots& GetMetalBufferSlots(GfxBuffer& buffer);
// The current Metal buffer of an engine buffer; null for none.
MTLBuffer* GetCurrentMetalBuffer(const GfxBuffer* buffer);

// A copy of the vertex layout it was made for; the pipeline key reads it.
struct VertexDeclarationMetal
{
    VertexChannelsDesc channels;
};

inline const VertexDeclarationMetal* ToMetal(const VertexDeclaration* declaration)
{
    return reinterpret_cast<const VertexDeclarationMetal*>(declaration);
}

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsDesc& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
