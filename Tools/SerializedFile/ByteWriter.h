#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tools
{

// Appends numbers and strings to a byte vector in a chosen byte order. It is
// the builders' own writer: object data in the engine's binary encoding
// (counted strings, 4-byte alignment, 12-byte references) and the records of
// the file formats.
class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    bool BigEndian() const { return m_BigEndian; }
    size_t Size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<uint8_t> Take() { return static_cast<std::vector<uint8_t>&&>(m_Bytes); }

    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v) { return Number(v, 2); }
    ByteWriter& U32(uint32_t v) { return Number(v, 4); }
    ByteWriter& U64(uint64_t v) { return Number(v, 8); }
    ByteWriter& I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    ByteWriter& I16(int16_t v) { return Number(static_cast<uint16_t>(v), 2); }
    ByteWriter& I32(int32_t v) { return Number(static_cast<uint32_t>(v), 4); }
    ByteWriter& I64(int64_t v) { return Number(static_cast<uint64_t>(v), 8); }
    ByteWriter& F32(float v);
    ByteWriter& F64(double v);
    ByteWriter& Raw(const void* data, size_t size);
    ByteWriter& Raw(const std::vector<uint8_t>& bytes) { return Raw(bytes.data(), bytes.size()); }
    ByteWriter& Zeros(size_t count);

    // NUL-terminated text, as the file headers store strings.
    ByteWriter& CString(std::string_view text);

    // Object data encoding: an SInt32 count, the bytes, then padding to 4.
    ByteWriter& String(std::string_view text);
    // An object reference: SInt32 file id directly followed by SInt64 path id.
    ByteWriter& PPtr(int32_t fileID, int64_t pathID) { return I32(fileID).I64(pathID); }
    // Zero bytes up to the next multiple of 4, counted from base.
    ByteWriter& Align4(size_t base = 0) { return AlignTo(4, base); }
    ByteWriter& AlignTo(size_t alignment, size_t base = 0);

    // Overwrite numbers already written, in the writer's byte order.
    void PatchU32(size_t at, uint32_t v);
    void PatchU64(size_t at, uint64_t v);

private:
    ByteWriter& Number(uint64_t v, int width);

    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};

// Number stores into an existing buffer, for tests that damage a built file.
void StoreBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t v);
void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t v, bool bigEndian);
uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at, bool bigEndian);

} // namespace tools
