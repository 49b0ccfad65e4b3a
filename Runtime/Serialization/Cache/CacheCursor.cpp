/*
 * Implements the reading and writing cursors, which hold one locked cache block at a time and
 * serve the accesses that the inline fast paths in the header cannot. The reader derives its
 * position from the cursor address, checks it against range and stream end, and swaps blocks in
 * MoveToPosition; large reads go around the cache. Its failed flag is sticky until the next Begin,
 * and slow reads then fill their buffers with zeros. The writer moves on to the next block as soon
 * as one is full. Both need Begin before use and End afterwards to release the block.
 */
#include "Runtime/Serialization/Cache/CacheCursor.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

#include <algorithm>

namespace
{
// Stands in for the memory of a block that does not exist, so the cursor
// always has an address to compute from.
uint8_t g_EmptyBlock[4];

// Errors about damaged files carry this mode.
constexpr int32_t kLogModeCorruptedFile = 0x8011;
} // namespace

// --- Reader -------------------------------------------------------------------

void CacheCursorReader::LogCorrupted() const
{
    const char* path = m_Reader != nullptr ? m_Reader->GetPathName() : "";
    LogMessage(
        FormatString("The file '%s' is corrupted! Remove it and launch kavel again!\n[Position out of bounds!]", path)
            .c_str(),
        0, "", __LINE__, kLogModeCorruptedFile);
}

void CacheCursorReader::ReportCorrupted()
{
    if (m_Failed)
        return;
    LogCorrupted();
    m_Failed = true;
}

// A pure test: it logs nothing and leaves the failed flag alone, so a range can be probed before
// reading. A cursor not yet bound to a reader gives false.
bool CacheCursorReader::CanReadAt(size_t position, size_t length) const
{
    if (m_Failed || m_Reader == nullptr)
        return false;
    return IsInRange(position, length, m_Reader->GetFileSize());
}

void CacheCursorReader::ReportOutOfRange(size_t position, size_t length)
{
    const size_t fileSize = m_Reader->GetFileSize();
    // Comparing against the end minus the length avoids a sum that could wrap, and testing the
    // length first keeps the subtraction from wrapping. In a 100-byte file, 4 bytes at 98 fail
    // because 98 > 96.
    const bool beyondFile = length > fileSize || position > fileSize - length;
    const bool beyondRange = length > m_RangeEnd || position > m_RangeEnd - length;
    const bool beforeStart = position < m_RangeStart;
    // Each failed test logs: one check can report up to three times.
    for (bool failed : {beyondFile, beyondRange, beforeStart})
    {
        if (failed)
        {
            LogCorrupted();
            m_Failed = true;
        }
    }
}

void CacheCursorReader::MoveToPosition(size_t position)
{
    // A position in the locked block needs no division.
    if (m_Block >= 0 && position >= m_BlockPosition && position - m_BlockPosition < m_CacheBlockSize &&
        (position != m_BlockPosition || !EndsBlockBefore(position)))
    {
        m_Cursor = m_BlockStart + (position - m_BlockPosition);
        return;
    }
    // A boundary at the stream's end counts as the end of the block before it. With 256-byte
    // blocks and a 512-byte stream, position 512 divides to block 2 but is placed at offset 256 of
    // block 1.
    int64_t block = static_cast<int64_t>(position / m_CacheBlockSize);
    if (position % m_CacheBlockSize == 0 && EndsBlockBefore(position))
        --block;
    if (block != m_Block)
        LockBlock(static_cast<int32_t>(block));
    m_Cursor = m_BlockStart + (position - m_BlockPosition);
}

void CacheCursorReader::LockBlock(int32_t block)
{
    // The old block is released before the new one is requested, so the cursor holds at most one
    // lock. A negative index means none is held.
    if (m_Block >= 0)
        m_Reader->UnlockCacheBlock(m_Block);
    m_Block = block;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Reader->LockCacheBlock(m_Block, &begin, &end);
    if (begin == nullptr)
        begin = end = g_EmptyBlock;
    m_BlockStart = reinterpret_cast<uintptr_t>(begin);
    m_BlockEnd = reinterpret_cast<uintptr_t>(end);
    m_BlockPosition = static_cast<size_t>(block) * m_CacheBlockSize;
}

