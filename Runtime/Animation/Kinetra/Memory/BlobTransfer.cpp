#include "Runtime/Animation/Kinetra/Memory/BlobTransfer.h"

namespace kinetra
{

size_t MinimumStoredSize(TypeTreeIterator node)
{
    if (node.IsNull())
        return 1;
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize >= 0)
        return static_cast<size_t>(n.m_ByteSize);
    // An array takes at least its count; a composite its children.
    if (n.m_IsArray != 0)
        return 4;
    size_t size = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        size += MinimumStoredSize(child);
    return size;
}

size_t ReserveSizeFor(ConvertingBinaryReader& reader, uint32_t storedSize)
{
    // A blob holds a few times the bytes it was stored in; a stored size far
    // beyond that is damaged and would only reserve memory nothing uses.
    constexpr size_t kExpansion = 16;
    constexpr size_t kSlack = 64 * 1024;
    const size_t end = reader.GetCursor().GetRangeEnd();
    const int64_t position = reader.HasCurrentEntry() ? reader.GetCurrentEntry().position : 0;
    const size_t left = position >= 0 && static_cast<size_t>(position) < end ? end - static_cast<size_t>(position) : 0;
    const size_t limit = left * kExpansion + kSlack;
    return storedSize < limit ? storedSize : limit;
}

} // namespace kinetra
