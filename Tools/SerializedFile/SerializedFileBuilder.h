#pragma once

#include "Tools/SerializedFile/TypeNode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools
{

// Writes serialized asset files of format versions 2 to 17 in either byte
// order, with or without stored type trees:
// - a 20-byte big-endian header;
// - the metadata (engine version, target platform, types, objects, script
//   types, externals) after the header from version 9 on, at the end of the
//   file before that;
// - the objects' data, each object aligned to 8 bytes.
// Fields a version does not store are left out; the builder checks nothing
// else, so tests can also write files a reader must refuse.
class SerializedFileBuilder
{
public:
    struct Type
    {
        // Version 13 to 16: negative for a script type (the type key). Below
        // 13 and in 17, the class id.
        int32_t classID = 0;
        // Version 17 only.
        bool stripped = false;
        int16_t scriptTypeIndex = -1;
        // Version 13 on; the script hash only for script types.
        std::array<uint8_t, 16> scriptHash{};
        std::array<uint8_t, 16> typeHash{};
        // Written when the file carries type trees (a default root when absent).
        std::optional<TypeNode> tree;
    };

    struct Object
    {
        int64_t localID = 0;
        // Index into types; it gives the stored type id (version 17: the
        // index; before: the type's class id) unless typeID is set.
        size_t type = 0;
        std::optional<int32_t> typeID;
        // Below 17: the stored class id; by default the type's class id, or
        // 114 for a script type (negative key).
        std::optional<int16_t> classID;
        int16_t scriptTypeIndex = -1; // below 17
        bool stripped = false;        // versions 15 and 16
        std::vector<uint8_t> data;
        // Replace the table entry's start (relative to the data offset) or size.
        std::optional<uint32_t> byteStart;
        std::optional<uint32_t> byteSize;
    };

    struct ScriptType
    {
        int32_t fileIndex = 0;
        int64_t localID = 0;
    };

    struct External
    {
        std::string dropped; // version 6 on
        std::array<uint32_t, 4> guid{};
        int32_t type = 0; // version 5 on
        std::string path;
    };

    // Positions in the built file, for tests that check or damage it.
    struct Layout
    {
        uint32_t metadataStart = 0; // version 9 on: 20; before: the endianness byte
        uint32_t metadataSize = 0;  // as stored in the header
        uint32_t dataOffset = 0;    // 0 before version 9
        uint32_t typeTableStart = 0;
        uint32_t objectTableStart = 0;
        std::vector<uint32_t> treeStarts;   // per written tree
        std::vector<uint32_t> objectStarts; // absolute, per object
        std::vector<uint32_t> objectEntryStarts;
        uint32_t externalsStart = 0;
    };

    uint32_t version = 17;
    bool bigEndian = false;
    bool typeTrees = true;
    std::string engineVersion = "5.4.1f1"; // version 7 on
    uint32_t targetPlatform = 9;           // version 8 on
    uint32_t skippedWord = 0;              // versions 7 to 13
    std::string finalString;               // version 5 on
    // Whether stored trees name common names through the shared block.
    bool useCommonNames = true;

    std::vector<Type> types;
    std::vector<Object> objects;
    std::vector<ScriptType> scriptTypes;
    std::vector<External> externals;

    // Appends a type and returns its index.
    size_t AddType(int32_t classID, std::optional<TypeNode> tree = std::nullopt);
    // Appends an object of a type with its data.
    Object& AddObject(int64_t localID, size_t type, std::vector<uint8_t> data);

    std::vector<uint8_t> Build(Layout* layout = nullptr) const;

    // The forms a stored tree takes, for tests of tree reading alone.
    // Blob form (versions 10 and 12 on): node count, string buffer size,
    // 24-byte nodes, strings.
    static std::vector<uint8_t> BuildTreeBlob(const TypeNode& root, bool bigEndian, bool useCommonNames = true);
    // Node form (versions 2 to 9 and 11): the root, then its children recursively.
    static std::vector<uint8_t> BuildTreeNodes(const TypeNode& root, uint32_t version, bool bigEndian);

private:
    void WriteMetadata(class ByteWriter& w, size_t blockBase, const std::vector<uint32_t>& starts,
                       Layout& layout) const;
};

// Whether a version stores its trees in the blob form.
inline bool UsesTreeBlob(uint32_t version)
{
    return version == 10 || version >= 12;
}

} // namespace tools
