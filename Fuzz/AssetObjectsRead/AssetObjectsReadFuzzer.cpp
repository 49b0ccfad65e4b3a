// Reads the asset objects whose bytes come with bundles and data folders (an
// asset bundle's table of contents, the resource manager, preload data) from
// arbitrary bytes through the plain, byte-swapped and converting readers, the
// converting one against an arbitrary stored type tree. A damaged input must
// give the readers' errors, never a crash, a hang or an allocation out of
// proportion to the input.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstring>

namespace
{
// Input layout: mode byte (bit 0 big-endian, bit 1 file-local references,
// bits 2-3 the class), node count and string size (16-bit little-endian),
// the stored tree's nodes and strings, then the object's bytes.
constexpr size_t kAssetFuzzHeaderSize = 5;
constexpr int32_t kAssetFuzzClasses[] = {AssetBundle::kClassID, ResourceManager::kClassID, PreloadData::kClassID};

bool StartAssetObjectsFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({
        {AssetBundle::kClassID, &AssetBundle::RegisterClass},
        {ResourceManager::kClassID, &ResourceManager::RegisterClass},
        {PreloadData::kClassID, &PreloadData::RegisterClass},
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartAssetObjectsFuzzRuntime();
    (void)started;
    if (size < kAssetFuzzHeaderSize)
        return 0;
    const uint8_t mode = data[0];
    const int32_t classID = kAssetFuzzClasses[((mode >> 2) & 3) % 3];
    const size_t nodeCount = static_cast<size_t>(data[1] | (data[2] << 8));
    const size_t stringSize = static_cast<size_t>(data[3] | (data[4] << 8));
    const size_t treeBytes = nodeCount * sizeof(TypeTreeNode) + stringSize;
    if (size - kAssetFuzzHeaderSize < treeBytes)
        return 0;

    TypeTree tree;
    tree.Nodes().resize_uninitialized(nodeCount);
    if (nodeCount != 0)
        std::memcpy(tree.Nodes().data(), data + kAssetFuzzHeaderSize, nodeCount * sizeof(TypeTreeNode));
    const uint8_t* strings = data + kAssetFuzzHeaderSize + nodeCount * sizeof(TypeTreeNode);
    tree.StringBuffer().assign(reinterpret_cast<const char*>(strings),
                               reinterpret_cast<const char*>(strings + stringSize));

    const uint8_t* bytes = data + kAssetFuzzHeaderSize + treeBytes;
    const size_t byteCount = size - kAssetFuzzHeaderSize - treeBytes;
    FuzzBlocks blocks(bytes, byteCount);
    const uint32_t flags = (mode & 0x2) != 0 ? static_cast<uint32_t>(kTransferFileLocalReferences) : 0u;

    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    ReadObjectEveryWay(
        *object, blocks, byteCount, flags, [](Object&) {}, &tree,
        (mode & 0x1) != 0 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u);
    DestroySingleObject(object);
    return 0;
}
