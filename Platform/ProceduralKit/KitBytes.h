#pragma once

// Little-endian reading and writing of the kit's data; the reader stops at
// the end of its bytes instead of reading past it.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kit
{
class ByteWriter
{
public:
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Raw(const char* magic) { bytes.insert(bytes.end(), magic, magic + 4); }

    std::vector<uint8_t> bytes;
};

class ByteReader
{
public:
    ByteReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0) {}

    bool Magic(const char* magic)
    {
        if (!Has(4) || std::memcmp(m_Data + m_Pos, magic, 4) != 0)
            return Fail();
        m_Pos += 4;
        return true;
    }
    uint32_t U32()
    {
        if (!Has(4))
            return Fail(), 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_Data[m_Pos + i]) << (8 * i);
        m_Pos += 4;
        return v;
    }
    float F32()
    {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string Str()
    {
        uint32_t n = U32();
        if (!Has(n))
            return Fail(), std::string();
        std::string s(reinterpret_cast<const char*>(m_Data + m_Pos), n);
        m_Pos += n;
        return s;
    }
    // A count of records of at least `recordSize` bytes each; a count the
    // remaining bytes cannot hold fails instead of reserving for it.
    uint32_t Count(size_t recordSize)
    {
        uint32_t n = U32();
        if (m_Ok && static_cast<uint64_t>(n) * recordSize > m_Size - m_Pos)
            return Fail(), 0;
        return n;
    }
    bool Ok() const { return m_Ok; }
    bool AtEnd() const { return m_Ok && m_Pos == m_Size; }

private:
    bool Has(size_t n) const { return m_Ok && n <= m_Size - m_Pos; }
    bool Fail()
    {
        m_Ok = false;
        return false;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Ok = true;
};
} // namespace kit
