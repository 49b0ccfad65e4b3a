/*
 * Keeps a sequence of bits in a growable byte buffer with two positions, one for writing and one
 * for reading, both counted in bits from the start. Writers make room first and then append.
 * Readers compare the request with the unread bits before touching memory and move on only when
 * they succeed. The typed integers and floats go through WriteBits and ReadBits, so a value may
 * start in the middle of a byte. The string functions sit on top and rewind the stream when
 * decoding fails.
 */
#include "Platform/NetworkingKit/BitStream.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace netkit
{
BitStream::BitStream(const uint8_t* data, size_t length)
{
    SetData(data, length);
}

// Assignment can be used here because the member initialisers have already made this an empty
// stream with a null buffer.
BitStream::BitStream(const BitStream& other)
{
    *this = other;
}

BitStream& BitStream::operator=(const BitStream& other)
{
    if (this == &other)
        return *this;
    // Both positions are cleared before Reserve, so if the allocation throws, this stream is left
    // empty but valid. A buffer that is already large enough is reused.
    m_BitsUsed = 0;
    m_ReadOffset = 0;
    Reserve(other.m_BitsUsed);
    if (other.m_BitsUsed != 0)
        std::memcpy(m_Data, other.m_Data, other.GetNumberOfBytesUsed());
    m_BitsUsed = other.m_BitsUsed;
    m_ReadOffset = other.m_ReadOffset;
    return *this;
}

// The buffer comes from realloc in Grow, so it has to go back through free and not delete.
BitStream::~BitStream()
{
    std::free(m_Data);
}

// The buffer and its capacity stay, so refilling the stream need not allocate. Old bytes remain in
// it, which the writers allow for by assigning each byte they start.
void BitStream::Reset()
{
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

// The bytes must not lie inside this stream's own buffer, because Reserve may move it before the
// copy.
void BitStream::SetData(const uint8_t* data, size_t length)
{
    Reset();
    Reserve(length * 8);
    if (length != 0)
        std::memcpy(m_Data, data, length);
    m_BitsUsed = length * 8;
}

void BitStream::Grow(size_t bits)
{
    // Eight spare bytes let the writers touch a whole word past the end.
    const size_t needed = (bits + 7) / 8 + 8;
    // Capacity starts at 64 bytes and doubles: 600 bits need 75 + 8 = 83 bytes, which gives 128.
    // Doubling keeps the number of reallocations small over many short writes.
    size_t capacity = m_Capacity < 64 ? 64 : m_Capacity;
    while (capacity < needed)
        capacity *= 2;
    // The result goes to a separate pointer because a failed realloc leaves the old block
    // allocated, and m_Data must still own it when the exception leaves.
    void* grown = std::realloc(m_Data, capacity);
    if (grown == nullptr)
        throw std::bad_alloc();
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity = capacity;
}

void BitStream::WriteBit(bool value)
{
    Reserve(m_BitsUsed + 1);
    const size_t byte = m_BitsUsed >> 3;
    const unsigned offset = m_BitsUsed & 7;
    // A new byte may hold leftovers from realloc or from earlier content. Clearing it at its first
    // bit lets zero bits be skipped and one bits be ORed in.
    if (offset == 0)
        m_Data[byte] = 0;
    if (value)
        m_Data[byte] |= static_cast<uint8_t>(0x80u >> offset);
    ++m_BitsUsed;
}

// Cuts the value into pieces that each fit in the current byte, highest bits first. Writing the 10
// bits 0x2AB at bit offset 6 puts the top two bits, 10, at the end of that byte and 0xAB into the
// next.
void BitStream::WriteBits(uint64_t value, uint32_t count)
{
    if (count == 0)
        return;
    // Shifting a 64-bit value by 64 is undefined, so a full-width write skips the mask.
    if (count < 64)
        value &= (uint64_t(1) << count) - 1;
    Reserve(m_BitsUsed + count);
    size_t bit = m_BitsUsed;
    uint32_t left = count;
    while (left != 0)
    {
        const size_t byte = bit >> 3;
        const unsigned offset = bit & 7;
        const unsigned room = 8 - offset;
        const unsigned take = left < room ? left : room;
        const unsigned chunk = static_cast<unsigned>(value >> (left - take)) & ((1u << take) - 1);
        // Moves the piece up against the bits already written and leaves zeros below it: 101 at
        // offset 2 has room for 6, is shifted by 3 and becomes 0x28.
        const uint8_t placed = static_cast<uint8_t>(chunk << (room - take));
        if (offset == 0)
            m_Data[byte] = placed;
        else
            m_Data[byte] |= placed;
        left -= take;
        bit += take;
    }
    m_BitsUsed = bit;
}

void BitStream::WriteBytes(const void* data, size_t length)
{
    if (length == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // On a byte boundary the bytes can be copied in one go. Otherwise each one straddles two bytes
    // and has to go through WriteBits.
    if ((m_BitsUsed & 7) == 0)
    {
        Reserve(m_BitsUsed + length * 8);
        std::memcpy(m_Data + (m_BitsUsed >> 3), bytes, length);
        m_BitsUsed += length * 8;
        return;
    }
    for (size_t i = 0; i < length; ++i)
        WriteBits(bytes[i], 8);
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteBits(bits, 32);
}

// Copies in pieces of up to 32 bits, so 70 unread bits go as 32, 32 and 6. The other stream's read
// position does not move.
void BitStream::WriteUnreadBits(const BitStream& other)
{
    size_t offset = other.m_ReadOffset;
    size_t left = other.m_BitsUsed - offset;
    BitStream copy;
    // Appending a stream to itself could reallocate the buffer being read, so that case reads from
    // a copy.
    const BitStream& source = (&other == this) ? (copy = other) : other;
    while (left != 0)
    {
        const uint32_t take = left < 32 ? static_cast<uint32_t>(left) : 32;
        uint64_t value = 0;
        for (uint32_t i = 0; i < take; ++i, ++offset)
            value = (value << 1) | ((source.m_Data[offset >> 3] >> (7 - (offset & 7))) & 1u);
        WriteBits(value, take);
        left -= take;
    }
}

bool BitStream::ReadBit(bool& value)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    value = (m_Data[m_ReadOffset >> 3] >> (7 - (m_ReadOffset & 7))) & 1u;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint64_t& value, uint32_t count)
{
    // The subtraction cannot wrap, because the read position never passes the write position. A
    // count of zero succeeds and yields 0.
    if (count > 64 || count > m_BitsUsed - m_ReadOffset)
        return false;
    uint64_t result = 0;
    size_t bit = m_ReadOffset;
    uint32_t left = count;
    while (left != 0)
    {
        const unsigned offset = bit & 7;
        const unsigned room = 8 - offset;
        const unsigned take = left < room ? left : room;
        // Mirrors WriteBits: shifts the wanted bits down to the bottom of the byte, then masks off
        // those already read.
        const unsigned chunk = (static_cast<unsigned>(m_Data[bit >> 3]) >> (room - take)) & ((1u << take) - 1);
        result = (result << take) | chunk;
        left -= take;
        bit += take;
    }
    m_ReadOffset = bit;
    value = result;
    return true;
}

bool BitStream::ReadBits(uint32_t& value, uint32_t count)
{
    uint64_t wide;
    if (count > 32 || !ReadBits(wide, count))
        return false;
    value = static_cast<uint32_t>(wide);
    return true;
}

bool BitStream::ReadBytes(void* data, size_t length)
{
    if (length * 8 > m_BitsUsed - m_ReadOffset)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if ((m_ReadOffset & 7) == 0)
    {
        if (length != 0)
            std::memcpy(bytes, m_Data + (m_ReadOffset >> 3), length);
        m_ReadOffset += length * 8;
        return true;
    }
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t b = 0;
        // The result can be ignored because the length check at the top has already covered all
        // these bits.
        ReadBits(b, 8);
        bytes[i] = static_cast<uint8_t>(b);
    }
    return true;
}

// Like the other narrow readers, goes through a local so that the caller's value changes only on
// success.
bool BitStream::ReadUInt8(uint8_t& value)
{
    uint32_t v;
    if (!ReadBits(v, 8))
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint32_t v;
    if (!ReadBits(v, 16))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    return ReadBits(value, 32);
}

bool BitStream::ReadInt16(int16_t& value)
{
    uint16_t v;
    if (!ReadUInt16(v))
        return false;
    value = static_cast<int16_t>(v);
    return true;
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t v;
    if (!ReadBits(v, 32))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadBits(bits, 32))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::IgnoreBits(size_t count)
{
    if (count > m_BitsUsed - m_ReadOffset)
        return false;
    m_ReadOffset += count;
    return true;
}

namespace
{
// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9 count
// as one character. It does not validate the text.
size_t CountCharacters(const char* bytes, size_t length)
{
    size_t characters = 0;
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80)
            ++characters;
    return characters;
}
} // namespace

