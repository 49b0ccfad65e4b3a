#pragma once

// A dynamic vertex buffer in CPU memory for the benchmarks that draw through
// the device: it keeps the largest chunk's memory and hands it out again.

#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

class CpuChunkVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunkHandle* handle) override
    {
        if (m_Vertices.size() < static_cast<size_t>(stride) * maxVertices)
            m_Vertices = sys::Bytes(static_cast<size_t>(stride) * maxVertices);
        if (m_Indices.size() < maxIndices)
            m_Indices.resize(maxIndices);
        handle->vbPtr = m_Vertices.data();
        handle->ibPtr = m_Indices.data();
        handle->id = 0;
        ++m_HandedOutChunks;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    // The last chunk's vertex bytes, for rows that check what arrived.
    const sys::Bytes& Vertices() const { return m_Vertices; }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                   const DynamicVBODrawRange*, int32_t) override
    {
        benchmark::DoNotOptimize(static_cast<const uint8_t*>(handle.vbPtr)[0]);
        ++m_DrawnChunks;
    }
    // For the rows to check that they wrote and drew.
    uint64_t HandedOutChunks() const { return m_HandedOutChunks; }
    uint64_t DrawnChunks() const { return m_DrawnChunks; }

private:
    sys::Bytes m_Vertices; // aligned, as a device's mapped buffer is
    std::vector<uint16_t> m_Indices;
    uint64_t m_HandedOutChunks = 0;
    uint64_t m_DrawnChunks = 0;
};