// The lock of an earlier range must have been released with End, because the block index is reset
// here without an unlock.
void CacheCursorReader::Begin(CacheReaderBase& reader, size_t start, size_t size)
{
    m_Reader = &reader;
    m_CacheBlockSize = reader.GetCacheSize();
    m_Failed = false;
    m_RangeStart = start;
    // A size that would overflow means "up to the largest position".
    m_RangeEnd = size > SIZE_MAX - start ? SIZE_MAX : start + size;
    m_Block = -1;
    const size_t block = start / m_CacheBlockSize;
    LockBlock(static_cast<int32_t>(EndsBlockBefore(block * m_CacheBlockSize) ? block - 1 : block));
    // Reads inside the first block cannot pass the range end on the fast path.
    if (m_BlockEnd - m_BlockStart > m_RangeEnd - m_BlockPosition)
        m_BlockEnd = m_BlockStart + (m_RangeEnd - m_BlockPosition);
    // A failed Seek leaves the cursor where it was, so it is then placed by hand and GetPosition
    // still reports the requested start.
    Seek(start);
    if (m_Failed)
        m_Cursor = m_BlockStart + (start - m_BlockPosition);
}

// The fast path is limited to the range end just in the block locked by Begin. Fast reads, skips
// or alignment that pass the range end in a later block are reported by this check.
size_t CacheCursorReader::End()
{
    const size_t position = GetPosition();
    CheckRange(position, 0);
    if (m_Block >= 0)
        m_Reader->UnlockCacheBlock(m_Block);
    m_Block = -1;
    return position;
}

void CacheCursorReader::Seek(size_t position)
{
    // Length 0 makes the range end itself a valid position. After a failure the cursor stays put.
    CheckRange(position, 0);
    if (m_Failed)
        return;
    MoveToPosition(position);
}

void CacheCursorReader::Skip(size_t n)
{
    if (static_cast<intptr_t>(m_BlockEnd - m_Cursor) >= static_cast<intptr_t>(n))
    {
        m_Cursor += n;
        return;
    }
    Seek(GetPosition() + n);
}

// Offset 5 becomes 8 and offset 8 stays. No range check or block change happens here; a cursor
// left past the block end makes the next Read take the slow path.
void CacheCursorReader::Align()
{
    const uint32_t offset = static_cast<uint32_t>(m_Cursor - m_BlockStart);
    m_Cursor = m_BlockStart + ((offset + 3u) & ~3u);
}

// Callers pass at most one block size, so the bytes span no more than two blocks. With 256-byte
// blocks, 10 bytes at 250 take 6 from block 0; the cursor then moves to 260 in block 1, where the
// other 4 are copied from offset 0.
void CacheCursorReader::ReadAcrossBlocks(size_t position, uint8_t* buffer, size_t n)
{
    CheckRange(position, n);
    if (m_Failed)
    {
        std::memset(buffer, 0, n);
        return;
    }
    MoveToPosition(position);
    // The cursor may lie past the block end, where the unsigned difference would wrap.
    const size_t available = m_Cursor <= m_BlockEnd ? m_BlockEnd - m_Cursor : 0;
    const size_t inBlock = std::min(n, available);
    std::memcpy(buffer, reinterpret_cast<const void*>(m_Cursor), inBlock);
    if (inBlock == n)
    {
        m_Cursor += n;
        return;
    }
    MoveToPosition(position + n);
    const size_t first = position + inBlock;
    const size_t offset = first >= m_BlockPosition ? first - m_BlockPosition : 0;
    // Limited to what the second block really holds; the remainder is zeroed below.
    const size_t rest =
        std::min(n - inBlock, m_BlockEnd - m_BlockStart > offset ? m_BlockEnd - m_BlockStart - offset : 0);
    std::memcpy(buffer + inBlock, reinterpret_cast<const void*>(m_BlockStart + offset), rest);
    if (rest < n - inBlock)
    {
        std::memset(buffer + inBlock + rest, 0, n - inBlock - rest);
        // A block came back shorter than the stream promised: a file reader
        // whose block read failed shortens its stream, which the range check
        // then reports.
        CheckRange(position, n);
    }
}

void CacheCursorReader::ReadAtSlow(size_t position, uint8_t* buffer, size_t n)
{
    if (n <= m_CacheBlockSize)
    {
        ReadAcrossBlocks(position, buffer, n);
        return;
    }
    CheckRange(position, n);
    if (m_Failed)
    {
        std::memset(buffer, 0, n);
        return;
    }
    // Read continues from the cursor, so it has to stand at the position first.
    MoveToPosition(position);
    Read(buffer, n);
}

