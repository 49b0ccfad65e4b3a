// Reads a mesh's vertex data from arbitrary bytes through the plain,
// byte-swapped and converting readers, then walks what was read the way
// the mesh does: every channel of every vertex, the byte-order swap, a
// copy and a resize. A damaged input must give errors, never a read or
// write outside the buffer.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Meshes/Tests/VertexDataReaders.h"
#include "Runtime/Meshes/VertexData.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool StartVertexDataFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    return true;
}

// Reads every byte the layout says a channel has, so that the sanitizer sees
// any that lie outside the buffer.
uint32_t TouchChannels(const VertexData& data)
{
    uint32_t sum = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const ChannelInfo& info = data.GetChannel(channel);
        const uint32_t bytes = GetVertexChannelFormatSize(info.format) * info.dimension;
        for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
        {
            const StridedPointer at = data.GetChannelPointer(channel, v);
            if (at.data == nullptr)
                break;
            for (uint32_t b = 0; b < bytes; ++b)
                sum += at.data[b];
        }
    }
    return sum;
}

void Exercise(VertexData& data)
{
    volatile uint32_t sink = TouchChannels(data);
    (void)sink;
    data.SwapByteOrder();
    const VertexData copy(data, kVertexChannelsAll);
    sink = TouchChannels(copy);
    uint32_t masks[kVertexStreamCount];
    ChannelFormat formats[kVertexChannelCount];
    data.GetStreamChannelMasks(masks);
    data.GetChannelFormats(formats);
    // One vertex more in the same layout, keeping the values.
    if (data.GetVertexCount() < 4096)
    {
        data.Resize(data.GetVertexCount() + 1, 0, 0, masks, formats);
        sink = TouchChannels(data);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static const bool started = StartVertexDataFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(input, size);
    for (VertexDataReaderKind kind : {kVertexDataReadPlain, kVertexDataReadSwapped, kVertexDataReadConverting})
    {
        VertexData data;
        ReadVertexData(data, blocks.Reader(), size, kind);
        Exercise(data);
    }
    return 0;
}
