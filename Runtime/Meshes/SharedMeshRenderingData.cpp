/*
 * Builds the set of buffers a mesh draw binds and keeps results on the record they came from.
 * GetDrawStreams answers from a kept entry when the key matches and otherwise runs Assemble, which
 * takes the mesh's streams, those of an additional mesh, default streams for wanted channels still
 * missing, and last the vertex declaration. Changes to the record's buffers or format end in
 * ForgetAssembledStreams, because kept results hold raw buffer handles. Such changes must not
 * overlap with draws reading the record, while several draws may look up and keep entries at once.
 */
#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicBatching.h" // VertexChannel
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace
{
// Takes the handle by reference and nulls it even when no device exists, so a second call does
// nothing.
void DeleteOnDevice(GfxBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteBuffer(buffer);
    buffer = nullptr;
}

void LogTooManyDrawStreams()
{
    LogMessageOnce("A mesh draw needs more than four vertex streams; the draw is skipped", kLogModeError);
}

// Inline into the draw's assembly below as well as behind the public helpers.
inline bool AppendStreams(DrawStreams& streams, const SharedMeshRenderingData& rendering)
{
    int count = 0;
    // Streams must be filled without gaps: one that follows an empty slot is not counted and so
    // never bound.
    while (count < SharedMeshRenderingData::kStreamCount && rendering.GetVertexStream(count).buffer != nullptr)
        ++count;
    // Tested for the whole group before the first is added, so a failure leaves the set unchanged
    // and the loop below can ignore AddStream's result. Three streams present and two more make
    // five, which is refused.
    if (streams.streamCount + count > DrawStreams::kMaxStreams)
    {
        LogTooManyDrawStreams();
        return false;
    }
    for (int s = 0; s < count; ++s)
        streams.AddStream(rendering.GetVertexStream(s).buffer, rendering.GetVertexStream(s).stride);
    return true;
}

int32_t DefaultStreamMinVertices(uint32_t vertexCount)
{
    // A count above the int32_t maximum would turn negative in the cast, so it is capped first.
    return static_cast<int32_t>(std::min<uint32_t>(vertexCount, std::numeric_limits<int32_t>::max()));
}

// Records in defaultSlots (when given) the default buffer of each appended stream.
inline bool AddDefaults(GfxDevice& device, DrawStreams& streams, uint32_t vertexCount, uint32_t wantedChannels,
                        uint32_t availableChannels, uint32_t defaultableChannels, int8_t* defaultSlots = nullptr)
{
    // Only the low eight channel bits can call for a default stream. Wanted 0x2B, available 0x01
    // and defaultable 0x0F leave 0x0A, channels 1 and 3.
    const uint32_t missing = wantedChannels & ~availableChannels & defaultableChannels & 0xFFu;
    bool added[2] = {false, false};
    const int32_t minVertices = DefaultStreamMinVertices(vertexCount);
    // Clearing the lowest set bit each round visits channels in ascending order: 0x0A, then 0x08,
    // then done.
    for (uint32_t bits = missing; bits != 0; bits &= bits - 1)
    {
        const int channel = std::countr_zero(bits);
        const int slot = channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0;
        // One buffer serves all channels of its slot, so at most two default streams are appended.
        if (added[slot])
            continue;
        // This can fail after a first default stream went in, and nothing is taken back here;
        // Assemble empties the whole set in that case.
        if (streams.streamCount >= DrawStreams::kMaxStreams)
        {
            LogTooManyDrawStreams();
            return false;
        }
        VertexBuffer* buffer = device.GetDefaultVertexBuffer(slot, minVertices);
        // Must run before added[slot] is set, since the position is 0 while nothing was added and
        // 1 afterwards. Slot 1 needed first and slot 0 second records {1, 0}.
        if (defaultSlots != nullptr)
            defaultSlots[added[0] || added[1] ? 1 : 0] = static_cast<int8_t>(slot);
        streams.AddStream(buffer, GfxDevice::kDefaultVertexStride);
        added[slot] = true;
    }
    return true;
}
} // namespace

IndexBuffer* SharedMeshRenderingData::CreateIndexBuffer()
{
    // Without a device the record ends up with no index buffer and null is returned.
    GfxDevice* device = GetGfxDevice();
    m_IndexBuffer = device != nullptr ? device->CreateIndexBuffer() : nullptr;
    ForgetAssembledStreams();
    return m_IndexBuffer;
}

void SharedMeshRenderingData::DeleteIndexBuffer()
{
    // DeleteOnDevice needs a GfxBuffer pointer it can null, which an IndexBuffer pointer cannot
    // bind to; the member is therefore cleared by hand.
    GfxBuffer* buffer = m_IndexBuffer;
    DeleteOnDevice(buffer);
    m_IndexBuffer = nullptr;
    ForgetAssembledStreams();
}

void SharedMeshRenderingData::SetVertexStream(int stream, GfxBuffer* buffer, uint32_t stride)
{
    // Replaces the handle without deleting the old buffer; a caller that is done with that one
    // calls DeleteVertexBuffer first.
    m_Streams[stream].buffer = buffer;
    m_Streams[stream].stride = stride;
    ForgetAssembledStreams();
}

