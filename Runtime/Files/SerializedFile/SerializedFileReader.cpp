/*
 * Opens one serialized asset file and reads its objects on demand. InitializeRead takes the cache
 * and checks the header, then loads the metadata block into memory and parses it into tables of
 * types, objects, script types and externals. Files up to version 10 then get their script types
 * from object data, and a few class ids are patched last. ReadObject finds an object by binary
 * search in the ascending table and picks one of three readers: converting, swapped or plain. The
 * choice depends on the stored type tree and the byte order. InitializeRead must return 0 before
 * objects are requested.
 */
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/SerializedFile/MetadataCursor.h"
#include "Runtime/Files/SerializedFile/SerializedFileTypeTree.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/Cache/CacheReaderBase.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Compared with an external's path name in PatchClassIDs, as the alternative to matching its guid.
constexpr const char* kBuiltinResourcesPath = "library/kavel default resources";
// With the constant below: an object whose script is this id in the builtin file becomes class 218
// and loses its script index.
constexpr int64_t kBuiltinScriptLocalID = 12000;
constexpr int16_t kBuiltinScriptReplacementClassID = 218;

// Smallest stored size of one entry, by table: counts are bounded by the
// bytes left so that a damaged count cannot reserve more than the file holds.
size_t MinTypeEntrySize(uint32_t version, bool trees)
{
    // Version 17: class, stripped, script index and type hash; 13-16: class
    // and type hash; before: class and a tree. Trees take at least 2 bytes
    // (node form: two empty names) or 8 (blob counts).
    if (version >= kFileVersionHasTypeIndex)
        return 4 + 1 + 2 + 16 + (trees ? 8 : 0);
    if (version >= kFileVersionHasTypeHashes)
        return 4 + 16 + (trees ? 8 : 0);
    // Versions 10 and 12 store blob trees and also land here. The 2 bytes are then a looser bound
    // than 8, but still a lower bound, so no valid count is refused.
    return 4 + 2;
}

// Version 10 gives 4 + 12 + 4 = 20, version 15 gives 8 + 12 + 4 + 1 = 25 and version 17 gives 8 +
// 12 = 20. The 12 covers byteStart, byteSize and typeID. Alignment padding before wide ids is left
// out, since an entry may need none.
size_t MinObjectEntrySize(uint32_t version)
{
    const size_t id = version >= kFileVersionHasWideLocalIDs ? 8 : 4;
    const size_t classAndScript = version < kFileVersionHasTypeIndex ? 4 : 0;
    const size_t stripped = version == 15 || version == 16 ? 1 : 0;
    return id + 12 + classAndScript + stripped;
}

// The 20 is four guid words and the type; each 1 is the terminator of an empty string. The terms
// must follow the reads in the externals loop of ReadMetadata: a value larger than a real entry
// would refuse valid files.
size_t MinExternalEntrySize(uint32_t version)
{
    if (version >= kFileVersionHasExternalDroppedString)
        return 1 + 20 + 1;
    if (version >= kFileVersionHasExternalTypes)
        return 20 + 1;
    return 1;
}

// Reads an SInt32 count that must be non-negative and leave room for count
// entries of at least minEntrySize bytes each.
bool ReadCount(MetadataCursor& in, size_t minEntrySize, int32_t& count)
{
    if (!in.Read(count))
        return false;
    // With 100 bytes left and a minimum of 20, at most 5 entries can be stored. Failing the cursor
    // here also stops later reads, not just this one.
    if (!StoredCountFits(count, minEntrySize, in.BytesLeft()))
        return in.Fail();
    return true;
}

// If the text has a line break, only the part after it counts and must be exactly "2"; otherwise
// the whole text must equal the engine version. The search is bounded by length, but strcmp needs
// the terminator that ReadString has already found at version[length].
bool IsAcceptedEngineVersion(const char* version, size_t length)
{
    const char* lineBreak = static_cast<const char*>(std::memchr(version, '\n', length));
    if (lineBreak != nullptr)
        return std::strcmp(lineBreak + 1, "2") == 0;
    return std::strcmp(version, kSerializedFileEngineVersion) == 0;
}

uint32_t LoadBigEndian32(const uint8_t* p)
{
    // Built from single bytes, so the result does not depend on the host's byte order: 00 00 00 11
    // in hexadecimal gives 17. Each byte is widened to unsigned first, because shifting a promoted
    // int by 24 could reach its sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
} // namespace

void DeleteResourceImage(ResourceImage* image)
{
    if (image == nullptr)
        return;
    // The data goes first because its pointer lives in the record, and each is released under its
    // own label.
    KAVEL_FREE(kMemResource, image->data);
    KavelDelete(image, kMemFile);
}

