#pragma once

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstdint>

// Declarations are numbered addresses; the cache counts what it creates and destroys.
class FakeVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~FakeVertexDeclarationCache() override = default;

    std::atomic<int> created{0};
    int destroyed = 0;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsDesc&) override
    {
        return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(0x1000 + 16 * ++created));
    }
    void DestroyVertexDeclaration(VertexDeclaration*) override { ++destroyed; }
};

// A key whose channel has the given dimension, all else equal.
inline VertexChannelsDesc ChannelsWithDimension(int channel, uint8_t dimension)
{
    VertexChannelsDesc desc;
    desc.channels[0] = {0, 0, 0, 3};
    desc.channels[channel].dimension = dimension;
    return desc;
}