void SharedMeshRenderingData::DeleteVertexBuffer(int stream)
{
    DeleteOnDevice(m_Streams[stream].buffer);
    m_Streams[stream].stride = 0;
    ForgetAssembledStreams();
}

void SharedMeshRenderingData::CopyBufferHandles(const SharedMeshRenderingData& source)
{
    // Nothing counts these handles. Once one record deletes a buffer, the other still holds the
    // dead handle, so only one of them may do the deleting.
    m_IndexBuffer = source.m_IndexBuffer;
    std::copy(source.m_Streams, source.m_Streams + kStreamCount, m_Streams);
    m_VertexFormat = source.m_VertexFormat;
    ForgetAssembledStreams();
}

void SharedMeshRenderingData::KeepAssembledStreams(const AssembledStreamsKey& key, const AssembledStreams& value) const
{
    for (AssembledEntry& entry : m_Assembled)
    {
        // The plain load spares taken entries an atomic write; the exchange then lets exactly one
        // thread win a free entry. Two threads may keep the same key in two entries, which costs a
        // place but returns equal results.
        if (entry.claimed.load(std::memory_order_relaxed) || entry.claimed.exchange(true, std::memory_order_acquire))
            continue;
        entry.availableAndDefaultable = key.availableAndDefaultable;
        entry.value = value;
        // Stored last, so a reader that sees the key also sees the value. It is never 0, the mark
        // of an empty entry, because Assemble refuses a mesh without vertices and the upper half
        // holds the vertex count.
        entry.key.store(key.wantedAndVertexCount, std::memory_order_release);
        return;
    }
}

void SharedMeshRenderingData::ForgetAssembledStreams()
{
    for (AssembledEntry& entry : m_Assembled)
    {
        // Relaxed order is enough, as no draw may be reading the record now. Freeing the claim
        // makes the entry usable again; otherwise four results would fill the record for good.
        entry.key.store(0, std::memory_order_relaxed);
        entry.claimed.store(false, std::memory_order_relaxed);
    }
}

void SharedMeshRenderingData::ReleaseBuffers()
{
    DeleteIndexBuffer();
    for (int stream = 0; stream < kStreamCount; ++stream)
        DeleteVertexBuffer(stream);
    m_VertexFormat = nullptr;
    ForgetAssembledStreams();
}

bool AppendMeshStreams(DrawStreams& streams, const SharedMeshRenderingData& rendering)
{
    return AppendStreams(streams, rendering);
}

bool AddDefaultStreams(GfxDevice& device, DrawStreams& streams, uint32_t vertexCount, uint32_t wantedChannels,
                       uint32_t availableChannels)
{
    return AddDefaults(device, streams, vertexCount, wantedChannels, availableChannels,
                       GetGraphicsCaps().autoVertexChannels);
}

bool AddDefaultStreamsForRange(GfxDevice& device, DrawStreams& streams, const DrawRange& range, uint32_t wantedChannels,
                               uint32_t availableChannels)
{
    // Summed in 64 bits because baseVertex may be negative: base -10, first 4 and count 100 reach
    // vertex 94, while base -200 gives -96, which is clamped to 0.
    const int64_t reached = static_cast<int64_t>(range.baseVertex) + range.firstVertex + range.vertexCount;
    const uint32_t vertexCount = static_cast<uint32_t>(std::clamp<int64_t>(reached, 0, UINT32_MAX));
    return AddDefaultStreams(device, streams, vertexCount, wantedChannels, availableChannels);
}

