/*
 * Decodes big-endian integers and zero-terminated strings from a memory buffer or a FileAccessor,
 * depending on the constructor used. The fixed-size reads go through Bytes, which checks the
 * remaining length, fetches, and only then moves the position, so a failed read leaves the cursor
 * where it was. String peeks ahead in chunks instead, as its length is not known beforehand. The
 * source is borrowed and must outlive the cursor.
 */
#pragma once

#include "Runtime/Files/FileAccessor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

// Widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow int. 00 00 01
// 02 gives 258.
inline uint32_t ArchiveBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Big-endian reads over the archive file or over a buffer in memory, bounded
// by what is really there so that no count from the file is trusted.
class ArchiveByteCursor
{
public:
    ArchiveByteCursor(FileAccessor* file, uint64_t length) : m_File(file), m_Length(length) {}
    ArchiveByteCursor(const uint8_t* data, uint64_t length) : m_Data(data), m_Length(length) {}

    uint64_t Position() const { return m_Position; }
    uint64_t Remaining() const { return m_Position < m_Length ? m_Length - m_Position : 0; }
    bool Seek(uint64_t position)
    {
        // The end itself is a valid position, with nothing remaining.
        if (position > m_Length)
            return false;
        m_Position = position;
        return true;
    }
    bool Bytes(void* out, uint64_t count)
    {
        // Compared with the remainder, because adding a huge count to the position could wrap.
        if (count > Remaining())
            return false;
        if (m_Data != nullptr)
            std::memcpy(out, m_Data + m_Position, count);
        else
        {
            uint64_t got = 0;
            if (!m_File->ReadAt(m_Position, count, out, got) || got != count)
                return false;
        }
        m_Position += count;
        return true;
    }
    bool Skip(uint64_t count)
    {
        if (count > Remaining())
            return false;
        m_Position += count;
        return true;
    }
    bool U16(uint16_t& v)
    {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        v = uint16_t(b[0] << 8 | b[1]);
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = ArchiveBigEndian32(b);
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint8_t b[8];
        if (!Bytes(b, 8))
            return false;
        v = uint64_t(ArchiveBigEndian32(b)) << 32 | ArchiveBigEndian32(b + 4);
        return true;
    }
    // A 70-character string takes two rounds: 64 characters, then 6 and the terminator, moving 71
    // bytes in all. Without a terminator it fails with the position already moved past the chunks
    // it took.
    bool String(std::string& s)
    {
        s.clear();
        char chunk[64];
        for (;;)
        {
            const uint64_t n = std::min<uint64_t>(sizeof(chunk), Remaining());
            if (n == 0 || !PeekBytes(chunk, n))
                return false;
            const void* nul = std::memchr(chunk, 0, n);
            if (nul != nullptr)
            {
                const size_t length = static_cast<const char*>(nul) - chunk;
                s.append(chunk, length);
                m_Position += length + 1;
                return true;
            }
            s.append(chunk, n);
            m_Position += n;
        }
    }

private:
    // Does no bounds check; the caller limits count to Remaining().
    bool PeekBytes(void* out, uint64_t count)
    {
        if (m_Data != nullptr)
        {
            std::memcpy(out, m_Data + m_Position, count);
            return true;
        }
        uint64_t got = 0;
        return m_File->ReadAt(m_Position, count, out, got) && got == count;
    }

    FileAccessor* m_File = nullptr;
    // Non-null selects the memory source; otherwise reads go to m_File.
    const uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};
