#pragma once

// The kit's bit stream: bits are written most significant first, typed
// 16/32/64-bit values travel big-endian, and every read past the end fails
// and leaves the target untouched.

#include <cstddef>
#include <cstdint>
#include <string>

namespace netkit
{
class BitStream
{
public:
    BitStream() = default;
    // A copy of the bytes, ready to be read.
    BitStream(const uint8_t* data, size_t length);
    BitStream(const BitStream& other);
    BitStream& operator=(const BitStream& other);
    ~BitStream();

    // Empties the stream (write and read positions back to zero).
    void Reset();
    // Replaces the content with a copy of the bytes and rewinds reading.
    void SetData(const uint8_t* data, size_t length);
    void ResetReadPointer() { m_ReadOffset = 0; }

    void WriteBit(bool value);
    // The low `count` bits of `value` (at most 64), most significant first.
    void WriteBits(uint64_t value, uint32_t count);
    void WriteBytes(const void* data, size_t length);
    void WriteUInt8(uint8_t value) { WriteBits(value, 8); }
    void WriteUInt16(uint16_t value) { WriteBits(value, 16); }
    void WriteUInt32(uint32_t value) { WriteBits(value, 32); }
    void WriteUInt64(uint64_t value) { WriteBits(value, 64); }
    void WriteInt16(int16_t value) { WriteBits(static_cast<uint16_t>(value), 16); }
    void WriteInt32(int32_t value) { WriteBits(static_cast<uint32_t>(value), 32); }
    void WriteFloat(float value);
    // The unread bits of another stream, from its read position.
    void WriteUnreadBits(const BitStream& other);

    bool ReadBit(bool& value);
    bool ReadBits(uint64_t& value, uint32_t count);
    bool ReadBits(uint32_t& value, uint32_t count);
    bool ReadBytes(void* data, size_t length);
    bool ReadUInt8(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value) { return ReadBits(value, 64); }
    bool ReadInt16(int16_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadFloat(float& value);
    // Moves the read position on; fails (and stays) when fewer bits are left.
    bool IgnoreBits(size_t count);

    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t offset) { m_ReadOffset = offset < m_BitsUsed ? offset : m_BitsUsed; }
    const uint8_t* GetData() const { return m_Data; }

private:
    void Reserve(size_t bits)
    {
        if ((bits + 7) / 8 + 8 > m_Capacity)
            Grow(bits);
    }
    void Grow(size_t bits);

    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0; // bytes
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};

// Texts in a stream: a 16-bit byte length, then the UTF-8 bytes.
constexpr size_t kMaxCompressedStringCharacters = 4096;
// Refuses (writing nothing) a text of more than 4096 characters.
bool EncodeString(const std::string& text, BitStream& stream);
// Fails on a truncated stream or an over-long text; the text is then empty.
bool DecodeString(std::string& text, BitStream& stream);
} // namespace netkit
