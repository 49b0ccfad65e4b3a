#pragma once

// Stream reads and writes of whole animation assets from and to plain bytes.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Animation/Tests/ControllerTestData.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace animation_test
{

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
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(flags, -2);
    cursor.Begin(cache);
    object.TransferWrite(writer);
    cursor.End();
    std::vector<uint8_t> bytes;
    size_t left = cache.GetFileSize();
    for (size_t b = 0; left > 0; ++b)
    {
        const size_t length = std::min(left, cache.GetCacheSize());
        bytes.insert(bytes.end(), cache.GetBlocks()[b], cache.GetBlocks()[b] + length);
        left -= length;
    }
    return bytes;
}

} // namespace animation_test
