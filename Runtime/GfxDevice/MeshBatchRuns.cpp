/*
 * Splits a list of mesh entries, front to back, into neighbouring stretches that can be drawn
 * together. PlanMeshBatchRuns takes the first entry not yet placed, picks a kind for it and asks
 * the matching run-end function how far the stretch reaches; the next stretch starts there. Both
 * run-end functions compare a candidate with the first entry of the stretch, not with its
 * neighbour, and stop at the first mismatch, so entries are never reordered. The functions keep no
 * state between calls and work from the records passed in.
 */
#include "Runtime/GfxDevice/MeshBatchRuns.h"

#include "Runtime/GfxDevice/DynamicBatching.h"

namespace
{
// Extra indices a strip costs: the odd-strip repeat of the first, and two
// degenerates plus that repeat for each one joined to it.
uint32_t StripIndicesForFirst(GfxPrimitiveType topology)
{
    return topology == kPrimitiveTriangleStrip ? 1 : 0;
}
uint32_t StripIndicesPerJoin(GfxPrimitiveType topology)
{
    return topology == kPrimitiveTriangleStrip ? kStripJoinIndices : 0;
}

bool SameChannelsUnderMask(const MeshBatchEntry& a, const MeshBatchEntry& b, uint32_t channelMask)
{
    // Channels outside the mask may differ: with mask 1011, meshes that have 0111 and 0011 both
    // reduce to 0011 and match.
    return (a.meshChannelMask & channelMask) == (b.meshChannelMask & channelMask);
}

// Same strides and every channel of the mask in the same stream at the same place.
bool SameStreamLayout(const MeshBatchEntry& a, const MeshBatchEntry& b, uint32_t channelMask)
{
    // All four strides must agree, even for a stream that no channel of the mask uses.
    for (int stream = 0; stream < 4; ++stream)
        if (a.streamStrides[stream] != b.streamStrides[stream])
            return false;
    for (int channel = 0; channel < VertexChannelsDesc::kChannelCount; ++channel)
    {
        if (((channelMask >> channel) & 1u) == 0)
            continue;
        const VertexChannelsDesc::Channel& x = a.channels.channels[channel];
        const VertexChannelsDesc::Channel& y = b.channels.channels[channel];
        if (x.stream != y.stream || x.offset != y.offset)
            return false;
    }
    return true;
}

// Colour and texture coordinates are copied as they are, so they must agree.
bool SameCopiedFormats(const MeshBatchEntry& a, const MeshBatchEntry& b, uint32_t channelMask)
{
    // Relies on colour and the texture coordinates having consecutive channel numbers. Formats of
    // channels outside this range are not compared here.
    for (int channel = kVertexChannelColor; channel <= kVertexChannelTexCoord3; ++channel)
    {
        if (((channelMask >> channel) & 1u) == 0)
            continue;
        const VertexChannelsDesc::Channel& x = a.channels.channels[channel];
        const VertexChannelsDesc::Channel& y = b.channels.channels[channel];
        if (x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}
} // namespace

uint32_t GetMeshBatchChannelMask(const ShaderChannelBindings& channels)
{
    return GetContiguousBatchChannelMask(channels.channelMask);
}

size_t FindStaticBatchRunEnd(const MeshBatchEntry* entries, size_t count, size_t first, uint32_t channelMask)
{
    // Read without a check, so first must be below count.
    const MeshBatchEntry& head = entries[first];
    // The total is 64 bits wide because several 32-bit counts together can pass what 32 bits hold.
    uint64_t indices = head.indexCount;
    size_t end = first + 1;
    for (; end < count; ++end)
    {
        const MeshBatchEntry& next = entries[end];
        if (!next.hasMesh || next.staticBatchIndex != head.staticBatchIndex || next.topology != head.topology ||
            !SameChannelsUnderMask(head, next, channelMask))
            break;
        bool sameStreams = true;
        for (int stream = 0; stream < 4; ++stream)
            sameStreams = sameStreams && next.streamBuffers[stream] == head.streamBuffers[stream] &&
                          next.streamStrides[stream] == head.streamStrides[stream];
        if (!sameStreams)
            break;
        // The candidate is counted before the limit is tested. If it goes over, end still points
        // at it and it opens the next stretch. The first entry is not tested, so one that passes
        // the limit by itself still gives a run of one.
        indices += next.indexCount + StripIndicesPerJoin(head.topology);
        if (indices > kStaticBatchMaxIndices)
            break;
    }
    return end;
}

bool CanStartDynamicBatch(const MeshBatchEntry& entry, bool runMayBatch)
{
    // The index limit is strict here, while FindDynamicBatchRunEnd lets a run of several reach it
    // exactly. The cast makes the sum 64-bit, so a huge index count cannot wrap to a small one and
    // pass.
    return entry.hasMesh && entry.staticBatchIndex == 0 && !entry.deformed && entry.topology != kPrimitiveLineStrip &&
           static_cast<uint64_t>(entry.indexCount) + StripIndicesForFirst(entry.topology) < kDynamicBatchMaxIndices &&
           runMayBatch && !entry.materialDisablesBatching && entry.canDynamicBatch;
}

size_t FindDynamicBatchRunEnd(const MeshBatchEntry* entries, size_t count, size_t first, uint32_t channelMask)
{
    const MeshBatchEntry& head = entries[first];
    uint64_t vertices = head.vertexCount;
    // For strips with a join cost of 3, meshes of 10 and 8 indices count as 11 and then 11 + 8 + 3
    // = 22.
    uint64_t indices = static_cast<uint64_t>(head.indexCount) + StripIndicesForFirst(head.topology);
    size_t end = first + 1;
    for (; end < count; ++end)
    {
        const MeshBatchEntry& next = entries[end];
        if (next.excludedFromBatching || next.staticBatchIndex != 0 || !next.hasMesh || next.deformed ||
            next.topology != head.topology || !next.canDynamicBatch)
            break;
        vertices += next.vertexCount;
        indices += next.indexCount + StripIndicesPerJoin(head.topology);
        if (vertices > kDynamicBatchMaxVertices || indices > kDynamicBatchMaxIndices)
            break;
        if (!SameStreamLayout(head, next, channelMask) || !SameCopiedFormats(head, next, channelMask) ||
            !SameChannelsUnderMask(head, next, channelMask))
            break;
    }
    return end;
}

std::vector<MeshBatchRun> PlanMeshBatchRuns(const MeshBatchEntry* entries, size_t count, bool runMayBatch,
                                            uint32_t channelMask)
{
    std::vector<MeshBatchRun> runs;
    size_t index = 0;
    while (index < count)
    {
        const MeshBatchEntry& entry = entries[index];
        // The fallback covers exactly one entry and the run-end functions return at least index +
        // 1, so the loop moves forward whichever branch is taken.
        MeshBatchRun run{kMeshBatchAlone, index, index + 1};
        if (!entry.hasMesh)
            run.kind = kMeshBatchSkip;
        else if (entry.staticBatchIndex != 0)
            run = {kMeshBatchStatic, index, FindStaticBatchRunEnd(entries, count, index, channelMask)};
        else if (CanStartDynamicBatch(entry, runMayBatch))
        {
            const size_t end = FindDynamicBatchRunEnd(entries, count, index, channelMask);
            // A batch of one gains nothing from joining, so that entry keeps the fallback. A
            // static run of one stays static.
            if (end - index >= 2)
                run = {kMeshBatchDynamic, index, end};
        }
        runs.push_back(run);
        // Runs cover the list without gap or overlap: two entries of one static batch, one without
        // a mesh and one single give ends 2, 3 and 4. An empty list gives no runs.
        index = run.end;
    }
    return runs;
}

uint32_t GetBatchTransformFlags(uint32_t transformType)
{
    // Only the non-uniform scale bit is carried over; other bits of the transform type have no
    // effect on the result.
    return (transformType & kTransformNonUniformScale) != 0 ? kBatchTransformNonUniformScale : 0;
}
