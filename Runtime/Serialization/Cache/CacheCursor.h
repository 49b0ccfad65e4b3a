#pragma once

#include "Runtime/Serialization/Cache/CacheReaderBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class ResourceImage;

// A byte position over a CacheReaderBase, bound to one range of the stream.
// Reads that fit in the locked block are plain copies. An access outside the
// range or past the stream's end marks the data as corrupted (logged once,
// naming the file) and every later read that needs another block yields zeros.
class CacheCursorReader
{
public:
    CacheCursorReader() = default;
    CacheCursorReader(const CacheCursorReader&) = delete;
    CacheCursorReader& operator=(const CacheCursorReader&) = delete;

    // Binds the cursor to [start, start + size) and locks the first block.
    void Begin(CacheReaderBase& reader, size_t start, size_t size);
    // Range-checks the position, releases the block; returns the position.
    size_t End();

    __attribute__((always_inline)) void Read(void* buffer, size_t n)
    {
        // Signed: the cursor may lie past the block end after a direct read.
        if (static_cast<intptr_t>(m_BlockEnd - m_Cursor) >= static_cast<intptr_t>(n))
        {
            // Empty containers pass null; the test folds away for fixed sizes.
            if (n != 0)
                std::memcpy(buffer, reinterpret_cast<const void*>(m_Cursor), n);
            m_Cursor += n;
            return;
        }
        ReadSlow(buffer, n);
    }
    template <class T> __attribute__((always_inline)) void Read(T& value) { Read(&value, sizeof(T)); }
    // Reads n bytes when they all lie in the current block (the case in which
    // Read can neither fail nor cross a block); false, reading nothing, otherwise.
    bool ReadWithinBlock(void* buffer, size_t n)
    {
        if (static_cast<intptr_t>(m_BlockEnd - m_Cursor) < static_cast<intptr_t>(n) || n == 0)
            return false;
        std::memcpy(buffer, reinterpret_cast<const void*>(m_Cursor), n);
        m_Cursor += n;
        return true;
    }

    // n bytes at an absolute position; the cursor ends after them.
    void ReadAt(size_t position, void* buffer, size_t n)
    {
        const uintptr_t offset = static_cast<uintptr_t>(position - m_BlockPosition);
        if (position >= m_BlockPosition && offset <= m_BlockEnd - m_BlockStart &&
            n <= m_BlockEnd - m_BlockStart - offset)
        {
            std::memcpy(buffer, reinterpret_cast<const void*>(m_BlockStart + offset), n);
            m_Cursor = m_BlockStart + offset + n;
            return;
        }
        ReadAtSlow(position, static_cast<uint8_t*>(buffer), n);
    }

    void Skip(size_t n);
    void Seek(size_t position);
    // To the next multiple of 4 counted from the block start.
    void Align();

    size_t GetPosition() const { return m_Cursor - m_BlockStart + m_BlockPosition; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes from the position to the range end; 0 outside the range.
    size_t GetBytesLeft() const
    {
        const size_t position = GetPosition();
        return position >= m_RangeStart && position < m_RangeEnd ? m_RangeEnd - position : 0;
    }
    bool HasFailed() const { return m_Failed; }
    // Whether reading [position, position + length) would pass every range
    // test, the cursor not having failed.
    bool CanReadAt(size_t position, size_t length) const;
    // Marks the data as corrupted (stored counts that cannot fit): logs the
    // corrupted-file message unless the cursor has failed already.
    void ReportCorrupted();
    CacheReaderBase* GetReader() const { return m_Reader; }

    // Handed over by the serialized-file reader before a plain read, for
    // class transfers that read resource data; the cursor does not use them.
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};

private:
    void ReadSlow(void* buffer, size_t n);
    void ReadAcrossBlocks(size_t position, uint8_t* buffer, size_t n);
    void ReadAtSlow(size_t position, uint8_t* buffer, size_t n);
    // Logs and sets the failed flag for each test that [position, position +
    // length) fails; tests nothing once failed.
    void CheckRange(size_t position, size_t length)
    {
        if (!m_Failed && !IsInRange(position, length, m_Reader->GetFileSize()))
            ReportOutOfRange(position, length);
    }
    // Whether [position, position + length) passes every range test.
    bool IsInRange(size_t position, size_t length, size_t fileSize) const
    {
        return length <= fileSize && position <= fileSize - length && length <= m_RangeEnd &&
               position <= m_RangeEnd - length && position >= m_RangeStart;
    }
    // The logging half of CheckRange, for a range that fails a test.
    void ReportOutOfRange(size_t position, size_t length);
    void LogCorrupted() const;
    // Releases the locked block, if any, and locks the given one.
    void LockBlock(int32_t block);
    // Whether a block boundary lies at or past the stream's end, and so at
    // the end of the block before it rather than in a block of its own.
    bool EndsBlockBefore(size_t boundary) const { return boundary != 0 && boundary >= m_Reader->GetFileSize(); }
    // Locks the block holding the position (the last block for the stream's
    // end) and sets the cursor there.
    void MoveToPosition(size_t position);

    // Addresses as integers: the cursor may pass the block end after a direct
    // read, and positions are always recomputed from it.
    uintptr_t m_Cursor = 0;
    uintptr_t m_BlockStart = 0;
    uintptr_t m_BlockEnd = 0;
    // Absolute position of m_BlockStart (block index x block size).
    size_t m_BlockPosition = 0;
    CacheReaderBase* m_Reader = nullptr;
    int32_t m_Block = -1;
    size_t m_CacheBlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_Failed = false;
};

// A byte position over a CacheWriterBase.
class CacheCursorWriter
{
public:
    CacheCursorWriter() = default;
    CacheCursorWriter(const CacheCursorWriter&) = delete;
    CacheCursorWriter& operator=(const CacheCursorWriter&) = delete;

    // Locks block 0 and puts the cursor at its start.
    void Begin(CacheWriterBase& writer);
    // Releases the block and completes the writer with the position as size.
    void End();

    void Write(const void* source, size_t n)
    {
        if (static_cast<ptrdiff_t>(n) < m_BlockEnd - m_Cursor)
        {
            if (n != 0)
                std::memcpy(m_Cursor, source, n);
            m_Cursor += n;
            return;
        }
        WriteSlow(static_cast<const uint8_t*>(source), n);
    }
    template <class T> void Write(const T& value) { Write(&value, sizeof(T)); }

    // Zero bytes up to the next multiple of 4 counted from the block start.
    void Align();
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_Block) * m_CacheBlockSize;
    }
    CacheWriterBase* GetWriter() const { return m_Writer; }

private:
    void WriteSlow(const uint8_t* source, size_t n);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    size_t m_CacheBlockSize = 0;
    CacheWriterBase* m_Writer = nullptr;
};