SerializedFileReader::SerializedFileReader()
    : m_Types(TypeMap::key_compare(), TypeMap::allocator_type(kMemSerialization)), m_Objects(kMemSerialization),
      m_ScriptTypes(kMemSerialization), m_Externals(LabeledAllocator<FileIdentifier>(kMemSerialization))
{
}

// The reader owns the cache, the shared converting reader, the resource images and the type trees.
// SerializedType has no destructor, so emptying the map would not release the trees; they are
// deleted entry by entry. This also covers a parse that stopped halfway.
SerializedFileReader::~SerializedFileReader()
{
    KavelDelete(m_Cache, kMemFile);
    KavelDelete(m_ConvertingReader, kMemSerialization);
    for (ResourceImage* image : m_ResourceImages)
        DeleteResourceImage(image);
    for (auto& entry : m_Types)
        KavelDelete(entry.second.tree, kMemTypeTree);
}

const char* SerializedFileReader::GetPathName() const
{
    // Before InitializeRead there is no cache to ask, so callers get an empty name instead of
    // null.
    return m_Cache != nullptr ? m_Cache->GetPathName() : "";
}

// Stores the cache and images before anything is checked, so the destructor releases them even
// when the header is refused. fileStart is the base for the positions in the file, which may
// therefore begin anywhere in the cache. The result is that of ReadHeader.
int32_t SerializedFileReader::InitializeRead(CacheReaderBase* cache, size_t fileStart, size_t readEnd, uint32_t options,
                                             ResourceImage* resourceImages[3])
{
    m_Cache = cache;
    m_FileStart = fileStart;
    // A caller's end beyond the cache's size is cut back, so the later bounds checks work with
    // bytes that exist.
    m_ReadEnd = std::min(readEnd, cache->GetFileSize());
    m_Options = options | kTransferFromSerializedFile;
    if (resourceImages != nullptr)
        for (int i = 0; i < 3; ++i)
            m_ResourceImages[i] = resourceImages[i];
    return ReadHeader();
}

// Returns 0 on success, 1 when the format version is newer than this code reads, and -1 for the
// other refusals. The header fields are big-endian in each version; the endianness byte governs
// only the metadata and object data.
int32_t SerializedFileReader::ReadHeader()
{
    // The order is tested first because the unsigned subtraction would wrap to a huge size if the
    // end lay before the start.
    if (m_ReadEnd < m_FileStart || m_ReadEnd - m_FileStart < kSerializedFileHeaderSize)
        return -1;
    uint8_t header[kSerializedFileHeaderSize];
    ReadFromCache(*m_Cache, header, m_FileStart, kSerializedFileHeaderSize);
    const uint32_t metadataSize = LoadBigEndian32(header);
    const uint32_t fileSize = LoadBigEndian32(header + 4);
    const uint32_t version = LoadBigEndian32(header + 8);
    uint32_t dataOffset = LoadBigEndian32(header + 12);
    uint8_t endianness = header[16];

    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return -1;
    if (version > kNewestSerializedFileVersion)
        return 1;

    // Sizes and offsets from here on count from the start of this file, not of the cache;
    // m_FileStart is added only when reading.
    const size_t readable = m_ReadEnd - m_FileStart;
    size_t metadataStart = 0;
    size_t metadataLength = 0;
    size_t dataEnd = 0;
    if (version >= kFileVersionMetadataAfterHeader)
    {
        // The data offset may equal the file size, which leaves no room for object bytes but is
        // valid for a file without any.
        if (dataOffset > fileSize || fileSize > readable || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return -1;
        // The metadata must lie inside the file: its size is read from the
        // file and decides the allocation below.
        if (kSerializedFileHeaderSize + static_cast<uint64_t>(metadataSize) > fileSize)
            return -1;
        // The sum above is made in 64 bits: a metadata size of 4294967290 plus 20 would wrap to 14
        // in 32 bits and pass the check.
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileSize > readable)
            return -1;
        // Before version 9 the metadata sits at the end, led by its endianness byte. With a file
        // size of 1000 and a metadata size of 200, that byte is at 800, the block covers 801 to
        // 999 (199 bytes), and object data must end by 800. The zero check above keeps
        // metadataSize - 1 from wrapping.
        const size_t endiannessAt = fileSize - metadataSize;
        ReadFromCache(*m_Cache, &endianness, m_FileStart + endiannessAt, 1);
        metadataStart = endiannessAt + 1;
        metadataLength = metadataSize - 1;
        dataEnd = endiannessAt;
        // Old files count object positions from the file start.
        dataOffset = 0;
    }
    // Only 0 (little-endian) and 1 (big-endian) exist. The test stands after both branches because
    // old files replace the header's byte with the one before their metadata.
    if (endianness > 1)
        return -1;
    m_Endianness = endianness;
    m_Version = version;

    // An empty block still asks for one byte, since an allocation of zero bytes may return null
    // and would look like a failure.
    uint8_t* metadata =
        static_cast<uint8_t*>(KAVEL_MALLOC(kMemSerialization, metadataLength == 0 ? 1 : metadataLength));
    if (metadata == nullptr)
        return -1;
    // One request for the whole block rather than one per cache block: a
    // file of many objects has a metadata block of many cache blocks. Bytes
    // that cannot be read come back as zeros either way.
    if (metadataLength != 0)
        m_Cache->DirectRead(metadata, m_FileStart + metadataStart, metadataLength);
    // The block lives only for this call. It is freed before the result is tested, so a failed
    // parse does not leak it, and ReadMetadata must keep no pointers into it.
    const bool parsed = ReadMetadata(version, dataOffset, metadata, metadataLength, dataEnd);
    KAVEL_FREE(kMemSerialization, metadata);
    if (!parsed)
        return -1;

    // Extraction must come before patching: PatchClassIDs decides on script objects by the script
    // index that extraction fills in.
    if (version <= kFileVersionExtractsScriptTypes && !ExtractScriptTypes())
        return -1;
    PatchClassIDs();
    return 0;
}

