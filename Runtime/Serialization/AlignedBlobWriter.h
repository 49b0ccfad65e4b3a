#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TransferBase.h"

// What TransferOffsetPtr reports of one offset pointer: the field's position,
// the target's position and the buffer end at that moment; all 0xFFFFF for a
// pointer without target.
struct AlignedBlobOffsetRecord
{
    uint64_t fieldPosition;
    uint64_t targetPosition;
    uint64_t bufferEnd;
};

// Builds a position-independent blob: structures reserve aligned blocks,
// write their members into them, and store pointers as the distance from the
// pointer field to its target (0 for none), targets following depth first.
class AlignedBlobWriter : public TransferBase
{
public:
    static constexpr bool IsWriting() { return true; }

    AlignedBlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform);
    AlignedBlobWriter(const AlignedBlobWriter&) = delete;
    AlignedBlobWriter& operator=(const AlignedBlobWriter&) = delete;

    // A block at the buffer's end rounded up to the alignment, zero-filled;
    // it becomes the block being written.
    void ReserveBlock(size_t size, const void* source, size_t alignment);
    // The caller ends a structure's block with this.
    void PopBlock();
    // Raises the written count so the next member starts at a multiple of alignment.
    void AlignMember(size_t alignment);
    void DebugCheck() {}

    void WriteOffsetValue(size_t bufferPosition, int64_t value);
    void TransferOffsetPtr(bool hasTarget, AlignedBlobOffsetRecord* record, size_t alignment);
    // De-duplication of targets is off for every user: nothing changes.
    void Reduce(AlignedBlobOffsetRecord&, size_t) {}
    bool UsesWideOffsetPointers() const { return false; }

    bool IsOpenBlock() const { return m_OpenBlock; }
    bool HasWideOffsets() const { return m_WideOffsets; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    // Position of the next byte in the block being written.
    size_t GetWritePosition() const;

    void WriteBytes(const void* data, size_t size);

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferBasicData(T& data)
    {
        T value = data;
        if (m_Swap)
            SwapEndianBytes(value);
        WriteBytes(&value, sizeof(T));
    }

private:
    struct PendingBlock
    {
        uint64_t position;
        uint64_t written;
        uint64_t source;
        uint64_t size;
    };

    dynamic_array<uint8_t>* m_Output;
    int32_t m_TargetPlatform;
    bool m_OpenBlock = true;
    bool m_WideOffsets;
    bool m_Swap;
    dynamic_array<PendingBlock> m_Blocks;
};
