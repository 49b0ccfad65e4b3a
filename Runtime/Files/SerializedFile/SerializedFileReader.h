#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/SerializedFile/SerializedFileFormat.h"

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

class CacheReaderBase;
class Object;
class TypeTree;

// Class ids below this have a bit in GetClassIDsInFile.
constexpr int32_t kClassIDsInFileCount = 327;

// One open serialized file, shared by reference count: its parsed metadata,
// and the reads of its objects with the transfer kind that fits the file
// (plain, byte-swapped, or converting against the stored tree).
class ConvertingBinaryReader;

class SerializedFileReader : public ThreadSharedObject
{
public:
    SerializedFileReader();

    // Takes the cache (allocated with label File) and parses the file that
    // starts at fileStart. readEnd limits the readable bytes (absolute; at
    // most the cache's length). Returns ReadHeader's result: 0 success, -1
    // failure, 1 a format version newer than this engine reads.
    int32_t InitializeRead(CacheReaderBase* cache, size_t fileStart, size_t readEnd, uint32_t options,
                           ResourceImage* resourceImages[3] = nullptr);

    // Header and metadata; see InitializeRead for the result.
    int32_t ReadHeader();
    // Parses the metadata block in the file's byte order. dataEnd is the
    // file size (version 9 on) or the metadata position (before 9).
    bool ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* block, size_t blockSize, size_t dataEnd);

    // Reads the object's stored data into an object the caller produced.
    // Hands back the stored tree (null without trees) and whether the
    // converting reader was used. An unknown local id reads nothing.
    void ReadObject(int64_t localID, int32_t loadingMode, bool persistent, const TypeTree** storedTree, bool* converted,
                    Object& object);

    bool IsAvailable(int64_t localID) const { return FindObject(localID) != nullptr; }
    // The id must exist.
    int32_t GetClassID(int64_t localID) const;
    bool GetObjectInfo(int64_t localID, int32_t* classID, LocalSerializedObjectIdentifier* scriptType,
                       MemLabelId* label) const;
    // The largest local id; 0 for a file without objects.
    int64_t GetHighestID() const;
    // The local ids of the objects whose class can be produced, in table order.
    void GetObjectsWithFactory(dynamic_array<int64_t>& localIDs) const;
    std::bitset<kClassIDsInFileCount> GetClassIDsInFile() const;
    // The record of a type key, created empty (not compared) when missing.
    SerializedType& GetTypeRecord(int32_t typeKey);

    void AddExternalRef(const FileIdentifier& file) { m_Externals.push_back(file); }
    size_t GetExternalCount() const { return m_Externals.size(); }
    const FileIdentifier& GetExternal(size_t index) const { return m_Externals[index]; }

    // Drops one reference; the last one destroys the reader (label Serialization).
    void Release() const { ReleaseWithLabel(kMemSerialization); }

    const dynamic_array<ObjectInfo>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    uint32_t GetVersion() const { return m_Version; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsBigEndian() const { return m_Endianness != 0; }
    uint32_t GetOptions() const { return m_Options; }
    MemLabelId GetObjectMemoryLabel() const { return m_ObjectLabel; }
    CacheReaderBase* GetCache() const { return m_Cache; }
    // Set by the persistent manager for files opened inside other files.
    void SetIsExternal(bool external) { m_IsExternal = external; }
    bool IsExternal() const { return m_IsExternal; }

    void ReportSizeMismatch(Object& object, int64_t readBytes, int64_t expectedBytes) const;

protected:
    ~SerializedFileReader() override;

private:
    bool ExtractScriptTypes();
    void PatchClassIDs();
    const ObjectInfo* FindObject(int64_t localID) const;
    ObjectInfo* FindObject(int64_t localID)
    {
        return const_cast<ObjectInfo*>(static_cast<const SerializedFileReader*>(this)->FindObject(localID));
    }
    const char* GetPathName() const;

    using TypeMap = std::map<int32_t, SerializedType, std::less<int32_t>,
                             LabeledAllocator<std::pair<const int32_t, SerializedType>>>;

    CacheReaderBase* m_Cache = nullptr; // owned, label File
    size_t m_FileStart = 0;
    size_t m_ReadEnd = 0;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    uint32_t m_Options = 0;
    uint32_t m_Version = 0;
    int32_t m_TargetPlatform = -2;
    bool m_HasTypeTrees = false;
    uint8_t m_Endianness = 0;
    bool m_IsExternal = false;
    MemLabelId m_ObjectLabel = kMemBaseObject;

    TypeMap m_Types;
    // The record GetTypeRecord found last (map nodes never move): objects of
    // one type come in runs.
    int32_t m_LastTypeKey = 0;
    SerializedType* m_LastType = nullptr;
    dynamic_array<ObjectInfo> m_Objects;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes;
    // Stable addresses while externals are added.
    std::deque<FileIdentifier, LabeledAllocator<FileIdentifier>> m_Externals;
    // Kept between objects so that a load does not build its stacks anew for
    // each one; a read nested in another's transfer makes a reader of its own.
    ConvertingBinaryReader* m_ConvertingReader = nullptr; // owned, label Serialization
    bool m_ConvertingReaderBusy = false;
    // Where the last look-up by local id ended: loads ask for objects in
    // table order, and each object several times. Only a hint, so relaxed.
    mutable std::atomic<size_t> m_LastFoundObject{0};
};
