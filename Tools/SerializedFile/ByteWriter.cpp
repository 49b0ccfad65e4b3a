#include "Tools/SerializedFile/ByteWriter.h"

#include <cstring>

namespace tools
{

ByteWriter& ByteWriter::U8(uint8_t v)
{
    m_Bytes.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::Number(uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
    {
        const int shift = m_BigEndian ? 8 * (width - 1 - i) : 8 * i;
        m_Bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return *this;
}

ByteWriter& ByteWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

ByteWriter& ByteWriter::F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return U64(bits);
}

ByteWriter& ByteWriter::Raw(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + size);
    return *this;
}

ByteWriter& ByteWriter::Zeros(size_t count)
{
    m_Bytes.insert(m_Bytes.end(), count, 0);
    return *this;
}

ByteWriter& ByteWriter::CString(std::string_view text)
{
    Raw(text.data(), text.size());
    return U8(0);
}

ByteWriter& ByteWriter::String(std::string_view text)
{
    I32(static_cast<int32_t>(text.size()));
    Raw(text.data(), text.size());
    return Align4();
}

ByteWriter& ByteWriter::AlignTo(size_t alignment, size_t base)
{
    while ((m_Bytes.size() - base) % alignment != 0)
        m_Bytes.push_back(0);
    return *this;
}

void ByteWriter::PatchU32(size_t at, uint32_t v)
{
    Store32(m_Bytes, at, v, m_BigEndian);
}

void ByteWriter::PatchU64(size_t at, uint64_t v)
{
    const uint32_t high = static_cast<uint32_t>(v >> 32);
    const uint32_t low = static_cast<uint32_t>(v);
    Store32(m_Bytes, at, m_BigEndian ? high : low, m_BigEndian);
    Store32(m_Bytes, at + 4, m_BigEndian ? low : high, m_BigEndian);
}

void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
    {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        bytes.at(at + i) = static_cast<uint8_t>(v >> shift);
    }
}

void StoreBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    Store32(bytes, at, v, true);
}

uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        v |= static_cast<uint32_t>(bytes.at(at + i)) << shift;
    }
    return v;
}

} // namespace tools