// Both limits are checked before anything is written. Well-formed UTF-8 meets the character limit
// first, since 4096 characters take at most 16384 bytes; the byte limit keeps the size within its
// 16-bit field whatever the bytes are.
bool EncodeString(const std::string& text, BitStream& stream)
{
    if (text.size() > 0xFFFF || CountCharacters(text.data(), text.size()) > kMaxCompressedStringCharacters)
        return false;
    stream.WriteUInt16(static_cast<uint16_t>(text.size()));
    stream.WriteBytes(text.data(), text.size());
    return true;
}

bool DecodeString(std::string& text, BitStream& stream)
{
    text.clear();
    // Remembered so that any failure, even after the length or the bytes were read, leaves the
    // stream where it was.
    const size_t start = stream.GetReadOffset();
    uint16_t length;
    if (!stream.ReadUInt16(length) || length * size_t(8) > stream.GetNumberOfUnreadBits())
    {
        stream.SetReadOffset(start);
        return false;
    }
    // The length has been checked against the unread bits by now, so the ReadBytes below cannot
    // fall short.
    std::string bytes(length, '\0');
    stream.ReadBytes(bytes.data(), length);
    if (CountCharacters(bytes.data(), bytes.size()) > kMaxCompressedStringCharacters)
    {
        stream.SetReadOffset(start);
        return false;
    }
    text = std::move(bytes);
    return true;
}
} // namespace netkit
