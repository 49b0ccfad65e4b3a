#pragma once

// Stream reads and writes of whole animation assets from and to plain bytes.

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/ControllerTestData.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace animation_test
{

// A new controller of that name.
inline AnimatorController* NewTestController(const char* name = "Controller")
{
    AnimatorController* c = static_cast<AnimatorController*>(
        Object::Produce(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    c->SetName(name);
    return c;
}

// Reads bytes into object with the plain read, or the swapped one; true when
// the cursor found the data damaged.
inline bool ReadStreamObject(Object& object, const std::vector<uint8_t>& bytes, bool swapped, uint32_t flags = 0)
{
    std::vector<uint8_t> block(bytes.begin(), bytes.end());
    block.resize(std::max<size_t>(block.size(), 1));
    uint8_t* pointer = block.data();
    MemoryCacherReadBlocks reader(&pointer, bytes.size(), block.size());
    if (swapped)
    {
        BinaryStreamReaderSwapped transfer(flags | kTransferSwapEndianness, nullptr, object.GetMemoryLabel());
        transfer.GetCursor().Begin(reader, 0, bytes.size());
        object.TransferReadSwapped(transfer);
        const bool failed = transfer.GetCursor().HasFailed();
        transfer.GetCursor().End();
        return failed;
    }
    BinaryStreamReader transfer(flags, nullptr, object.GetMemoryLabel());
    transfer.GetCursor().Begin(reader, 0, bytes.size());
    object.TransferRead(transfer);
    const bool failed = transfer.GetCursor().HasFailed();
    transfer.GetCursor().End();
    return failed;
}

// The object's bytes from the write, in the running machine's order.
inline std::vector<uint8_t> WriteStreamObject(Object& object, uint32_t flags = 0)
{
    return StoreObject(object, flags).Bytes();
}

} // namespace animation_test
