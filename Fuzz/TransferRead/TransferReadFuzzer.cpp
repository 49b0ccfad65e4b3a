// Reads a test object (numbers, strings, nested arrays, references, typeless
// data) from arbitrary bytes through the plain, byte-swapped and converting
// readers, the converting one against an arbitrary stored type tree. A damaged
// input must give the readers' errors, never a crash, a hang or an
// allocation out of proportion to the input.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Fuzz/TransferRead/TransferReadFuzzObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdarg>
#include <memory>

namespace
{
bool InitializeTransferReadRuntime()
{
    InitializeQuietFuzzRuntime();
    return true;
}

template <class Reader> void ReadStream(CacheReaderBase& cache, size_t size, uint32_t flags)
{
    Reader reader(flags);
    reader.GetCursor().Begin(cache, 0, size);
    FuzzObject object;
    reader.Transfer(object, "Base");
    reader.GetCursor().End();
}

void ReadConverting(const TypeTree& tree, CacheReaderBase& cache, size_t size, uint32_t flags)
{
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, size, flags, kMemDefault);
    cursor.Begin(cache, 0, size);
    FuzzObject object;
    object.Fill();
    ConversionFunction converter = nullptr;
    if (reader.BeginTransfer("Base", FuzzObject::GetTypeString(), &converter, true) != 0)
    {
        object.Transfer(reader);
        reader.EndTransfer();
    }
    cursor.End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeTransferReadRuntime();
    (void)initialized;
    if (size < kFuzzHeaderSize)
        return 0;
    const uint8_t mode = data[0];
    const size_t nodeCount = static_cast<size_t>(data[1] | (data[2] << 8));
    const size_t stringSize = static_cast<size_t>(data[3] | (data[4] << 8));
    const size_t treeBytes = nodeCount * sizeof(TypeTreeNode) + stringSize;
    if (size - kFuzzHeaderSize < treeBytes)
        return 0;

    // The stored tree as the blob form of a file gives it: any depths, sizes,
    // flags and name references.
    TypeTree tree;
    tree.Nodes().resize_uninitialized(nodeCount);
    if (nodeCount != 0)
        std::memcpy(tree.Nodes().data(), data + kFuzzHeaderSize, nodeCount * sizeof(TypeTreeNode));
    const uint8_t* strings = data + kFuzzHeaderSize + nodeCount * sizeof(TypeTreeNode);
    tree.StringBuffer().assign(reinterpret_cast<const char*>(strings),
                               reinterpret_cast<const char*>(strings + stringSize));

    const uint8_t* object = data + kFuzzHeaderSize + treeBytes;
    const size_t objectSize = size - kFuzzHeaderSize - treeBytes;
    FuzzBlocks blocks(object, objectSize);
    uint32_t flags = 0;
    if ((mode & kFuzzModeBigEndian) != 0)
        flags |= kTransferSwapEndianness;
    if ((mode & kFuzzModeFileLocalReferences) != 0)
        flags |= kTransferFileLocalReferences;

    ReadStream<BinaryStreamReader>(blocks.Reader(), objectSize, flags & ~kTransferSwapEndianness);
    ReadStream<BinaryStreamReaderSwapped>(blocks.Reader(), objectSize, flags | kTransferSwapEndianness);
    ReadConverting(tree, blocks.Reader(), objectSize, flags);

    // The comparison with the code's own tree walks the stored one whole.
    FuzzObject reference;
    TypeTree generated;
    TypeTreeBuilder builder(0, generated, &reference, sizeof(reference));
    builder.Transfer(reference, "Base");
    IsSameTypeTree(tree, generated);
    return 0;
}