// Reads the block strictly in file order, as no field can be located without reading those before
// it. False means the file must not be used; tables filled up to then stay in the members until
// the destructor. dataOffset is added to object positions, and dataEnd is the limit they must stay
// within.
bool SerializedFileReader::ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* block, size_t blockSize,
                                        size_t dataEnd)
{
    m_Version = version;
    MetadataCursor in(block, block + blockSize, m_Endianness != 0);

    // Points into the metadata block after ReadString, so it is good only during this method.
    const char* engineVersion = "";
    size_t engineVersionLength = 0;
    if (version >= kFileVersionHasEngineVersion && !in.ReadString(engineVersion, engineVersionLength))
        return false;

    if (version >= kFileVersionHasTargetPlatform)
    {
        uint32_t platform = 0;
        if (!in.Read(platform))
            return false;
        // Stored before the test, so the platform is known even for a file refused because of it.
        m_TargetPlatform = static_cast<int32_t>(platform);
        if (platform != kSerializedFileTargetPlatform)
        {
            LogMessage(FormatString("The file can not be loaded because it was created for another build target "
                                    "that is not compatible with this platform.\nPlease make sure to build "
                                    "AssetBundles using the build target platform that it is used by.\nFile's Build "
                                    "target is: %d\n",
                                    m_TargetPlatform)
                           .c_str(),
                       0, "", 0, kLogModeError);
            return false;
        }
    }

    // Type table.
    int32_t typeCount = 0;
    // From version 13 a byte says whether trees are stored. Earlier files have no such byte: their
    // type entries come with a tree, so having types at all means having trees.
    if (version >= kFileVersionHasTypeHashes)
    {
        uint8_t trees = 0;
        if (!in.Read(trees))
            return false;
        m_HasTypeTrees = trees != 0;
        if (!ReadCount(in, MinTypeEntrySize(version, m_HasTypeTrees), typeCount))
            return false;
    }
    else
    {
        if (!ReadCount(in, MinTypeEntrySize(version, true), typeCount))
            return false;
        m_HasTypeTrees = typeCount > 0;
    }
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t classID = 0;
        uint8_t stripped = 0;
        int16_t scriptTypeIndex = -1;
        if (!in.Read(classID))
            return false;
        // Before version 17 the class id is the key, so two entries with the same id share a
        // record. Version 17 uses the position in the table, so several script types of the same
        // class keep separate records.
        int32_t key = classID;
        if (version >= kFileVersionHasTypeIndex)
        {
            if (!in.Read(stripped) || !in.Read(scriptTypeIndex))
                return false;
            // The unsigned comparison also refuses negative ids: -1 becomes 4294967295.
            if (static_cast<uint32_t>(classID) >= kFirstUnsupportedClassID)
            {
                LogMessage(FormatString("Invalid serialized file version. File: \"%s\" uses new 32-bit ClassIDs and "
                                        "cannot be loaded with this version anymore.",
                                        GetPathName())
                               .c_str(),
                           0, "", 0, kLogModeError);
                return false;
            }
            key = i;
        }
        SerializedType& type = GetTypeRecord(key);
        type.classID = classID;
        type.stripped = stripped;
        type.scriptTypeIndex = scriptTypeIndex;
        if (version >= kFileVersionHasTypeHashes)
        {
            // Only script types store this extra hash, which is why MinTypeEntrySize does not
            // count it. Testing the wrong condition would shift every later field by 16 bytes.
            const bool scriptType =
                version >= kFileVersionHasTypeIndex ? classID == kMonoBehaviourClassID : classID < 0;
            if (scriptType && !in.ReadBytes(type.scriptHash, 16))
                return false;
            if (!in.ReadBytes(type.typeHash, 16))
                return false;
        }
        if (m_HasTypeTrees)
        {
            // A repeated key replaces the earlier tree.
            if (type.tree == nullptr)
                type.tree = KavelNew<TypeTree>(kMemTypeTree, kMemTypeTree);
            // ReadTypeTree moves a plain pointer, not the cursor. The cursor has to be set to
            // where the tree ended, or the next entry would be read from the tree's own bytes.
            const uint8_t* cursor = in.Position();
            if (!ReadTypeTree(*type.tree, cursor, in.End(), version, in.Swap()))
                return false;
            in.SetPosition(cursor);
        }
    }

    // Versions 7 to 13 have four bytes here that are not used; they must still be passed over to
    // reach the object count.
    if (version >= kFileVersionHasEngineVersion && version <= kFileVersionLastSkippedWord && !in.Skip(4))
        return false;

    // Object table.
    int32_t objectCount = 0;
    if (!ReadCount(in, MinObjectEntrySize(version), objectCount))
        return false;
    // ReadCount has already limited the count to what the remaining bytes can hold, so this
    // reservation is bounded by the file's size.
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        ObjectInfo info;
        if (version >= kFileVersionHasWideLocalIDs)
        {
            // Wide ids start at a multiple of 4 within the block: after an entry ending at offset
            // 21, the id is read at 24.
            if (!in.Align4() || !in.Read(info.localID))
                return false;
        }
        else
        {
            int32_t localID = 0;
            if (!in.Read(localID))
                return false;
            // The 32-bit id is signed, so widening keeps negative ids negative and preserves their
            // order.
            info.localID = localID;
        }
        if (!in.Read(info.byteStart) || !in.Read(info.byteSize) || !in.Read(info.typeID))
            return false;
        info.scriptTypeIndex = -1;
        info.stripped = 0;
        if (version < kFileVersionHasTypeIndex)
        {
            // The field is present before version 11 too and must be consumed, but its value is
            // dropped there; those files get their index from ExtractScriptTypes.
            int16_t scriptTypeIndex = -1;
            if (!in.Read(info.classID) || !in.Read(scriptTypeIndex))
                return false;
            if (version >= kFileVersionHasScriptTypes)
                info.scriptTypeIndex = scriptTypeIndex;
            if ((version == 15 || version == 16) && !in.Read(info.stripped))
                return false;
        }
        else
        {
            // The type id indexes the type table; a damaged one would read
            // past it.
            if (info.typeID < 0 || info.typeID >= typeCount)
                return false;
            // Version 17 objects store no class, script index or stripped flag of their own and
            // take them from their type entry.
            const SerializedType& type = GetTypeRecord(info.typeID);
            info.classID = static_cast<int16_t>(type.classID);
            info.scriptTypeIndex = type.scriptTypeIndex;
            info.stripped = type.stripped;
        }

        // Added in 64 bits so that damaged values cannot wrap: 4294967000 + 4096 gives 4294971096,
        // which is refused, where 32 bits would give 3800. Passing the check also makes the
        // narrowing of start below lossless.
        const uint64_t start = static_cast<uint64_t>(info.byteStart) + dataOffset;
        const uint64_t end = start + info.byteSize;
        if (end > std::numeric_limits<uint32_t>::max() || end > dataEnd)
            return false;
        info.byteStart = static_cast<uint32_t>(start);
        // Lookups are binary searches: the table must ascend.
        if (!m_Objects.empty() && m_Objects.back().localID >= info.localID)
            return false;
        m_Objects.push_back(info);
    }

    // Without stored trees, ReadObject cannot convert and the bytes must match the running classes
    // exactly, hence the version test. Files with no objects, or opened as builtin resources, are
    // exempt.
    if (objectCount > 0 && !m_HasTypeTrees && (m_Options & kTransferBuiltinResourceFile) == 0 &&
        !IsAcceptedEngineVersion(engineVersion, engineVersionLength))
    {
        LogMessage(FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: "
                                "%s.",
                                GetPathName(), kSerializedFileEngineVersion, engineVersion)
                       .c_str(),
                   0, "", 0, kLogModeError);
        return false;
    }

    if (version >= kFileVersionHasScriptTypes)
    {
        int32_t count = 0;
        // An entry takes at least 8 bytes: a 4-byte file index and a 4-byte id. Wide ids only make
        // it larger.
        if (!ReadCount(in, 8, count))
            return false;
        m_ScriptTypes.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            LocalSerializedObjectIdentifier id;
            if (!in.Read(id.localSerializedFileIndex))
                return false;
            if (version >= kFileVersionHasWideLocalIDs)
            {
                if (!in.Align4() || !in.Read(id.localIdentifierInFile))
                    return false;
            }
            else
            {
                int32_t localID = 0;
                if (!in.Read(localID))
                    return false;
                id.localIdentifierInFile = localID;
            }
            m_ScriptTypes.push_back(id);
        }
    }

    int32_t externalCount = 0;
    if (!ReadCount(in, MinExternalEntrySize(version), externalCount))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier file;
        const char* text = nullptr;
        size_t length = 0;
        // This first string is read just to move past it; text and length are overwritten by the
        // path name below.
        if (version >= kFileVersionHasExternalDroppedString && !in.ReadString(text, length))
            return false;
        if (version >= kFileVersionHasExternalTypes)
        {
            for (uint32_t& word : file.guid)
                if (!in.Read(word))
                    return false;
            if (!in.Read(file.type))
                return false;
        }
        if (!in.ReadString(text, length))
            return false;
        // Copied by pointer and length, because the text lies in the block that is freed after
        // parsing.
        file.pathName.assign(text, length);
        AddExternalRef(file);
    }

    // The closing string is not kept, but a file of version 5 or later that lacks it is refused.
    if (version >= kFileVersionHasExternalTypes)
    {
        const char* text = nullptr;
        size_t length = 0;
        if (!in.ReadString(text, length))
            return false;
    }

    // Script type indices and the files script types name must exist.
    for (const ObjectInfo& info : m_Objects)
        if (info.scriptTypeIndex < -1 || info.scriptTypeIndex >= static_cast<int32_t>(m_ScriptTypes.size()))
            return false;
    // An index equal to the number of externals is valid, since 0 means this file and n means
    // external n: with two externals, 0, 1 and 2 pass.
    for (const LocalSerializedObjectIdentifier& id : m_ScriptTypes)
        if (id.localSerializedFileIndex < 0 || static_cast<size_t>(id.localSerializedFileIndex) > m_Externals.size())
            return false;
    return true;
}