// Works in three steps: cached bytes up to a block boundary, whole blocks directly, the tail
// through the cache. With 256-byte blocks, 1000 bytes at 200 in a long enough stream split into
// 56, 768 and 176.
void CacheCursorReader::ReadSlow(void* destination, size_t n)
{
    size_t position = GetPosition();
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Checked for the full length up front, so a request that runs out of range gives zeros
    // throughout instead of a partly filled buffer.
    CheckRange(position, n);
    if (n == 0)
        return;
    if (m_Failed)
    {
        std::memset(out, 0, n);
        return;
    }
    const size_t blockSize = m_CacheBlockSize;
    if (position % blockSize != 0)
    {
        const size_t part = std::min(n, blockSize - position % blockSize);
        ReadAcrossBlocks(position, out, part);
        out += part;
        position += part;
        n -= part;
    }
    if (n == 0)
        return;
    // Whole blocks bypass the cache in one read.
    const size_t fileSize = m_Reader->GetFileSize();
    // A short last block does not count as whole and is read through the cache.
    const size_t fileBlocks = position < fileSize ? (fileSize - position) / blockSize : 0;
    const size_t wholeBlocks = std::min(n / blockSize, fileBlocks);
    if (wholeBlocks != 0)
    {
        const size_t bytes = wholeBlocks * blockSize;
        m_Reader->DirectRead(out, position, bytes);
        // Reports a read that failed and shortened the stream.
        CheckRange(position, bytes);
        // The old block stays locked and the cursor points beyond it. That address is not read
        // from; it just keeps GetPosition right until a later read locks the proper block.
        m_Cursor = m_BlockStart + (position + bytes - m_BlockPosition);
        out += bytes;
        position += bytes;
        n -= bytes;
    }
    while (n != 0)
    {
        const size_t part = std::min(n, blockSize);
        ReadAcrossBlocks(position, out, part);
        out += part;
        position += part;
        n -= part;
    }
}

// --- Writer -------------------------------------------------------------------

void CacheCursorWriter::Begin(CacheWriterBase& writer)
{
    m_Writer = &writer;
    m_CacheBlockSize = writer.GetCacheSize();
    m_Block = 0;
    writer.LockCacheBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Cursor = m_BlockStart;
}

void CacheCursorWriter::End()
{
    // Taken first, because GetPosition needs the block index that is reset below.
    const size_t position = GetPosition();
    m_Writer->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_Writer->CompleteWriting(position);
}

void CacheCursorWriter::WriteSlow(const uint8_t* source, size_t n)
{
    while (n != 0)
    {
        // At most one block size, so what does not fit here fits in the next block. With 256-byte
        // blocks, 10 bytes at offset 250 put 6 here and 4 at the start of the next.
        const size_t chunk = std::min(n, m_CacheBlockSize);
        const size_t available = static_cast<size_t>(m_BlockEnd - m_Cursor);
        const size_t fit = std::min(chunk, available);
        std::memcpy(m_Cursor, source, fit);
        // An exact fit also moves on, with nothing left to copy, so the cursor does not rest at a
        // block's end: after 256 bytes it stands at offset 0 of block 1.
        if (chunk >= available)
        {
            // The chunk ends in the next block (or exactly at this one's end).
            m_Writer->UnlockCacheBlock(m_Block);
            ++m_Block;
            m_Writer->LockCacheBlock(m_Block, &m_BlockStart, &m_BlockEnd);
            const size_t rest = chunk - fit;
            std::memcpy(m_BlockStart, source + fit, rest);
            m_Cursor = m_BlockStart + rest;
        }
        else
        {
            m_Cursor += chunk;
        }
        source += chunk;
        n -= chunk;
    }
}

void CacheCursorWriter::Align()
{
    // Offset 5 gives 3 bytes of padding. The outer mask turns the 4 of an aligned offset into 0.
    const size_t padding = (4 - (static_cast<size_t>(m_Cursor - m_BlockStart) & 3)) & 3;
    const uint8_t zero = 0;
    // Going through Write lets the padding move on to the next block when it fills this one.
    for (size_t i = 0; i < padding; ++i)
        Write(&zero, 1);
}
