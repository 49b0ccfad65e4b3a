#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools
{

// The builders' own description of a serialized layout: a plain tree of
// fields. The serialized-file builder flattens it into the stored forms.
struct TypeNode
{
    std::string type;
    std::string name;
    int32_t byteSize = -1;
    int32_t index = -1;
    uint32_t metaFlags = 0;
    int16_t version = 1;
    bool isArray = false;
    std::vector<TypeNode> children;

    TypeNode& Add(TypeNode child)
    {
        children.push_back(static_cast<TypeNode&&>(child));
        return children.back();
    }
};

// Meta flags the shapes below use.
constexpr uint32_t kNodeAlignAfter = 0x4000;
constexpr uint32_t kNodeChildAligns = 0x8000;

// A basic value of a fixed width ("int" 4, "SInt64" 8, ...).
TypeNode Leaf(std::string_view type, std::string_view name, int32_t byteSize, uint32_t metaFlags = 0);
// A string field: (name, "string") > ("Array", "Array", array, 0x1, aligned after) > {"size" int, "data" char}.
TypeNode StringField(std::string_view name);
// A container: (name, containerType) > ("Array", "Array", array) > {"size" int, element named "data"}.
TypeNode VectorField(std::string_view name, TypeNode element, std::string_view containerType = "vector");
// An object reference: (name, "PPtr<className>") > {"m_FileID" int 4, "m_PathID" SInt64 8}, both 0x1.
TypeNode PPtrField(std::string_view name, std::string_view className);

// Gives every node its running index in depth-first order and the sizes
// composite nodes would have: the sum of the children, -1 when any child or
// the node itself is variable (arrays are always -1). A node whose child is
// aligned after gets 0x8000. Leaves keep their sizes.
void FinishTree(TypeNode& root);

// The number of nodes in the tree.
size_t CountNodes(const TypeNode& root);

} // namespace tools
