/*
 * Points GL vertex attributes at buffers for one draw, from the shader's input bindings and the
 * channel layout. Each input in the mask is followed to its channel and then to one of the draw's
 * streams or a default stream, and AttributeForInput says which attribute it feeds and how the
 * values are read. The attributes set are gathered in a bit mask, which the last loop uses to
 * disable the others above 0.
 */
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <algorithm>

namespace
{
constexpr int32_t kKindFloat = 0, kKindNormalized = 1, kKindInteger = 2;
constexpr int32_t kVertexFormatColor = 2, kVertexFormatInteger = 4;

// The GL attribute of a shader input and how it reads; -1 for none.
int32_t AttributeForInput(int32_t input, int32_t& kind)
{
    // Inputs 0 to 2 keep their number, 4 to 11 move down by one to close the gap left by 3, and 12
    // and up start again at 0: input 4 gives 3, 11 gives 10, 12 gives 0.
    kind = kKindFloat;
    if (input == 1 || input >= 12)
        kind = kKindNormalized;
    if (input <= 2)
        return input;
    if (input == 3)
        return -1;
    if (input <= 11)
        return input - 1;
    return input - 12;
}
} // namespace

void SetupVertexInputs(GLApi& api, const ShaderChannelBindings& bindings, const VertexChannelsDesc& channels,
                       const VertexStreamGLES* streams, uint32_t firstVertex, int32_t streamCount, int32_t vertexCount,
                       DefaultVertexStreamsGLES& defaults)
{
    const int32_t maxAttribs = std::min(GetGLCaps().maxVertexAttribs, kGLMaxVertexAttribs);
    uint32_t used = 0;
    const uint32_t mask = bindings.inputMask & ((1u << ShaderChannelBindings::kInputCount) - 1);
    for (int32_t input = 0; input < ShaderChannelBindings::kInputCount && (mask >> input) != 0; ++input)
    {
        if (((mask >> input) & 1) == 0)
            continue;
        const int32_t channel = bindings.channelForInput[input];
        if (channel < 0 || channel >= VertexChannelsDesc::kChannelCount)
            continue;
        const VertexChannelsDesc::Channel& desc = channels.channels[channel];
        // A stream number equal to streamCount asks for default data below, so only larger ones
        // are skipped here.
        if (desc.dimension == 0 || desc.stream > streamCount)
            continue;
        VertexStreamGLES stream;
        if (desc.stream == streamCount)
        {
            // No stream of its own: the device's default data stands in.
            if (vertexCount == 0)
                continue;
            stream = defaults.GetDefaultStream(channel == 1 || channel == 7 ? 1 : 0, vertexCount);
        }
        else
            stream = streams[desc.stream];
        if (stream.buffer == 0)
            continue;

        int32_t kind;
        const int32_t attribute = AttributeForInput(input, kind);
        if (attribute < 0)
        {
            ConsolePrintf("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (attribute >= maxAttribs)
        {
            ConsolePrintf("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        if (desc.format == kVertexFormatInteger)
            kind = kKindInteger;
        const int32_t components = desc.format == kVertexFormatColor ? 4 : desc.dimension;
        // Widened before the multiplication so the product cannot wrap at 32 bits: offset 12,
        // first vertex 100 and stride 32 give byte 3212.
        const uint64_t offset = desc.offset + static_cast<uint64_t>(firstVertex) * stream.stride;
        api.EnableVertexArrayAttrib(attribute, stream.buffer, kind, components, desc.format,
                                    static_cast<int32_t>(stream.stride), offset);
        used |= 1u << attribute;
    }
    // An input skipped above never sets its bit, so an attribute still enabled from an earlier
    // draw is switched off here.
    for (int32_t attribute = 1; attribute < maxAttribs; ++attribute)
        if ((used & (1u << attribute)) == 0)
            api.DisableVertexArrayAttrib(attribute);
}
