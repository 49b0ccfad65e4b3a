/*
 * Keeps the data of index and vertex buffers in pooled GL buffers and hands out plain memory or a
 * mapped range for writing them. Update replaces the contents in one call, while BeginWrite and
 * EndWrite form a pair around a caller's own writes. Both ways go through EnsureGLBuffer, which
 * exchanges a buffer that is too small or in flight, so the GL name can change with a write and
 * has to be read again afterwards. That exchange relies on RecordUse having stamped the frame of
 * each draw. Vertex declarations are plain copies of their channel layout behind an opaque
 * pointer.
 */
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"

#include <algorithm>
#include <cstring>

namespace
{
// Engine usage modes (0 static, 1 dynamic, 2 stream, 3 copy) to pool usages.
int32_t MapUsage(const IndexBuffer*, int32_t mode)
{
    // Index modes 0 to 2 become usages 4 to 6; another mode, such as 3, falls back to 5, the
    // dynamic index usage.
    return mode >= 0 && mode <= 2 ? 4 + mode : 5;
}
int32_t MapUsage(const VertexBuffer*, int32_t mode)
{
    // Vertex modes equal their pool usage; one out of range becomes 1, dynamic.
    return mode >= 0 && mode <= 3 ? mode : 1;
}
// Index modes map to 4 to 6, so this usage is reached by vertex buffers alone.
constexpr int32_t kCopyUsage = 3;
} // namespace

// The null pointer is not read; its type picks the MapUsage overload for this kind of buffer.
template <class Base> DrawBufferGLES<Base>::DrawBufferGLES() : m_Usage(MapUsage(static_cast<Base*>(nullptr), 0)) {}

template <class Base> DrawBufferGLES<Base>::~DrawBufferGLES()
{
    ReleaseData();
}

template <class Base> uint32_t DrawBufferGLES<Base>::GetGLName() const
{
    return m_Data != nullptr ? m_Data->GetName() : 0;
}

template <class Base> void DrawBufferGLES<Base>::ReleaseData()
{
    // The pool takes ownership and parks the buffer while it is in flight, so the pointer must be
    // dropped here. GetGLName gives 0 until EnsureGLBuffer fetches another.
    if (m_Data != nullptr)
        DataBufferPoolGLES::Get().ReleaseBuffer(m_Data);
    m_Data = nullptr;
}

// An exchanged buffer does not bring its old contents along, so the caller has to write whatever
// the next draw reads.
template <class Base> void DrawBufferGLES<Base>::EnsureGLBuffer(size_t length)
{
    const int32_t size = static_cast<int32_t>(length);
    if (m_Data != nullptr)
    {
        // A buffer the GPU may still read is swapped for another, never waited on.
        if (m_Data->GetSize() < size || m_Data->IsInFlight())
            ReleaseData();
        else
        {
            // Copy buffers get their GL storage at once; the other usages wait for the first
            // Upload or Map.
            if (m_Usage == kCopyUsage)
                m_Data->EnsureSize(size);
            return;
        }
    }
    m_Data = DataBufferPoolGLES::Get().GetBuffer(size, m_Usage, false);
    if (m_Usage == kCopyUsage)
        m_Data->EnsureSize(size);
}

template <class Base>
void DrawBufferGLES<Base>::Update(int32_t usageMode, int32_t secondMode, size_t size, const void* data)
{
    this->secondMode = secondMode;
    // A pooled buffer's usage is fixed when it is made, so a change of mode needs a buffer of the
    // new usage. Releasing the old one makes EnsureGLBuffer fetch it.
    if (usageMode != this->usageMode)
    {
        this->usageMode = usageMode;
        m_Usage = MapUsage(static_cast<Base*>(nullptr), usageMode);
        ReleaseData();
    }
    this->size = size;
    EnsureGLBuffer(size);
    m_Data->Upload(0, static_cast<int32_t>(size), data);
}

