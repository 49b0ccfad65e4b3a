#pragma once

#include <cstdint>

class GLApi;

// Kinds of memory barrier, in the order of GetGLMemoryBarrier.
enum GLBarrierKind : int32_t
{
    kGLBarrierVertexAttribArray = 0,
    kGLBarrierElementArray = 1,
    kGLBarrierUniform = 2,
    kGLBarrierTextureFetch = 3,
    kGLBarrierShaderImageAccess = 4,
    kGLBarrierCommand = 5,
    kGLBarrierPixelBuffer = 6,
    kGLBarrierTextureUpdate = 7,
    kGLBarrierBufferUpdate = 8,
    kGLBarrierFramebuffer = 9,
    kGLBarrierTransformFeedback = 10,
    kGLBarrierAtomicCounter = 11,
    kGLBarrierShaderStorage = 12,
    kGLBarrierKindCount = 13,
};

// GL barrier bits a flush may issue: what a draw, an indirect draw (adds
// commands) and a dispatch can read.
constexpr uint32_t kGLDrawBarrierMask = 0x3C2F;
constexpr uint32_t kGLIndirectDrawBarrierMask = 0x3C6F;
constexpr uint32_t kGLDispatchBarrierMask = 0x382C;

// Orders shader writes before later reads. A resource written by a shader
// keeps the write stamp of that moment; a read needs a barrier of its kind
// only when no such barrier was issued since. Uses that can wait collect
// pending bits, issued together before the next draw or dispatch.
class MemoryBarriersGLES
{
public:
    MemoryBarriersGLES() { Reset(); }

    // No barrier issued yet, stamp counter 1, nothing pending.
    void Reset();

    // The stamp a resource takes when a shader writes it.
    uint64_t GetWriteStamp() const { return m_Counter; }

    // Issues the kind's barrier now when the resource was written after the last one.
    void RequireBarrier(GLApi& api, uint64_t writeStamp, int32_t kind);
    // Marks the kind's barrier pending when the resource was written after the last one.
    void AddPendingUse(uint64_t writeStamp, int32_t kind);
    // The bits the next flush may issue (it falls back to the draw mask afterwards).
    void SetFlushMask(uint32_t mask) { m_FlushMask = mask; }
    // Issues the pending bits that the flush mask covers in one barrier; the rest stay pending.
    void FlushPending(GLApi& api);

    uint32_t GetPendingBits() const { return m_Pending; }
    uint64_t GetLastBarrier(int32_t kind) const { return m_LastBarrier[kind]; }

private:
    uint64_t m_LastBarrier[kGLBarrierKindCount];
    uint64_t m_Counter;
    uint32_t m_Pending;
    uint32_t m_FlushMask;
};
