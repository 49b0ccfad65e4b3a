#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Serialization/InstanceID.h"
#include "Runtime/Serialization/TransferFlags.h"

#include <cstddef>
#include <cstdint>

// What every transfer kind starts with: the flags word, a user-data pointer
// and the memory label for allocations made while reading into an object.
// The kinds answer the IsX() questions at compile time, so one transfer
// function serves all of them.
class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0, MemLabelId label = kMemDefault) : m_Flags(flags), m_MemLabel(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void AddFlags(uint32_t flags) { m_Flags |= flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }
    void SetMemLabel(MemLabelId label) { m_MemLabel = label; }

    bool ConvertEndianess() const { return (m_Flags & kTransferSwapEndianness) != 0; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFileLocalReferences) != 0; }
    bool IsSkippingGameObjectReference() const { return (m_Flags & kTransferSkipGameObjectReference) != 0; }
    bool IsOnLoadingThread() const { return (m_Flags & kTransferOnLoadingThread) != 0; }
    bool IsBuiltinResourceFile() const { return (m_Flags & kTransferBuiltinResourceFile) != 0; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return false; }
    static constexpr bool IsConverting() { return false; }

    // Versions matter only to the converting reader, which knows the stored
    // version; every other kind reads and writes the current layout.
    void SetVersion(int32_t) {}
    bool IsCurrentVersion() const { return true; }
    bool IsStoredVersion(int32_t) const { return false; }
    bool IsStoredVersionAtMost(int32_t) const { return false; }

    void Align() {}

protected:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
    MemLabelId m_MemLabel;
};

// The one check of every count read from stored data: a count is accepted
// when it is not negative and count elements of at least minElementSize bytes
// (0 counts as 1) fit in bytesLeft. Keeps damaged or hostile files from
// causing huge allocations, overflowed sizes or endless loops.
inline bool StoredCountFits(int64_t count, size_t minElementSize, size_t bytesLeft)
{
    if (count < 0)
        return false;
    const size_t elementSize = minElementSize == 0 ? 1 : minElementSize;
    return static_cast<uint64_t>(count) <= bytesLeft / elementSize;
}