template <class Base> void* DrawBufferGLES<Base>::BeginWrite(size_t offset, size_t size)
{
    // Cleared first, so that after a refused write EndWrite has no bytes to take.
    m_WriteSize = 0;
    if (size == 0 && offset <= this->size)
        size = this->size - offset;
    // The pointer handed out reaches offset + size: a larger range would be written past the block.
    if (offset > this->size || size > this->size - offset)
    {
        LogMessage("Illegal offset/size in BeginBufferWrite()", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    // With range mapping, modes 1 and 2 alone can be written this way; the others get null and
    // have to use Update.
    if (GetGLCaps().hasMapBufferRange)
    {
        uint32_t access = 0;
        if (this->usageMode == 1)
        {
            // The unsynchronized map needs no wait because a buffer in flight has just been
            // exchanged. The invalidate flag drops all old contents, including those outside the
            // range.
            EnsureGLBuffer(offset + size);
            access =
                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else if (this->usageMode == 2)
        {
            // Offset 0 starts a new pass and may exchange the buffer. Later offsets append to the
            // same one without invalidating it, so they must not touch bytes that pending draws
            // read.
            if (offset == 0)
                EnsureGLBuffer(this->size);
            access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
            return nullptr;
        // Reached by a stream write at a non-zero offset before there is a buffer.
        if (m_Data == nullptr)
            return nullptr;
        void* mapped = m_Data->Map(static_cast<int32_t>(offset), static_cast<int32_t>(size), access);
        // A failed map leaves nothing to flush or unmap.
        m_Mapped = mapped != nullptr ? 1 : 0;
        m_WriteOffset = offset;
        m_WriteSize = mapped != nullptr ? size : 0;
        return mapped;
    }
    // The staging block spans the whole buffer, so the offset indexes it directly. New bytes in it
    // are not initialized.
    m_Staging.resize_uninitialized(this->size);
    m_WriteOffset = offset;
    m_WriteSize = size;
    return m_Staging.data() + offset;
}

template <class Base> void DrawBufferGLES<Base>::EndWrite(size_t bytesWritten)
{
    // Only what was reserved at the start of the write is taken.
    bytesWritten = std::min<size_t>(bytesWritten, m_WriteSize);
    m_WriteSize = 0;
    if (m_Mapped != 0)
    {
        // The flush offset counts from the start of the mapped range, not of the buffer: 32 bytes
        // written at offset 64 are flushed as 0 and 32.
        m_Data->FlushMappedRange(0, static_cast<int32_t>(bytesWritten));
        m_Data->Unmap();
        m_Mapped = 0;
        return;
    }
    if (bytesWritten == 0)
        return;
    EnsureGLBuffer(m_WriteOffset + bytesWritten);
    m_Data->Upload(static_cast<int32_t>(m_WriteOffset), static_cast<int32_t>(bytesWritten),
                   m_Staging.data() + m_WriteOffset);
    if (this->usageMode == 0)
    {
        // A static buffer is not written again soon; its copy would only take memory.
        m_Staging = dynamic_array<uint8_t>(m_Staging.get_memory_label());
    }
}

template <class Base> void DrawBufferGLES<Base>::RecordUse()
{
    // Without this stamp IsInFlight would not see the draw, and the next write could land in
    // memory the GPU is reading.
    if (m_Data != nullptr)
        m_Data->RecordUse();
}

// The member definitions live in this source file, so both instantiations have to be made here for
// other files to link.
template class DrawBufferGLES<IndexBuffer>;
template class DrawBufferGLES<VertexBuffer>;

uint32_t GetGLBufferName(const GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return 0;
    // The kind decides the cast; whatever is not an index buffer is taken for a vertex buffer.
    if (buffer->GetKind() == kGfxBufferIndex)
        return static_cast<const IndexBufferGLES*>(buffer)->GetGLName();
    return static_cast<const VertexBufferGLES*>(buffer)->GetGLName();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsDesc& key)
{
    return reinterpret_cast<VertexDeclaration*>(new VertexDeclarationGLES{key});
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // Cast back to the type it was created as, so that delete runs on the real object.
    delete reinterpret_cast<VertexDeclarationGLES*>(declaration);
}
