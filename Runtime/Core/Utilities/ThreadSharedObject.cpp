#include "Runtime/Core/Utilities/ThreadSharedObject.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

ThreadSharedObject::~ThreadSharedObject() = default;

bool ThreadSharedObject::DropReference() const
{
    // Release makes this holder's writes visible to whoever destroys the
    // record; acquire on the last drop makes everyone's visible to the destructor.
    return m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void ThreadSharedObject::ReleaseWithLabel(MemLabelId label) const
{
    if (!DropReference())
        return;
    // The block starts at the most-derived object, which need not be this base.
    void* block = dynamic_cast<void*>(const_cast<ThreadSharedObject*>(this));
    this->~ThreadSharedObject();
    FreeWithLabel(block, label);
}

void ThreadSharedObject::ReleaseAndDelete(const ThreadSharedObject* object)
{
    if (object != nullptr && object->DropReference())
        delete object;
}