// Gives script objects of files up to version 10 the script index that later files store. It walks
// the top-level fields of the stored tree to find where "m_Script" lies, reads that reference from
// the object's bytes, and shares one table entry among objects with equal references. One failure
// refuses the whole file.
bool SerializedFileReader::ExtractScriptTypes()
{
    const bool swap = m_Endianness != 0;
    for (ObjectInfo& info : m_Objects)
    {
        if (info.classID != kMonoBehaviourClassID)
            continue;
        const SerializedType& type = GetTypeRecord(info.typeID);
        // A missing or empty tree gives a null iterator, so the loop does not run and the object
        // counts as a failure.
        const TypeTreeIterator root = type.tree != nullptr ? type.tree->Root() : TypeTreeIterator();
        TypeTreeIterator child = root.IsNull() ? TypeTreeIterator() : root.Children();
        uint64_t offset = 0;
        bool found = false;
        for (; !child.IsNull(); child = child.Next())
        {
            if (std::strcmp(child.Name(), "m_Script") == 0)
            {
                found = true;
                break;
            }
            // A negative size means the field has no fixed length, so the offsets of the fields
            // after it cannot be known from the tree alone.
            if (child->m_ByteSize < 0)
                break;
            // Two fields of 12 and 1 bytes, the second aligned afterwards, move the offset from 0
            // to 12, then 13, then 16; the reference is then read 16 bytes into the object, which
            // must hold at least 24.
            offset += static_cast<uint64_t>(child->m_ByteSize);
            if ((child->m_MetaFlag & kMetaAlignAfter) != 0)
                offset = (offset + 3) & ~uint64_t(3);
        }
        // The reference must lie inside the object's stored bytes.
        if (!found || offset + 8 > info.byteSize)
        {
            LogMessage("Script extraction failure", 0, "", 0, kLogModeError);
            return false;
        }
        // The file index and the id, 4 bytes each in these versions. They come straight from the
        // cache in file order, so the metadata cursor's swapping does not apply and is repeated
        // here.
        int32_t pair[2];
        ReadFromCache(*m_Cache, pair, m_FileStart + info.byteStart + offset, sizeof(pair));
        if (swap)
        {
            pair[0] = MetadataCursor::Reverse(pair[0]);
            pair[1] = MetadataCursor::Reverse(pair[1]);
        }
        const LocalSerializedObjectIdentifier script = {pair[0], pair[1]};
        // An index equal to the table's size after the search means the reference is new and will
        // be appended at exactly that index.
        size_t index = 0;
        while (index < m_ScriptTypes.size() && !(m_ScriptTypes[index] == script))
            ++index;
        if (index == m_ScriptTypes.size())
        {
            // The index is stored in 16 bits.
            if (index > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
            {
                LogMessage("Script extraction failure", 0, "", 0, kLogModeError);
                return false;
            }
            m_ScriptTypes.push_back(script);
        }
        info.scriptTypeIndex = static_cast<int16_t>(index);
    }
    return true;
}

// Changes only the object records, not their type records. ReadObject sees the resulting
// difference and skips the tree comparison, so with a stored tree such objects go through the
// converting reader.
void SerializedFileReader::PatchClassIDs()
{
    for (ObjectInfo& info : m_Objects)
    {
        switch (info.classID)
        {
        case kMonoBehaviourClassID:
        {
            if (info.scriptTypeIndex < 0 || static_cast<size_t>(info.scriptTypeIndex) >= m_ScriptTypes.size())
                break;
            const LocalSerializedObjectIdentifier& script = m_ScriptTypes[info.scriptTypeIndex];
            // Extracted references come from object data: check the file index here.
            if (script.localSerializedFileIndex <= 0 ||
                static_cast<size_t>(script.localSerializedFileIndex) > m_Externals.size())
                break;
            // File index 0 is this file, so external n is at position n - 1; the check above has
            // ruled out 0 and negative values.
            const FileIdentifier& file = m_Externals[script.localSerializedFileIndex - 1];
            const bool builtinFile =
                (file.guid[0] == 0 && file.guid[1] == 0 && file.guid[2] == 14 && file.guid[3] == 0) ||
                std::strcmp(file.pathName.c_str(), kBuiltinResourcesPath) == 0;
            if (script.localIdentifierInFile == kBuiltinScriptLocalID && builtinFile)
            {
                info.classID = kBuiltinScriptReplacementClassID;
                info.scriptTypeIndex = -1;
            }
            break;
        }
        case 241:
            info.classID = 240;
            break;
        case 243:
            info.classID = 273;
            break;
        case 245:
            info.classID = 272;
            break;
        case 1012:
            info.classID = 1011;
            break;
        default:
            break;
        }
    }
}

// Fills an object the caller has already created. For an unknown id it returns early: converted is
// set to false, but the object and storedTree are left untouched. A stored tree not known to equal
// the running one leads to the converting reader; otherwise the layout is taken as exact and only
// the byte order decides.
void SerializedFileReader::ReadObject(int64_t localID, int32_t loadingMode, bool persistent,
                                      const TypeTree** storedTree, bool* converted, Object& object)
{
    if (converted != nullptr)
        *converted = false;
    const ObjectInfo* info = FindObject(localID);
    if (info == nullptr)
        return;
    SerializedType& type = GetTypeRecord(info->typeID);

    // Compared once per type, on its first object: equal trees allow the
    // plain readers from then on. Script types are never compared, since
    // their layout follows the script: before the type index their key is
    // not their class id, and with it they are the script behaviour types.
    // From the type index on the key is a table index, so the object's class
    // is compared with its type's instead (comparing key and class id would
    // leave every type of such a file uncompared, read by the converting
    // reader). Either way a class renamed at load is not compared.
    const bool comparable = m_Version >= kFileVersionHasTypeIndex
                                ? info->classID == type.classID && type.classID != kMonoBehaviourClassID
                                : info->classID == info->typeID;
    // An object patched from class 241 to 240 still has type 241, so it is not comparable and the
    // state stays -1. The generated tree comes from the object passed in, which is why the
    // comparison waits for a first object.
    if (m_HasTypeTrees && comparable && type.comparisonState == -1)
    {
        TypeTree generated(kMemTypeTree);
        GenerateTypeTree(object, generated, m_Options | kTransferTypeTreeForComparison);
        type.comparisonState = type.tree != nullptr && IsSameTypeTree(*type.tree, generated) ? 0 : 1;
    }

    uint32_t flags = m_Options | kTransferFileLocalReferences;
    if (m_Endianness != 0)
        flags |= kTransferSwapEndianness;
    if (loadingMode == 1)
        flags |= kTransferOnLoadingThread;
    object.SetIsPersistent(persistent);

    const size_t position = m_FileStart + info->byteStart;
    const MemLabelId label = object.GetMemoryLabel();
    // Both 1 (different) and -1 (never compared) mean conversion; only a proven match skips it.
    // Without a stored tree there is nothing to convert from.
    if (type.tree != nullptr && type.comparisonState != 0)
    {
        // The stored tree may lack fields the running class has. Resetting first leaves those at
        // their defaults.
        object.ResetToDefaults();
        ConvertingBinaryReader* nested = nullptr;
        // A read can start while another converting read is under way. The shared reader then
        // still holds the outer object's state, so the inner read gets a temporary one.
        if (m_ConvertingReaderBusy)
            nested = KavelNew<ConvertingBinaryReader>(kMemSerialization);
        else if (m_ConvertingReader == nullptr)
            m_ConvertingReader = KavelNew<ConvertingBinaryReader>(kMemSerialization);
        ConvertingBinaryReader& reader = nested != nullptr ? *nested : *m_ConvertingReader;
        const bool wasBusy = m_ConvertingReaderBusy;
        m_ConvertingReaderBusy = true;
        reader.SetUserData(nullptr);
        CacheCursorReader& cursor = reader.SetupRead(type.tree->Root(), position, info->byteSize, flags, label);
        cursor.Begin(*m_Cache, position, info->byteSize);
        object.TransferReadConverting(reader);
        const int64_t read = static_cast<int64_t>(cursor.End()) - static_cast<int64_t>(position);
        // Reading less than stored is expected: fields may have been dropped.
        if (read > static_cast<int64_t>(info->byteSize))
            ReportSizeMismatch(object, read, info->byteSize);
        if (converted != nullptr)
            *converted = true;
        // Restores the earlier value instead of clearing it: after an inner read the flag stays
        // true for the outer read, and only the outermost call sets it back to false.
        m_ConvertingReaderBusy = wasBusy;
        KavelDelete(nested, kMemSerialization);
    }
    else if (m_Endianness != 0)
    {
        BinaryStreamReaderSwapped reader(flags, nullptr, label);
        CacheCursorReader& cursor = reader.GetCursor();
        cursor.Begin(*m_Cache, position, info->byteSize);
        object.TransferReadSwapped(reader);
        const int64_t read = static_cast<int64_t>(cursor.End()) - static_cast<int64_t>(position);
        // Here the layout is assumed to match exactly, so reading too little is reported as well
        // as too much. For 24 stored bytes, an end at position + 20 or position + 28 is a
        // mismatch. It is logged only; the object keeps what was read.
        if (read != static_cast<int64_t>(info->byteSize))
            ReportSizeMismatch(object, read, info->byteSize);
    }
    else
    {
        BinaryStreamReader reader(flags, nullptr, label);
        CacheCursorReader& cursor = reader.GetCursor();
        // Only this path passes the resource images on. They stay owned by the reader.
        for (int i = 0; i < 3; ++i)
            cursor.m_ResourceImages[i] = m_ResourceImages[i];
        cursor.Begin(*m_Cache, position, info->byteSize);
        object.TransferRead(reader);
        const int64_t read = static_cast<int64_t>(cursor.End()) - static_cast<int64_t>(position);
        if (read != static_cast<int64_t>(info->byteSize))
            ReportSizeMismatch(object, read, info->byteSize);
    }

    // The tree is lent, not given: it belongs to the type record and dies with this reader. It is
    // null when the file stores no trees.
    if (storedTree != nullptr)
        *storedTree = type.tree;
    if ((m_Options & kTransferBuiltinResourceFile) != 0)
        object.SetHideFlags(0x3F);
}

// Tries the last found entry and the one after it first, which makes reading in table order cheap,
// then falls back to a binary search. The hint can be stale or changed by another thread without
// harm, because the id is compared before an entry is returned; relaxed ordering is therefore
// enough.
const ObjectInfo* SerializedFileReader::FindObject(int64_t localID) const
{
    const size_t count = m_Objects.size();
    const size_t hint = m_LastFoundObject.load(std::memory_order_relaxed);
    for (size_t i = hint; i < count && i < hint + 2; ++i)
        if (m_Objects[i].localID == localID)
        {
            m_LastFoundObject.store(i, std::memory_order_relaxed);
            return &m_Objects[i];
        }
    const ObjectInfo* end = m_Objects.end();
    const ObjectInfo* found = std::lower_bound(m_Objects.begin(), end, localID,
                                               [](const ObjectInfo& info, int64_t id) { return info.localID < id; });
    if (found == end || found->localID != localID)
        return nullptr;
    m_LastFoundObject.store(static_cast<size_t>(found - m_Objects.begin()), std::memory_order_relaxed);
    return found;
}

// Gives the class after patching, or -1 for an unknown id.
int32_t SerializedFileReader::GetClassID(int64_t localID) const
{
    const ObjectInfo* info = FindObject(localID);
    return info != nullptr ? info->classID : -1;
}

// Each output may be null if not wanted, and none is written when the id is unknown. An object
// without a script gets file index -1, which no valid reference has. The label is the same for
// every object of the file.
bool SerializedFileReader::GetObjectInfo(int64_t localID, int32_t* classID, LocalSerializedObjectIdentifier* scriptType,
                                         MemLabelId* label) const
{
    const ObjectInfo* info = FindObject(localID);
    if (info == nullptr)
        return false;
    if (classID != nullptr)
        *classID = info->classID;
    if (scriptType != nullptr)
        *scriptType =
            info->scriptTypeIndex >= 0 ? m_ScriptTypes[info->scriptTypeIndex] : LocalSerializedObjectIdentifier{-1, 0};
    if (label != nullptr)
        *label = m_ObjectLabel;
    return true;
}

int64_t SerializedFileReader::GetHighestID() const
{
    // The table ascends, so its last entry has the highest id; an empty table gives 0.
    return m_Objects.empty() ? 0 : m_Objects.back().localID;
}

void SerializedFileReader::GetObjectsWithFactory(dynamic_array<int64_t>& localIDs) const
{
    // The ids are appended, so what the caller's array already holds is kept and counted in the
    // reservation.
    localIDs.reserve(localIDs.size() + m_Objects.size());
    for (const ObjectInfo& info : m_Objects)
    {
        // Abstract classes are registered with a factory that produces nothing.
        const ClassType* type = Object::GetClassType(info.classID);
        if (type != nullptr && type->factory != nullptr && !type->isAbstract)
            localIDs.push_back(info.localID);
    }
}

std::bitset<kClassIDsInFileCount> SerializedFileReader::GetClassIDsInFile() const
{
    // Ids outside the set's range are left out, since bitset::set throws for them.
    std::bitset<kClassIDsInFileCount> classes;
    for (const ObjectInfo& info : m_Objects)
        if (info.classID >= 0 && info.classID < kClassIDsInFileCount)
            classes.set(static_cast<size_t>(info.classID));
    return classes;
}

// Returns the record for a key, creating it if absent, so it never fails. The last record is
// remembered, as consecutive objects often share a type. That pointer, and the references callers
// hold, rely on the map not moving records when others are added.
SerializedType& SerializedFileReader::GetTypeRecord(int32_t typeKey)
{
    if (m_LastType != nullptr && m_LastTypeKey == typeKey)
        return *m_LastType;
    auto found = m_Types.find(typeKey);
    if (found == m_Types.end())
    {
        SerializedType fresh;
        // Zeroing makes the tree pointer null, which the type loop tests before allocating and the
        // destructor hands to KavelDelete. The two fields for which 0 has a meaning of its own are
        // then set to -1.
        std::memset(&fresh, 0, sizeof(fresh));
        fresh.comparisonState = -1;
        fresh.scriptTypeIndex = -1;
        found = m_Types.emplace(typeKey, fresh).first;
    }
    m_LastTypeKey = typeKey;
    m_LastType = &found->second;
    return found->second;
}

// Only logs; the load goes on. The class is asked of the object itself, so it names the class that
// did the reading. The sizes are narrowed to int because %d expects one.
void SerializedFileReader::ReportSizeMismatch(Object& object, int64_t readBytes, int64_t expectedBytes) const
{
    const int32_t classID = object.GetClassID();
    std::string message;
    if (classID == kMonoBehaviourClassID)
        message = FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                               "bytes but expected %d bytes)\nDid you #ifdef KAVEL_EDITOR a section of your "
                               "serialized properties in any of your scripts?",
                               "script unknown or not yet loaded", static_cast<int>(readBytes),
                               static_cast<int>(expectedBytes));
    else
        message = FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                               "bytes)",
                               Object::ClassIDToString(classID), static_cast<int>(readBytes),
                               static_cast<int>(expectedBytes));
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}
