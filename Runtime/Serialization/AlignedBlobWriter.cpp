/*
 * Lays structures out in one growing byte buffer, with a stack of blocks tracking where each
 * unfinished structure is written. ReserveBlock pushes a block, member writes advance the top
 * block's written count, and PopBlock returns to the enclosing one. TransferOffsetPtr stores the
 * distance to a target that is not there yet, so the target has to be reserved next, with the same
 * alignment and before anything else grows the buffer.
 */
#include "Runtime/Serialization/AlignedBlobWriter.h"

#include <cstring>

namespace
{
// Works for alignments that are not powers of two as well: 13 at alignment 8 gives 20 / 8 * 8 =
// 16. Alignments 0 and 1 return the value as it is, which also keeps 0 out of the division.
size_t RoundUp(size_t value, size_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

bool UsesWideOffsets(int32_t targetPlatform)
{
    return targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}
} // namespace

AlignedBlobWriter::AlignedBlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform)
    : TransferBase(flags), m_Output(&output), m_TargetPlatform(targetPlatform),
      m_WideOffsets(UsesWideOffsets(targetPlatform)), m_Swap((flags & kTransferSwapEndianness) != 0),
      m_Blocks(kMemSerialization)
{
}

void AlignedBlobWriter::ReserveBlock(size_t size, const void* source, size_t alignment)
{
    // The same rounding of the same buffer end as in TransferOffsetPtr, so the block lands on the
    // target position stored there.
    const size_t position = RoundUp(m_Output->size(), alignment);
    m_Blocks.push_back(PendingBlock{position, 0, reinterpret_cast<uint64_t>(source), size});
    m_Output->resize_initialized(position + size, 0);
    m_OpenBlock = false;
}

// The bytes stay in the output. Writing resumes in the enclosing block where its own written count
// stopped.
void AlignedBlobWriter::PopBlock()
{
    if (!m_Blocks.empty())
        m_Blocks.pop_back();
}

size_t AlignedBlobWriter::GetWritePosition() const
{
    return m_Blocks.empty() ? m_Output->size() : m_Blocks.back().position + m_Blocks.back().written;
}

void AlignedBlobWriter::AlignMember(size_t alignment)
{
    if (m_Blocks.empty())
        return;
    PendingBlock& block = m_Blocks.back();
    // Rounds the absolute buffer position, not the count: a block at 4 with 5 bytes written stands
    // at 9, which alignment 8 raises to 16, so the count becomes 12.
    block.written = RoundUp(block.position + block.written, alignment) - block.position;
    DebugCheck();
}

void AlignedBlobWriter::WriteBytes(const void* data, size_t size)
{
    if (m_Blocks.empty())
    {
        // Nothing reserved: the value is appended.
        const size_t position = m_Output->size();
        m_Output->resize_initialized(position + size, 0);
        std::memcpy(m_Output->data() + position, data, size);
        return;
    }
    PendingBlock& block = m_Blocks.back();
    const size_t position = block.position + block.written;
    // A structure writing past its reserved size grows the buffer rather
    // than writing beyond it.
    if (position + size > m_Output->size())
        m_Output->resize_initialized(position + size, 0);
    std::memcpy(m_Output->data() + position, data, size);
    block.written += size;
}

void AlignedBlobWriter::WriteOffsetValue(size_t bufferPosition, int64_t value)
{
    const size_t width = m_WideOffsets ? 8 : 4;
    if (bufferPosition + width > m_Output->size())
        m_Output->resize_initialized(bufferPosition + width, 0);
    if (m_WideOffsets)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        std::memcpy(m_Output->data() + bufferPosition, &value, 8);
    }
    else
    {
        // Offsets are signed distances; the narrow form keeps the low 32 bits.
        int32_t narrow = static_cast<int32_t>(value);
        if (m_Swap)
            SwapEndianBytes(narrow);
        std::memcpy(m_Output->data() + bufferPosition, &narrow, 4);
    }
}

void AlignedBlobWriter::TransferOffsetPtr(bool hasTarget, AlignedBlobOffsetRecord* record, size_t alignment)
{
    // Stays set until ReserveBlock clears it, so IsOpenBlock tells that a target is still to be
    // reserved.
    m_OpenBlock = hasTarget;
    const size_t field = GetWritePosition();
    const size_t bufferEnd = m_Output->size();
    // With the field at 8, the buffer end at 20 and alignment 16, the target is 32 and the stored
    // value 24.
    const size_t target = RoundUp(bufferEnd, alignment);
    WriteOffsetValue(field, hasTarget ? static_cast<int64_t>(target) - static_cast<int64_t>(field) : 0);
    if (record != nullptr)
    {
        if (hasTarget)
            *record = AlignedBlobOffsetRecord{field, target, bufferEnd};
        else
            *record = AlignedBlobOffsetRecord{0xFFFFF, 0xFFFFF, 0xFFFFF};
    }
    // WriteOffsetValue writes at an absolute position and moves no count, so the field's width is
    // added here.
    if (!m_Blocks.empty())
        m_Blocks.back().written += m_WideOffsets ? 8 : 4;
}
