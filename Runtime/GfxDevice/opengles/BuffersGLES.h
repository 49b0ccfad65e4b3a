#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstddef>
#include <cstdint>

class DataBufferGLES;

// The GL device's index and vertex buffers: their data lives in a pooled GL
// buffer that is exchanged rather than waited on while the GPU still reads it.
template <class Base> class DrawBufferGLES : public Base
{
public:
    DrawBufferGLES();
    ~DrawBufferGLES() override;

    // The GL buffer name, 0 before the first update.
    uint32_t GetGLName() const;
    DataBufferGLES* GetDataBuffer() const { return m_Data; }
    int32_t GetUsage() const { return m_Usage; }

    void Update(int32_t usageMode, int32_t secondMode, size_t size, const void* data);
    // A size of 0 writes up to the end. Null when the buffer cannot be written this way.
    void* BeginWrite(size_t offset, size_t size);
    // Takes at most what BeginWrite reserved.
    void EndWrite(size_t bytesWritten);
    bool HasStagingCopy() const { return m_Staging.capacity() != 0; }
    // Uses the buffer in this frame, for the pool's recycling.
    void RecordUse();

    // Makes sure a GL buffer of at least the length is there that the GPU
    // no longer reads, taking another from the pool rather than waiting.
    void EnsureGLBuffer(size_t length);

private:
    void ReleaseData();

    DataBufferGLES* m_Data = nullptr;
    int32_t m_Usage;
    dynamic_array<uint8_t> m_Staging;
    uint8_t m_Mapped = 0;
    uint64_t m_WriteOffset = 0;
    uint64_t m_WriteSize = 0; // reserved by the current write
};

using IndexBufferGLES = DrawBufferGLES<IndexBuffer>;
using VertexBufferGLES = DrawBufferGLES<VertexBuffer>;

// The GL name behind an engine buffer of this device; 0 for none.
uint32_t GetGLBufferName(const GfxBuffer* buffer);

// A vertex declaration is the layout it was made for, read when a draw sets
// up its vertex input.
struct VertexDeclarationGLES
{
    VertexChannelsDesc channels;
};

inline const VertexDeclarationGLES* ToGLES(const VertexDeclaration* declaration)
{
    return reinterpret_cast<const VertexDeclarationGLES*>(declaration);
}

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsDesc& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
