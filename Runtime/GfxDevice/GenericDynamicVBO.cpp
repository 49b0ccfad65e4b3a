/*
 * Lends space in device vertex and index buffers to callers that produce geometry each frame, and
 * draws it. GetChunk opens a write at the current offset, the caller fills the returned pointers,
 * ReleaseChunk commits what was really written, and DrawChunk turns ranges within the chunk into
 * device ranges. The write offsets move only on commit, so a chunk must be released before the
 * next one is requested. What a handle refers to is held in file-wide record tables, which
 * NewFrame clears in turn.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TriangleLists.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

namespace
{
// 0 and 1: main-thread handles by frame parity; 2: handles of a buffer made
// off the main thread.
dynamic_array<DynamicVBOChunk> g_ChunkTables[3] = {dynamic_array<DynamicVBOChunk>(kMemRenderer),
                                                   dynamic_array<DynamicVBOChunk>(kMemRenderer),
                                                   dynamic_array<DynamicVBOChunk>(kMemRenderer)};

// The frame's parity picks the table, matching the one that NewFrame clears for that parity.
dynamic_array<DynamicVBOChunk>& TableOf(const DynamicVBOChunkHandle& handle)
{
    return g_ChunkTables[handle.frame < 0 ? 2 : (handle.frame & 1)];
}

// The record of a handle's id, or null when its table has none (a
// non-virtual lookup for this class's own calls).
[[gnu::always_inline]] inline DynamicVBOChunk* FindRecord(const DynamicVBOChunkHandle& handle)
{
    if (handle.id < 0)
        return nullptr;
    dynamic_array<DynamicVBOChunk>& table = TableOf(handle);
    // After a table is cleared its size is 0, so an old handle finds no record until the table has
    // grown past that id again.
    return size_t(handle.id) < table.size() ? &table[size_t(handle.id)] : nullptr;
}

// Grows the table to id + 1 records, new ones set to the default record.
[[gnu::noinline]] void GrowTable(dynamic_array<DynamicVBOChunk>& table, size_t id)
{
    // Growing can move the records, so a pointer or reference to one must not be held across a
    // call that may add records.
    table.resize_initialized(id + 1, DynamicVBOChunk(), true);
}

// The record of a valid handle's id, set to value; missing records up to it
// are made as new records first.
[[gnu::always_inline]] inline DynamicVBOChunk& SetRecord(const DynamicVBOChunkHandle& handle,
                                                         const DynamicVBOChunk& value)
{
    dynamic_array<DynamicVBOChunk>& table = TableOf(handle);
    const size_t id = size_t(handle.id);
    if (id >= table.size())
    {
        // Ids mostly come in order: the next record is appended.
        if (id == table.size() && id < table.capacity())
            return table.emplace_back(value);
        GrowTable(table, id);
    }
    return table[id] = value;
}

constexpr int32_t kMaxStackRanges = 62;

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    // Works for multiples that are not powers of two, as vertex strides often are: 100 rounded to
    // 24 is 123 / 24 = 5, times 24 = 120. A multiple of 0 leaves the value alone and avoids the
    // division.
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// A caller's range as a device range, before it is moved to the chunk's place.
DrawRange ToDeviceRange(const DynamicVBOChunk& record, const DynamicVBODrawRange& from)
{
    DrawRange to;
    to.topology = record.primitive;
    if (record.hasIndices)
    {
        to.firstIndexByte = int32_t(from.firstIndexByte);
        to.indexCount = int32_t(from.indexCount);
        // For indexed chunks baseVertex holds bytes for the moment, as does firstVertex in the
        // other branch; DrawChunkRanges later turns either one into a vertex number.
        to.baseVertex = int32_t(from.firstVertexByte);
    }
    else
        to.firstVertex = int32_t(from.firstVertexByte);
    to.vertexCount = int32_t(from.vertexCount);
    return to;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, BufferMode mode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(&device), m_Mode(mode), m_QuadIndices(kMemTempAlloc)
{
    m_Vertices.buffers.reserve(8);
    m_Indices.buffers.reserve(8);
    m_Vertices.minSize = minVertexBufferSize;
    m_Indices.minSize = minIndexBufferSize;
    // Tells NextBuffer to create index buffers for this set; the other set gets vertex buffers.
    m_Indices.index = true;
    // Reserved capacity lets SetRecord append in place for ids that arrive in order.
    for (dynamic_array<DynamicVBOChunk>& table : g_ChunkTables)
        table.reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (BufferSet* set : {&m_Vertices, &m_Indices})
        for (GfxBuffer* buffer : set->buffers)
            m_Device->DeleteBuffer(buffer);
    // The tables belong to the file and not to the object, so after this no handle has a record.
    for (dynamic_array<DynamicVBOChunk>& table : g_ChunkTables)
        table = dynamic_array<DynamicVBOChunk>(kMemRenderer);
}

size_t GenericDynamicVBO::GetChunkTableSize(const DynamicVBOChunkHandle& handle)
{
    return TableOf(handle).size();
}

// With create set, the table is grown to cover the id and a record always comes back, unless the
// id is negative. Without it this is a plain lookup that may return null.
DynamicVBOChunk* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.id < 0)
        return nullptr;
    if (!create)
        return FindRecord(handle);
    dynamic_array<DynamicVBOChunk>& table = TableOf(handle);
    if (size_t(handle.id) >= table.size())
        GrowTable(table, size_t(handle.id));
    return &table[size_t(handle.id)];
}

void GenericDynamicVBO::NewFrame(uint16_t frame)
{
    DynamicVBO::NewFrame(frame);
    // With consecutive frame numbers, this drops the records of two frames ago while those of the
    // previous frame stay readable. Table 2 has no such second half and is emptied each time.
    g_ChunkTables[frame & 1].clear();
    g_ChunkTables[2].clear();
    for (BufferSet* set : {&m_Vertices, &m_Indices})
    {
        // Buffers are kept for reuse and just rewound. A current of -1 means the set has no buffer
        // yet, and it must stay so for NextBuffer to create the first one.
        if (set->current != -1)
            set->current = 0;
        set->writeOffset = 0;
    }
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                                 DynamicVBOChunkHandle* handle)
{
    // A handle that is still valid keeps its id, so asking again with it replaces its record
    // instead of using up another id.
    if (handle->id < 0 || !IsChunkHandleValid(*this, *handle))
    {
        // Field by field: the pointers are cleared just below.
        const DynamicVBOChunkHandle fresh = AllocateChunkHandle(*this);
        handle->id = fresh.id;
        handle->frame = fresh.frame;
    }
    handle->vbPtr = handle->ibPtr = nullptr;
    // Written whole: a handle reused within the frame must not keep the
    // buffers of its last chunk.
    DynamicVBOChunk& record =
        SetRecord(*handle, {indexCount != 0, stride, vertexCount, indexCount, primitive, nullptr, nullptr, 0, 0});

    const uint32_t vertexBytes = stride * vertexCount;
    uint32_t indexBytes = indexCount * 2;
    bool failed = false;
    // Without native quads the caller fills a temporary array, and ReleaseChunk converts it to
    // triangles. Setting indexBytes to 0 skips the device index space here.
    if (primitive == kPrimitiveQuads && !GetGraphicsCaps().hasQuadPrimitives)
    {
        // The caller writes quad indices here; device index space is taken at release.
        m_QuadIndices.resize_uninitialized(indexCount);
        handle->ibPtr = indexCount != 0 ? m_QuadIndices.data() : nullptr;
        indexBytes = 0;
        failed = indexCount != 0 && handle->ibPtr == nullptr;
    }
    // A request for zero bytes leaves its pointer null and is not a failure. Once one step has
    // failed, the later ones are skipped.
    if (vertexBytes != 0 && !failed)
        failed = (handle->vbPtr = AcquireVertexSpace(vertexBytes, record)) == nullptr;
    if (indexBytes != 0 && !failed)
        failed = (handle->ibPtr = AcquireIndexSpace(indexBytes, record)) == nullptr;
    if (failed)
    {
        // Ends a write that was already begun, for instance on the vertex buffer when index space
        // ran out. Zero counts leave both write offsets where they were.
        CommitChunk(record, 0, 0);
        handle->vbPtr = handle->ibPtr = nullptr;
    }
    m_LastChunkSucceeded = !failed;
    return !failed;
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    DynamicVBOChunk* record = FindRecord(handle);
    if (record == nullptr)
        return;
    // The counts written replace those requested, so the unused tail goes back to the buffer. With
    // stride 24, asking for 100 vertices and writing 40 advances the offset by 960 bytes, not
    // 2400. The counts must not exceed the request, since no more space than that was opened.
    record->vertexCount = verticesWritten;
    record->indexCount = indicesWritten;
    if (record->primitive == kPrimitiveQuads && !GetGraphicsCaps().hasQuadPrimitives)
        ConvertQuads(handle, *record);
    CommitChunk(*record, record->vertexCount, record->indexCount);
}

void GenericDynamicVBO::ConvertQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunk& record)
{
    // Quads without indices use their vertices in order, so the vertex count stands in for the
    // index count.
    const uint32_t n = record.hasIndices ? record.indexCount : record.vertexCount;
    if (n == 0)
        return;
    // A trailing partial quad is dropped: 10 indices make 10 / 4 = 2 quads, thus 12 triangle
    // indices or 24 bytes.
    const uint32_t triangleIndices = n / 4 * 6;
    if (n >= 4)
    {
        uint16_t* triangles = static_cast<uint16_t*>(AcquireIndexSpace(triangleIndices * 2, record));
        if (triangles == nullptr)
        {
            // No room for the triangles: the chunk is committed empty and draws nothing.
            handle.ibPtr = nullptr;
            record.vertexCount = record.indexCount = 0;
            m_QuadIndices = dynamic_array<uint16_t>(kMemTempAlloc);
            return;
        }
        WriteQuadsAsTriangles(record.hasIndices ? m_QuadIndices.data() : nullptr, n, triangles);
        handle.ibPtr = triangles;
    }
    // From here the chunk is an indexed triangle chunk, even if the caller supplied no indices.
    // With one to three corners the index count is 0, and DrawChunk returns without drawing.
    record.indexCount = triangleIndices;
    record.primitive = kPrimitiveTriangles;
    record.hasIndices = true;
    // Replaces the temporary array by an empty one now that its contents have been converted.
    m_QuadIndices = dynamic_array<uint16_t>(kMemTempAlloc);
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                                  uint32_t availableChannels, VertexDeclaration* declaration,
                                  const DynamicVBODrawRange* ranges, int32_t rangeCount)
{
    const DynamicVBOChunk* record = FindRecord(handle);
    // A handle without a record, or a chunk with nothing to draw, is skipped silently.
    if (record == nullptr || record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;
    if (ranges == nullptr || rangeCount <= 0)
    {
        // The whole chunk, straight into the device range.
        DrawRange whole = ToDeviceRange(*record, {record->stride, 0, record->vertexCount, 0, record->indexCount});
        DrawChunkRanges(*record, channels, availableChannels, declaration, &whole, 1, record->stride);
        return;
    }
    DrawCallerRanges(*record, channels, availableChannels, declaration, ranges, rangeCount);
}

void GenericDynamicVBO::DrawCallerRanges(const DynamicVBOChunk& record, const ShaderChannelBindings& channels,
                                         uint32_t availableChannels, VertexDeclaration* declaration,
                                         const DynamicVBODrawRange* ranges, int32_t rangeCount)
{
    // Raw stack space: every range used is written below.
    alignas(DrawRange) unsigned char onStack[kMaxStackRanges * sizeof(DrawRange)];
    dynamic_array<DrawRange> onHeap(kMemTempAlloc);
    DrawRange* converted = reinterpret_cast<DrawRange*>(onStack);
    // Up to 62 ranges are converted on the stack; from 63 on, temporary heap memory takes them.
    if (rangeCount > kMaxStackRanges)
    {
        onHeap.resize_uninitialized(size_t(rangeCount));
        converted = onHeap.data();
    }
    for (int32_t i = 0; i < rangeCount; ++i)
        new (&converted[i]) DrawRange(ToDeviceRange(record, ranges[i]));
    // The first range's stride is used for the whole call, so the ranges passed together must
    // share one stride.
    DrawChunkRanges(record, channels, availableChannels, declaration, converted, rangeCount, ranges[0].stride);
}

[[gnu::always_inline]] inline void* GenericDynamicVBO::AcquireVertexSpace(uint32_t bytes, DynamicVBOChunk& record)
{
    return AcquireSpace<false>(bytes, record);
}

[[gnu::always_inline]] inline void* GenericDynamicVBO::AcquireIndexSpace(uint32_t bytes, DynamicVBOChunk& record)
{
    return AcquireSpace<true>(bytes, record);
}

template <bool kIndices>
[[gnu::always_inline]] inline void* GenericDynamicVBO::AcquireSpace(uint32_t bytes, DynamicVBOChunk& record)
{
    BufferSet& set = kIndices ? m_Indices : m_Vertices;
    // The quick test comes first, and NextBuffer runs when it refuses. Either way writeOffset ends
    // up at the start of the space, and it is CommitChunk that moves it past the data.
    GfxBuffer* buffer = FitInCurrentBuffer(set, bytes, record.stride);
    if (buffer == nullptr && (buffer = NextBuffer(set, bytes, record.stride)) == nullptr)
        return nullptr;
    // The buffer is noted in the record before the write begins, because CommitChunk finds the
    // buffers to close there.
    if constexpr (kIndices)
        record.indexBuffer = static_cast<IndexBuffer*>(buffer);
    else
        record.vertexBuffer = static_cast<VertexBuffer*>(buffer);
    return m_Device->BeginBufferWrite(buffer, set.writeOffset, bytes);
}

[[gnu::always_inline]] inline GfxBuffer* GenericDynamicVBO::FitInCurrentBuffer(BufferSet& set, uint32_t bytes,
                                                                               uint32_t stride)
{
    // Only packed mode with an existing buffer can take this path. On refusal the set is
    // unchanged, so NextBuffer starts from the same offset.
    if (m_Mode != kPackedBuffers || set.current < 0)
        return nullptr;
    // Starting at a multiple of the stride lets the chunk's position be expressed as a whole
    // vertex number when drawing.
    const uint32_t offset = RoundUp(set.writeOffset, stride);
    GfxBuffer* buffer = set.buffers[size_t(set.current)];
    // The same tests as the full step: room before the end, no re-specifying.
    if (offset + bytes >= buffer->size || buffer->size < std::max(bytes, set.minSize))
        return nullptr;
    set.writeOffset = offset;
    return buffer;
}

// Chooses the buffer for a chunk, creating or resizing it as needed, and leaves the set's offset
// at the place to write. Null means that no buffer of sufficient size could be had.
GfxBuffer* GenericDynamicVBO::NextBuffer(BufferSet& set, uint32_t bytes, uint32_t stride)
{
    if (m_Mode == kBufferPerChunk)
    {
        // In this mode a chunk has a buffer to itself and begins at offset 0.
        ++set.current;
        set.writeOffset = 0;
    }
    else if (set.current == -1)
        set.current = 0;
    else
    {
        set.writeOffset = RoundUp(set.writeOffset, stride);
        // A chunk that would end exactly at the buffer's end goes to the next one too.
        if (set.writeOffset + bytes >= set.buffers[size_t(set.current)]->size)
        {
            ++set.current;
            set.writeOffset = 0;
        }
    }
    // Since current advances by one at a time, it can reach the end of the list but not pass it,
    // and the new buffer lands at exactly that position.
    if (size_t(set.current) == set.buffers.size())
    {
        GfxBuffer* created = set.index ? static_cast<GfxBuffer*>(m_Device->CreateIndexBuffer())
                                       : static_cast<GfxBuffer*>(m_Device->CreateVertexBuffer());
        if (created == nullptr)
        {
            // Steps back so that current again names an existing buffer, or is -1 when there is
            // none.
            --set.current;
            return nullptr;
        }
        set.buffers.push_back(created);
    }
    GfxBuffer* buffer = set.buffers[size_t(set.current)];
    const uint32_t wanted = std::max(bytes, set.minSize);
    // A buffer per chunk is resized whenever its size differs from the wanted one. Otherwise it is
    // only enlarged, to a power of two: 70000 bytes wanted become 131072.
    if (m_Mode == kBufferPerChunk ? buffer->size != wanted : buffer->size < wanted)
    {
        const size_t size = m_Mode == kBufferPerChunk ? wanted : std::bit_ceil(wanted);
        m_Device->UpdateBuffer(buffer, m_Mode, 1, size, nullptr, 0);
    }
    // The size is read again after the update, so a buffer that is still too small is reported as
    // a failure instead of being written beyond its end.
    return buffer->size < bytes ? nullptr : buffer;
}

[[gnu::always_inline]] inline void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunk& record,
                                                                      const ShaderChannelBindings& channels,
                                                                      uint32_t availableChannels,
                                                                      VertexDeclaration* declaration, DrawRange* ranges,
                                                                      int32_t count, uint32_t stride)
{
    // Adds the chunk's place in the buffer and converts bytes to a vertex number, rounding up. A
    // chunk at byte 120 with a range at byte 48 and stride 24 gives (168 + 23) / 24 = 7.
    const auto vertexOf = [&](int32_t byteOffset)
    { return stride == 0 ? 0 : int32_t((record.vertexByteOffset + uint32_t(byteOffset) + stride - 1) / stride); };
    for (int32_t i = 0; i < count; ++i)
    {
        // The ranges are changed in place, which is why the callers pass converted copies and not
        // the caller's own array.
        DrawRange& range = ranges[i];
        if (record.indexBuffer != nullptr)
        {
            // The vertex stream is bound at offset 0, so the ranges themselves have to carry the
            // chunk's position, in bytes for indices and in vertices for the rest.
            range.firstIndexByte += int32_t(record.indexByteOffset);
            range.baseVertex = vertexOf(range.baseVertex);
        }
        else
            range.firstVertex = vertexOf(range.firstVertex);
    }
    if ((channels.channelMask & ~availableChannels) == 0)
    {
        // The chunk has every channel the shader reads: its own stream alone.
        const VertexStreamBinding stream{record.vertexBuffer, stride, 0};
        m_Device->DrawBuffers(record.indexBuffer, &stream, 1, ranges, count, declaration, channels);
        return;
    }
    DrawWithDefaultStreams(record, channels, availableChannels, declaration, ranges, count, stride);
}

void GenericDynamicVBO::DrawWithDefaultStreams(const DynamicVBOChunk& record, const ShaderChannelBindings& channels,
                                               uint32_t availableChannels, VertexDeclaration* declaration,
                                               const DrawRange* ranges, int32_t count, uint32_t stride)
{
    // Finds the highest vertex number the ranges reach, counted from the start of the buffer,
    // because the streams share one vertex numbering. A base vertex of 7 with 4 vertices needs 11.
    // The 64-bit sum cannot overflow before it is clamped.
    int64_t verticesNeeded = 0;
    for (int32_t i = 0; i < count; ++i)
        verticesNeeded = std::max(verticesNeeded, int64_t(ranges[i].baseVertex) + int64_t(ranges[i].firstVertex) +
                                                      ranges[i].vertexCount);
    DrawStreams streams;
    // The chunk's own stream is added first, ahead of the streams of default data.
    streams.AddStream(record.vertexBuffer, stride);
    // Channels the shader reads but the chunk lacks come from the device's default data.
    if (!AddDefaultStreams(*m_Device, streams, uint32_t(std::clamp<int64_t>(verticesNeeded, 0, UINT32_MAX)),
                           channels.channelMask, availableChannels))
        return;
    m_Device->DrawBuffers(record.indexBuffer, streams.streams, streams.streamCount, ranges, count, declaration,
                          channels);
}

[[gnu::always_inline]] inline void GenericDynamicVBO::CommitChunk(DynamicVBOChunk& record, uint32_t vertexCount,
                                                                  uint32_t indexCount)
{
    const uint32_t vertexBytes = record.stride * vertexCount, indexBytes = indexCount * 2;
    // The offset is stored before it advances, so the record keeps the chunk's start and the set
    // moves on to the next free byte. It must still be the offset at which AcquireSpace opened the
    // write.
    record.vertexByteOffset = m_Vertices.writeOffset;
    m_Vertices.writeOffset += vertexBytes;
    record.indexByteOffset = m_Indices.writeOffset;
    m_Indices.writeOffset += indexBytes;
    // A buffer pointer is null when the chunk took no space of that kind, and then there is no
    // write to end.
    if (record.vertexBuffer != nullptr)
        m_Device->EndBufferWrite(record.vertexBuffer, vertexBytes);
    if (record.indexBuffer != nullptr)
        m_Device->EndBufferWrite(record.indexBuffer, indexBytes);
}
