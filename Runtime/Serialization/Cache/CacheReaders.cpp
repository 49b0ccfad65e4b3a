/*
 * Moves byte ranges between caller memory and blocks, and keeps the growable block list that
 * binary writes fill. Both read paths run through CopyBlockRange, which takes its lock and unlock
 * as callables so that virtual calls on a reader and a plain look-up share one loop. A writer
 * locks blocks by index, which allocates them on demand, and ends with CompleteWriting, which sets
 * the length and trims the list.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/CacheReaderBase.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

void* CacheReaderBase::GetAddressOfMemory()
{
    LogMessage("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, "", __LINE__,
               kLogModeError);
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    LogMessage("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, "", __LINE__,
               kLogModeError);
    return nullptr;
}

namespace
{
// Block by block: lock, copy the part inside the range, unlock. Whole blocks
// of kInlineBlockSize bytes are copied inline rather than by a library call.
template <size_t kInlineBlockSize = 0, class Lock, class Unlock>
void CopyBlockRange(size_t blockSize, Lock lock, Unlock unlock, void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    // Both block numbers are inclusive. With blocks of 100 bytes, 100 bytes at position 250 cover
    // blocks 2 and 3; the - 1 keeps a range that ends on a block edge from locking the block after
    // it.
    const size_t first = position / blockSize;
    const size_t last = (position + size - 1) / blockSize;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = first; i <= last; ++i)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        lock(static_cast<int32_t>(i), &begin, &end);
        const size_t blockStart = i * blockSize;
        const size_t from = std::max(position, blockStart);
        const size_t wanted = std::min(position + size, blockStart + blockSize);
        // If block 3 of that example holds 20 bytes, to is 320 and wanted 350: 20 bytes are copied
        // and 30 zeroed. An empty block can put to below from, hence the to > from tests and the
        // max.
        const size_t to = std::min(wanted, blockStart + static_cast<size_t>(end - begin));
        if (kInlineBlockSize != 0 && to - from == kInlineBlockSize && to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), kInlineBlockSize);
        else if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        // Bytes a block does not hold (past the stream, or a failed read) are
        // zeros, never what the destination held before.
        const size_t filled = std::max(from, to);
        if (wanted > filled)
            std::memset(out + (filled - position), 0, wanted - filled);
        unlock(static_cast<int32_t>(i));
    }
}
} // namespace

void ReadFromCache(CacheReaderBase& reader, void* destination, size_t position, size_t size)
{
    CopyBlockRange(
        reader.GetCacheSize(),
        [&reader](int32_t i, uint8_t** begin, uint8_t** end) { reader.LockCacheBlock(i, begin, end); },
        [&reader](int32_t i) { reader.UnlockCacheBlock(i); }, destination, position, size);
}

// --- MemoryCacherReadBlocks -----------------------------------------------------

void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    BlockRange(block, begin, end);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    // A derived reader may watch its locks; this one's locks are look-ups and
    // its unlocks nothing, so it copies without a call per block.
    if (typeid(*this) != typeid(MemoryCacherReadBlocks))
    {
        ReadFromCache(*this, destination, position, size);
        return;
    }
    // kBlockSize is just the length copied inline; with another m_BlockSize the general memcpy
    // does the work.
    CopyBlockRange<BlockMemoryCacheWriter::kBlockSize>(
        m_BlockSize, [this](int32_t i, uint8_t** begin, uint8_t** end) { BlockRange(i, begin, end); }, [](int32_t) {},
        destination, position, size);
}

// --- BlockMemoryCacheWriter -----------------------------------------------------

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Shrinks and grows at the back, so blocks below count keep their address and content.
    while (m_Blocks.size() > count)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(m_Label, kBlockSize, 16)));
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Size = size;
    // The + 1 keeps one block even for an empty stream; a size that is an exact multiple of
    // kBlockSize keeps one block past the data.
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    // Locking past the end also allocates the blocks in between. The range given is the whole
    // block, however little of it has been written.
    if (m_Blocks.size() < static_cast<size_t>(block) + 1)
        ResizeBlocks(static_cast<size_t>(block) + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}
