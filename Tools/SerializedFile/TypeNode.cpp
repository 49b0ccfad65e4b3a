/*
 * Builds trees that describe the layout of serialized values, then numbers and sizes them in one
 * walk. The shape functions return subtrees by value, and a caller nests them with Add before
 * running FinishTree on the outermost node. Until then each index is unset and the size of a node
 * with children is provisional.
 */
#include "Tools/SerializedFile/TypeNode.h"

namespace tools
{

TypeNode Leaf(std::string_view type, std::string_view name, int32_t byteSize, uint32_t metaFlags)
{
    TypeNode n;
    n.type = type;
    n.name = name;
    n.byteSize = byteSize;
    n.metaFlags = metaFlags;
    return n;
}

TypeNode StringField(std::string_view name)
{
    TypeNode array = Leaf("Array", "Array", -1, 0x1 | kNodeAlignAfter);
    array.isArray = true;
    array.Add(Leaf("int", "size", 4, 0x1));
    array.Add(Leaf("char", "data", 1, 0x1));
    TypeNode field = Leaf("string", name, -1, kNodeChildAligns);
    field.Add(static_cast<TypeNode&&>(array));
    return field;
}

TypeNode VectorField(std::string_view name, TypeNode element, std::string_view containerType)
{
    element.name = "data";
    TypeNode array = Leaf("Array", "Array", -1);
    array.isArray = true;
    array.Add(Leaf("int", "size", 4));
    array.Add(static_cast<TypeNode&&>(element));
    TypeNode field = Leaf(containerType, name, -1);
    field.Add(static_cast<TypeNode&&>(array));
    return field;
}

TypeNode PPtrField(std::string_view name, std::string_view className)
{
    // The 12 is the 4-byte and the 8-byte child together, the same sum Finish arrives at.
    TypeNode field = Leaf(std::string("PPtr<") + std::string(className) + ">", name, 12);
    field.Add(Leaf("int", "m_FileID", 4, 0x1));
    field.Add(Leaf("SInt64", "m_PathID", 8, 0x1));
    return field;
}

namespace
{
void Finish(TypeNode& node, int32_t& index)
{
    node.index = index++;
    if (node.children.empty())
        return;
    int32_t size = node.isArray ? -1 : 0;
    for (TypeNode& child : node.children)
    {
        Finish(child, index);
        // Minus one sticks: children of 4, -1 and 8 give -1, not 12.
        if (size == -1 || child.byteSize == -1)
            size = -1;
        else
            size += child.byteSize;
        // The child has been finished by now, so a flag it gained from its own children passes up
        // as far as the root.
        if ((child.metaFlags & (kNodeAlignAfter | kNodeChildAligns)) != 0)
            node.metaFlags |= kNodeChildAligns;
    }
    node.byteSize = size;
}
} // namespace

void FinishTree(TypeNode& root)
{
    int32_t index = 0;
    Finish(root, index);
}

size_t CountNodes(const TypeNode& root)
{
    size_t n = 1;
    for (const TypeNode& child : root.children)
        n += CountNodes(child);
    return n;
}

} // namespace tools