namespace
{
enum class Assembly
{
    kRefused, // out emptied: nothing uploaded, or too many streams
    // A valid result, with neither an index buffer nor a stream to bind; unlike a refusal it may
    // be kept.
    kNothingToDraw,
    kDrawable,
};

// The assembly itself; assembled (when given) receives the result and where
// the default buffers went when the assembly is not refused.
inline Assembly Assemble(const SharedMeshData& mesh, const SharedMeshRenderingData& rendering,
                         const SharedMeshData* additionalMesh, const SharedMeshRenderingData* additionalRendering,
                         uint32_t wantedChannels, uint32_t defaultableChannels, bool append, DrawStreams& out,
                         SharedMeshRenderingData::AssembledStreams* assembled)
{
    GfxDevice* device = GetGfxDevice();
    VertexFormat* format = rendering.GetVertexFormat();
    // A vertex count without channels has no data behind it (stored data
    // may claim billions) and uploads nothing: it must not size default streams.
    if (device == nullptr || format == nullptr || mesh.GetVertexCount() == 0 ||
        mesh.m_VertexData.GetChannelMask() == 0)
    {
        // Empties the set in append mode too, so streams the caller gathered earlier are lost and
        // the whole draw has to be skipped.
        out = DrawStreams();
        return Assembly::kRefused;
    }
    // Appending keeps the caller's index buffer, streams and declaration and adds geometry streams
    // only; default streams and the declaration belong to the non-append call.
    if (!append)
    {
        out.indexBuffer = rendering.GetIndexBuffer();
        out.streamCount = 0;
    }
    uint32_t available = mesh.m_VertexData.GetChannelMask();
    const VertexFormat* second = nullptr;
    bool fits = AppendStreams(out, rendering);
    if (fits && additionalMesh != nullptr && additionalRendering != nullptr)
    {
        const int32_t before = out.streamCount;
        fits = AppendStreams(out, *additionalRendering);
        // The additional mesh's channels count only if it really brought a stream. Otherwise they
        // would pass as available and get no default stream, although no buffer feeds them.
        if (out.streamCount > before)
        {
            available |= additionalMesh->m_VertexData.GetChannelMask();
            second = additionalRendering->GetVertexFormat();
        }
    }
    // Taken before defaults are added: with two geometry streams the defaults begin at stream 2,
    // which is where a kept result is refreshed later.
    const int32_t firstDefault = out.streamCount;
    int8_t defaultSlots[2] = {-1, -1};
    if (fits && !append)
        fits = AddDefaults(*device, out, mesh.GetVertexCount(), wantedChannels, available, defaultableChannels,
                           defaultSlots);
    if (!fits)
    {
        // Also drops whatever was appended before the limit was hit, so that no partial set can be
        // drawn.
        out = DrawStreams();
        return Assembly::kRefused;
    }
    if (!append)
        out.declaration = format->GetVertexDeclaration(wantedChannels, second);
    const bool drawable = out.indexBuffer != nullptr || out.streamCount > 0;
    if (assembled != nullptr)
    {
        assembled->streams = out;
        assembled->firstDefaultStream = static_cast<int8_t>(firstDefault);
        assembled->defaultSlots[0] = defaultSlots[0];
        assembled->defaultSlots[1] = defaultSlots[1];
        assembled->drawable = drawable;
    }
    return drawable ? Assembly::kDrawable : Assembly::kNothingToDraw;
}
} // namespace

bool AssembleMeshStreams(const SharedMeshData& mesh, const SharedMeshRenderingData& rendering,
                         const SharedMeshData* additionalMesh, const SharedMeshRenderingData* additionalRendering,
                         uint32_t wantedChannels, bool append, DrawStreams& out)
{
    return Assemble(mesh, rendering, additionalMesh, additionalRendering, wantedChannels,
                    GetGraphicsCaps().autoVertexChannels, append, out, nullptr) == Assembly::kDrawable;
}

bool GetDrawStreams(const MeshRenderingNodeData& node, uint32_t wantedChannels, DrawStreams& out)
{
    if (node.meshData == nullptr || node.renderingData == nullptr)
    {
        out = DrawStreams();
        return false;
    }
    const SharedMeshData& mesh = *node.meshData;
    const SharedMeshRenderingData& rendering = *node.renderingData;
    const uint32_t defaultable = GetGraphicsCaps().autoVertexChannels;
    // Two-mesh draws are assembled each time: the key describes this record's own mesh and says
    // nothing of the second one.
    if (node.additionalMeshData != nullptr && node.additionalRenderingData != nullptr)
        return Assemble(mesh, rendering, node.additionalMeshData, node.additionalRenderingData, wantedChannels,
                        defaultable, false, out, nullptr) == Assembly::kDrawable;

    // Everything the assembly reads besides the record itself; the
    // declaration for a format and wanted mask never changes once made.
    SharedMeshRenderingData::AssembledStreamsKey key;
    // The count is widened before the shift, which would otherwise push it out of 32 bits. Wanted
    // channels 0x3 with 24 vertices give 0x1800000003.
    key.wantedAndVertexCount = wantedChannels | uint64_t(mesh.GetVertexCount()) << 32;
    key.availableAndDefaultable = mesh.m_VertexData.GetChannelMask() | uint64_t(defaultable) << 32;
    GfxDevice* device = GetGfxDevice();
    // Without a device a kept result is not used; the assembly below then refuses and empties out.
    if (const SharedMeshRenderingData::AssembledStreams* kept = rendering.FindAssembledStreams(key);
        kept != nullptr && device != nullptr)
    {
        out = kept->streams;
        // The device may have replaced or must grow its default buffers.
        const int32_t minVertices = DefaultStreamMinVertices(mesh.GetVertexCount());
        // Stops at the first -1. With firstDefaultStream 2 and slots {1, -1}, only stream 2 gets a
        // current buffer, from slot 1; the geometry streams stay as kept.
        for (int i = 0; i < 2 && kept->defaultSlots[i] >= 0; ++i)
            out.streams[kept->firstDefaultStream + i].buffer =
                device->GetDefaultVertexBuffer(kept->defaultSlots[i], minVertices);
        return kept->drawable;
    }
    // A refusal is not kept: its error is logged by the assembly.
    SharedMeshRenderingData::AssembledStreams assembled{};
    const Assembly result =
        Assemble(mesh, rendering, nullptr, nullptr, wantedChannels, defaultable, false, out, &assembled);
    // A result with nothing to draw is kept as well, so the next such draw returns false without
    // assembling.
    if (result != Assembly::kRefused)
        rendering.KeepAssembledStreams(key, assembled);
    return result == Assembly::kDrawable;
}
