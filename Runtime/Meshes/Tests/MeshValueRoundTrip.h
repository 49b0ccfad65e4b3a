#pragma once

// Writes a value as the root "Base" and reads it back through the plain or
// (with kTransferSwapEndianness) the swapped reader. Test code only.

#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdint>
#include <gtest/gtest.h>

template <class T> void RoundTripMeshValue(T& value, T& read, uint32_t flags)
{
    StoredBytes stored([&](BinaryStreamWriter& writer) { writer.Transfer(value, "Base"); }, flags);
    MemoryCacherReadBlocks blocks = stored.Reader();
    if ((flags & kTransferSwapEndianness) != 0)
    {
        BinaryStreamReaderSwapped reader(flags, nullptr, kMemDefault);
        reader.GetCursor().Begin(blocks, 0, stored.Size());
        reader.Transfer(read, "Base");
        EXPECT_EQ(reader.GetCursor().End(), stored.Size());
        return;
    }
    BinaryStreamReader reader(flags, nullptr, kMemDefault);
    reader.GetCursor().Begin(blocks, 0, stored.Size());
    reader.Transfer(read, "Base");
    EXPECT_EQ(reader.GetCursor().End(), stored.Size());
}
