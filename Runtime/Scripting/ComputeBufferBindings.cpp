// The engine side of compute buffers as scripts own them: the script object
// keeps the engine buffer in its handle from creation to disposal.
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/ComputeBuffer.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Creates, fills and deletes engine compute buffers for script objects, and hands pairs of them to
// the engine's count copy. Creation stores a new buffer in the script object's plain handle and
// later calls read it back from there, so that handle is the only state kept here and creation has
// to come first. Uploading raises when the handle is empty, while disposal accepts an empty one.
void ComputeBuffer_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type)
{
    if (self == nullptr)
        RaiseNullException("%s", "");
    // Tested while still signed, since the casts below would turn -1 into 18446744073709551615.
    // Zero passes. Raising before the allocation leaves no buffer without an owner.
    if (count < 0 || stride < 0)
        RaiseArgumentException("A compute buffer needs a count and stride of at least 0");
    auto* buffer = KavelNew<ComputeBuffer>(kMemDefault, static_cast<uint64_t>(count), static_cast<uint64_t>(stride),
                                           static_cast<uint32_t>(type));
    SetPlainHandle(self, buffer);
}
void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr self)
{
    if (auto* buffer = static_cast<ComputeBuffer*>(GetPlainHandle(self)))
    {
        // Cleared before the delete, so the handle never points to freed memory and a second
        // disposal finds null and does nothing.
        SetPlainHandle(self, nullptr);
        KavelDelete(buffer, kMemDefault);
    }
}
// Element size times the array's length, from the first element; never more
// than the array holds, whatever size the caller names.
void ComputeBuffer_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize)
{
    auto* buffer = static_cast<ComputeBuffer*>(GetPlainHandleOrRaise(self));
    if (data == nullptr)
        RaiseNullException("(null)");
    const uint64_t length = ScriptingArrayLength(data);
    if (length == 0 || elementSize <= 0)
        return;
    const int32_t storedSize = ScriptingArrayClassElementSize(ScriptingObjectGetClass(data));
    // With 10 elements stored at 12 bytes each, a named size of 16 gives min(160, 120) = 120
    // bytes, and a named size of 4 gives the first 40 bytes.
    const uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(elementSize) * length,
                                              static_cast<uint64_t>(std::max(storedSize, 0)) * length);
    buffer->SetData(ScriptingArrayGetElementAddress(data, 0, static_cast<size_t>(storedSize)),
                    static_cast<size_t>(bytes));
}
void ComputeBuffer_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t offset)
{
    ComputeBuffer::CopyCount(static_cast<const ComputeBuffer*>(GetPlainHandle(source)),
                             static_cast<const ComputeBuffer*>(GetPlainHandle(destination)),
                             static_cast<uint32_t>(offset));
}
} // namespace

void RegisterComputeBufferBindings()
{
    RegisterInternalCall("KavelEngine.ComputeBuffer::InitBuffer", &ComputeBuffer_InitBuffer);
    RegisterInternalCall("KavelEngine.ComputeBuffer::DestroyBuffer", &ComputeBuffer_DestroyBuffer);
    RegisterInternalCall("KavelEngine.ComputeBuffer::InternalSetData", &ComputeBuffer_InternalSetData);
    RegisterInternalCall("KavelEngine.ComputeBuffer::CopyCount", &ComputeBuffer_CopyCount);
}
