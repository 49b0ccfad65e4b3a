#pragma once

#include "Runtime/Core/Strings/LabeledString.h"
#include "Runtime/Objects/ObjectTypes.h" // kMonoBehaviourClassID

#include <cstdint>

class TypeTree;

// The serialized asset file: a 20-byte big-endian header, a metadata block
// (engine version, target platform, types with optional stored trees, object
// table, script types, externals) and the objects' data.

constexpr uint32_t kSerializedFileHeaderSize = 20;
// The newest format version this engine reads; a newer file is reported as too new.
constexpr uint32_t kNewestSerializedFileVersion = 17;
// The only build target whose files load here.
constexpr uint32_t kSerializedFileTargetPlatform = 9;
// Files without stored trees must come from exactly this engine version.
constexpr const char* kSerializedFileEngineVersion = "5.4.1f1";
// Version 17 class ids are 16 bits wide in memory.
constexpr uint32_t kFirstUnsupportedClassID = 65536;

// Format versions at which fields appear or change.
enum SerializedFileVersion : uint32_t
{
    kFileVersionNodeTreeHasSkippedWord = 2,
    kFileVersionNodeTreeShort = 3,
    kFileVersionHasExternalTypes = 5,
    kFileVersionHasExternalDroppedString = 6,
    kFileVersionHasEngineVersion = 7,
    kFileVersionHasTargetPlatform = 8,
    kFileVersionMetadataAfterHeader = 9,
    kFileVersionExtractsScriptTypes = 10, // at and below: script types come from the objects
    kFileVersionHasScriptTypes = 11,
    kFileVersionHasTypeHashes = 13,
    kFileVersionLastSkippedWord = 13,
    kFileVersionHasWideLocalIDs = 14,
    kFileVersionHasObjectStripped = 15,
    kFileVersionHasTypeIndex = 17,
};

// Stored trees take the blob form in these versions and the node form before.
inline bool SerializedFileUsesTreeBlob(uint32_t version)
{
    return version == 10 || version >= 12;
}

// One object of the table. byteStart is relative to the file start (the data
// offset already added).
struct ObjectInfo
{
    int64_t localID;
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeID;
    int16_t classID;
    int16_t scriptTypeIndex; // -1 none
    uint8_t stripped;
};

// A reference to an object of this file (index 0) or of external n (index n).
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex;
    int64_t localIdentifierInFile;

    bool operator==(const LocalSerializedObjectIdentifier& other) const
    {
        return localSerializedFileIndex == other.localSerializedFileIndex &&
               localIdentifierInFile == other.localIdentifierInFile;
    }
};

// One file this file refers to.
struct FileIdentifier
{
    FileIdentifier() : pathName(kMemSerialization) {}

    LabeledString pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// One entry of the type table, found by its key: the class id before version
// 17 (negative for script types), the table index in 17.
struct SerializedType
{
    uint8_t scriptHash[16];
    uint8_t typeHash[16];
    // Owned, label TypeTree; null when the file stores no trees.
    TypeTree* tree;
    // -1 not compared yet, 0 same as the running code's tree, 1 different.
    int32_t comparisonState;
    // Version 17: the class, script type and stripped flag of the objects of
    // this type.
    int32_t classID;
    int16_t scriptTypeIndex;
    uint8_t stripped;
};

// The whole content of a resource image file beside a serialized file; the
// reader it is handed to owns it.
class ResourceImage
{
public:
    uint8_t* data; // label Resource
    uint32_t size;
};
// Frees the data and the record (label File); null is ignored.
void DeleteResourceImage(ResourceImage* image);
