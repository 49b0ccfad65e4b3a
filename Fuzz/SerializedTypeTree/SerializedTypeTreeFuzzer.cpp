// Reads arbitrary bytes as one stored type tree, in the form of the format
// version the first byte picks (byte order from its top bit), then walks the
// tree the way the readers of objects do.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/SerializedFile/SerializedFileTypeTree.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
bool DropTypeTreeConsoleText(ConsoleKind, const char*, va_list)
{
    return false;
}

size_t WalkTypeTree(TypeTreeIterator node, int depth)
{
    size_t visited = 0;
    for (; !node.IsNull() && depth < 300; node = node.Next())
    {
        visited += node.Name()[0] != 0 ? 1 : 0;
        visited += node.Type()[0] != 0 ? 1 : 0;
        visited += WalkTypeTree(node.Children(), depth + 1);
    }
    return visited;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetConsoleHook(&DropTypeTreeConsoleText);
    const uint32_t version = 2 + (data[0] & 0x7F) % 16;
    const bool swap = (data[0] & 0x80) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint8_t* cursor = bytes.data();
    TypeTree tree;
    if (ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap))
    {
        WalkTypeTree(tree.Root(), 0);
        IsSameTypeTree(tree, tree);
    }
    return 0;
}
