/*
 * Moves object references and raw byte blocks between memory and the binary streams. A reference
 * is stored as a 32-bit file id followed by a 64-bit path id, and the writer and both readers must
 * keep that order. The flag kTransferFileLocalReferences decides whether the pair goes through the
 * persistent manager or the file id carries the instance id itself, so a stream must be read with
 * the same setting it was written with. Raw blocks take two calls, first the count and then the
 * bytes, which end with an alignment.
 */
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

const char* MakePPtrTypeString(const char* className)
{
    const std::string name = std::string("PPtr<") + className + ">";
    // Common names return here, before the lock is taken.
    if (const char* common = FindCommonString(name.c_str()))
        return common;
    // Node-based: the texts stay where they are for the process.
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard<std::mutex> lock(mutex);
    // A repeated name finds its existing node, so equal class names get the same pointer.
    return names.insert(name).first->c_str();
}

void SwapEndianArray(void* data, size_t elementSize, size_t count)
{
    uint8_t* p = static_cast<uint8_t*>(data);
    switch (elementSize)
    {
    case 2:
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(reinterpret_cast<uint16_t*>(p)[i]);
        break;
    case 4:
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(reinterpret_cast<uint32_t*>(p)[i]);
        break;
    case 8:
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytes(reinterpret_cast<uint64_t*>(p)[i]);
        break;
    // Single bytes have no order to reverse, and other sizes are left untouched too.
    default:
        break;
    }
}

// --- Writer -------------------------------------------------------------------

BinaryStreamWriter::BinaryStreamWriter(uint32_t flags, int32_t targetPlatform)
    : TransferBase(flags), m_TargetPlatform(targetPlatform)
{
}

CacheCursorWriter& BinaryStreamWriter::SetupWrite(uint32_t flags, int32_t targetPlatform)
{
    m_Flags = flags;
    m_TargetPlatform = targetPlatform;
    return m_Cache;
}

void BinaryStreamWriter::TransferPPtr(InstanceID& id)
{
    SerializedReference reference;
    // Without the flag pathID keeps its default, so id 42 is stored as {42, 0}.
    if ((m_Flags & kTransferFileLocalReferences) != 0)
        reference = InstanceIDToSerializedReference(id);
    else
        reference.fileID = id;
    TransferBasicData(reference.fileID);
    TransferBasicData(reference.pathID);
}

void BinaryStreamWriter::TransferTypeless(int32_t* byteCount, const char*, uint32_t)
{
    TransferBasicData(*byteCount);
}

void BinaryStreamWriter::TransferTypelessData(int32_t byteCount, const void* data)
{
    if (byteCount > 0)
        m_Cache.Write(data, static_cast<size_t>(byteCount));
    // Runs for an empty block too, matching the reader, which also aligns whatever the count.
    m_Cache.Align();
}

// --- Readers -------------------------------------------------------------------

void StreamReaderBase::TransferTypelessData(int32_t byteCount, void* buffer)
{
    if (byteCount > 0)
    {
        // With no buffer the bytes are still passed over, so the next field is read from the same
        // position either way.
        if (buffer != nullptr)
            m_Cache.Read(buffer, static_cast<size_t>(byteCount));
        else
            m_Cache.Skip(static_cast<size_t>(byteCount));
    }
    m_Cache.Align();
}

namespace
{
InstanceID ResolveStoredReference(uint32_t flags, int32_t fileID, int64_t pathID)
{
    if ((flags & kTransferFileLocalReferences) != 0)
        return SerializedReferenceToInstanceID(SerializedReference{fileID, pathID});
    return fileID;
}
} // namespace

void BinaryStreamReader::TransferPPtr(InstanceID& id)
{
    int32_t fileID;
    int64_t pathID;
    // Both fields in one copy when they lie in the block, as both reads
    // would then take the in-block path.
    uint8_t stored[sizeof(fileID) + sizeof(pathID)];
    if (m_Cache.ReadWithinBlock(stored, sizeof(stored)))
    {
        // Copied bytewise because the path id starts at offset 4 of a byte array, which need not
        // be aligned for a 64-bit load.
        std::memcpy(&fileID, stored, sizeof(fileID));
        std::memcpy(&pathID, stored + sizeof(fileID), sizeof(pathID));
    }
    else
    {
        TransferBasicData(fileID);
        TransferBasicData(pathID);
    }
    id = ResolveStoredReference(m_Flags, fileID, pathID);
}

void BinaryStreamReader::TransferTypeless(int32_t* byteCount, const char*, uint32_t)
{
    *byteCount = ReadStoredCount(1);
}

void BinaryStreamReaderSwapped::TransferPPtr(InstanceID& id)
{
    int32_t fileID;
    int64_t pathID;
    // Read one field at a time, since byte order is reversed within each value and not across the
    // pair.
    TransferBasicData(fileID);
    TransferBasicData(pathID);
    id = ResolveStoredReference(m_Flags, fileID, pathID);
}

void BinaryStreamReaderSwapped::TransferTypeless(int32_t* byteCount, const char*, uint32_t)
{
    *byteCount = ReadStoredCount(1);
}
