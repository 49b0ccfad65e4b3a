/*
 * Uses stamps from one shared counter to tell whether a read after a shader write still needs a GL
 * barrier, issued at once or gathered for the next flush.
 */
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"

#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"

void MemoryBarriersGLES::Reset()
{
    for (uint64_t& stamp : m_LastBarrier)
        stamp = 0;
    m_Counter = 1;
    m_Pending = 0;
    m_FlushMask = kGLDrawBarrierMask;
}

void MemoryBarriersGLES::RequireBarrier(GLApi& api, uint64_t writeStamp, int32_t kind)
{
    // With write stamp 1 and last barrier 0 the barrier goes out and records 1; a repeated read
    // then returns here, while a later write takes stamp 2.
    if (m_LastBarrier[kind] >= writeStamp)
        return;
    const uint32_t bit = GetGLMemoryBarrier(kind);
    api.glMemoryBarrier(bit);
    m_LastBarrier[kind] = m_Counter++;
    m_Pending &= ~bit;
}

void MemoryBarriersGLES::AddPendingUse(uint64_t writeStamp, int32_t kind)
{
    if (m_LastBarrier[kind] < writeStamp)
        m_Pending |= GetGLMemoryBarrier(kind);
}

void MemoryBarriersGLES::FlushPending(GLApi& api)
{
    if (m_Pending == 0)
        return;
    const uint32_t issued = m_Pending & m_FlushMask;
    if (issued != 0)
    {
        api.glMemoryBarrier(issued);
        for (int32_t kind = 0; kind < kGLBarrierKindCount; ++kind)
            if ((issued & GetGLMemoryBarrier(kind)) != 0)
                m_LastBarrier[kind] = m_Counter;
        m_Pending &= ~issued;
    }
    ++m_Counter;
    m_FlushMask = kGLDrawBarrierMask;
}
