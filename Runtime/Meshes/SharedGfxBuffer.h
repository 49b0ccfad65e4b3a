#pragma once

// One device buffer shared by reference, rewritten copy-on-write: an owner
// about to refill it takes MakeUnique first.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class GfxBuffer;

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    // Takes over buffer (may be null).
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}
    // Deletes the buffer on the current device.
    ~SharedGfxBuffer() override;
    SharedGfxBuffer(const SharedGfxBuffer&) = delete;
    SharedGfxBuffer& operator=(const SharedGfxBuffer&) = delete;

    // Allocated under this label, which the last release frees with.
    static constexpr MemLabelId kLabel = kMemGeometry;
    static SharedGfxBuffer* Create(GfxBuffer* buffer);
    void Release() const { ReleaseWithLabel(kLabel); }

    // The same object when the caller is its only holder; otherwise a new
    // object around a new, empty buffer of the same kind (the caller
    // refills it), with one reference of the old object given back.
    static SharedGfxBuffer* MakeUnique(SharedGfxBuffer* shared);

    GfxBuffer* GetBuffer() const { return m_Buffer; }

private:
    GfxBuffer* m_Buffer;
};
