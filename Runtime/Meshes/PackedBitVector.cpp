/*
 * Packs floats, integers and unit quaternions into bit streams and reads them back. All three
 * vector types go through one writer and one reader, which advance by bit position. Packing first
 * settles the item count and item width, sizes and zeroes m_Data from them, and then writes.
 * Unpacking first checks that the stored fields agree, as they can come from serialized data, and
 * leaves the destination alone when they do not.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Bytes that hold count items of bitSize bits, in 64 bits so that no stored
// count overflows the check.
uint64_t PackedByteCount(uint64_t count, uint64_t bitSize)
{
    // Adding 7 rounds up to whole bytes: 3 items of 5 bits are 15 bits, and 22 / 8 gives 2 bytes.
    return (count * bitSize + 7) / 8;
}

uint64_t PackedBitMask(uint32_t bitSize)
{
    // The 64-bit shift keeps a width of 32 defined, giving 0xFFFFFFFF. A width of 0 gives 0.
    return (uint64_t(1) << bitSize) - 1;
}

// The stream is little-endian whatever the machine.
uint64_t LittleEndianWindow(uint64_t loaded)
{
    if constexpr (std::endian::native == std::endian::little)
        return loaded;
    else
        return __builtin_bswap64(loaded);
}

// Appends values to a zero-filled stream, least significant bit first.
class PackedBitWriter
{
public:
    // Only the raw pointer is kept, so the vector must have its final size before the writer is
    // made and must not be resized while it is in use.
    explicit PackedBitWriter(std::vector<uint8_t>& data) : m_Data(data.data()) {}
    void Write(uint32_t value, uint32_t bitSize)
    {
        // Masking keeps surplus high bits out of the next item. At most 7 + 32 = 39 bits are in
        // use after the shift.
        uint64_t bits = (uint64_t(value) & PackedBitMask(bitSize)) << (m_Position & 7);
        uint8_t* out = m_Data + (m_Position >> 3);
        m_Position += bitSize;
        // Or-ing preserves the neighbours that share a byte, which is why the stream must start as
        // zeros. Writing 5 in 3 bits at position 6 gives 0x140: 0x40 goes into byte 0 and 0x01
        // into byte 1. Stopping at zero also avoids touching a byte past the end.
        for (; bits != 0; bits >>= 8)
            *out++ |= static_cast<uint8_t>(bits);
    }

private:
    uint8_t* m_Data;
    uint64_t m_Position = 0;
};

// Reads values back; the caller has checked that the stream holds them.
class PackedBitReader
{
public:
    PackedBitReader(const std::vector<uint8_t>& data, uint64_t startBit)
        : m_Data(data.data()), m_Size(data.size()), m_Position(startBit)
    {
    }
    uint32_t Read(uint32_t bitSize)
    {
        // Vectors of width 0 have no data, so the stream is not touched.
        if (bitSize == 0)
            return 0;
        const uint64_t first = m_Position >> 3;
        const uint32_t shift = static_cast<uint32_t>(m_Position & 7);
        uint64_t window = 0;
        if (first + 8 <= m_Size)
        {
            // One load covers the value (at most 39 bits from the byte start).
            std::memcpy(&window, m_Data + first, 8);
            window = LittleEndianWindow(window);
        }
        else
        {
            // Near the end an 8-byte load would run past the data, so only the bytes the value
            // touches are gathered. With shift 6 and 10 bits, 23 >> 3 gives 2 bytes.
            const uint64_t last = std::min<uint64_t>(m_Size, first + ((shift + bitSize + 7) >> 3));
            for (uint64_t i = first; i < last; ++i)
                window |= uint64_t(m_Data[i]) << ((i - first) * 8);
        }
        m_Position += bitSize;
        return static_cast<uint32_t>((window >> shift) & PackedBitMask(bitSize));
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position;
};

// floor(log2(value)) + 1: the bits the value needs.
uint8_t SignificantBits(uint32_t value)
{
    // 5 needs 3 bits. 0 needs none, as all 32 leading bits are zero.
    return static_cast<uint8_t>(32 - std::countl_zero(value));
}

// The first pass finds the largest value, whose width then serves every item. The values 1, 6, 3
// take 3 bits each, so 9 bits in 2 bytes.
template <class T> void PackIntegers(PackedIntVector& vector, const T* values, int count)
{
    vector.m_NumItems = count > 0 ? static_cast<uint32_t>(count) : 0u;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_BitSize = SignificantBits(largest);
    vector.m_Data.assign(PackedByteCount(vector.m_NumItems, vector.m_BitSize), 0);
    // All values are zero, or there are none: the count alone restores them.
    if (vector.m_BitSize == 0)
        return;
    PackedBitWriter writer(vector.m_Data);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        writer.Write(values[i], vector.m_BitSize);
}

template <class T> bool UnpackIntegers(const PackedIntVector& vector, T* dest)
{
    if (!vector.IsWellFormed())
        return false;
    PackedBitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        dest[i] = static_cast<T>(reader.Read(vector.m_BitSize));
    return true;
}

// With the 9 + 10 + 10 component bits this fills exactly 32 bits, so each quaternion starts on a
// 4-byte boundary of the stream.
constexpr uint32_t kQuatHeaderBits = 3;

// The component cyclically after the largest gets the narrow field: with largest 3 that is
// component 0. Packing and unpacking both ask here, so their widths agree.
uint32_t QuatComponentBits(int component, int largest)
{
    return component == (largest + 1) % 4 ? 9u : 10u;
}
} // namespace

// The order of fields and alignment calls is the stored layout; changing it would make existing
// data unreadable.
template <class TransferFunction> void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Range);
    TRANSFER(m_Start);
    TRANSFER(m_Data);
    transfer.Align();
    TRANSFER(m_BitSize);
    transfer.Align();
}

void PackedFloatVector::PackFloats(const float* values, int componentsPerChunk, int chunkStrideBytes, int chunkCount,
                                   int bitSize, bool adjustBitSize)
{
    const int components = std::max(componentsPerChunk, 0);
    const int chunks = std::max(chunkCount, 0);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(values);
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunks; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(base + ptrdiff_t(c) * chunkStrideBytes);
        for (int k = 0; k < components; ++k)
        {
            // The running limit stands first, so a NaN compares false and leaves it unchanged.
            minimum = std::min(minimum, chunk[k]);
            maximum = std::max(maximum, chunk[k]);
        }
    }
    m_NumItems = static_cast<uint32_t>(components) * static_cast<uint32_t>(chunks);
    m_Range = maximum - minimum;
    m_Start = minimum;

    // An infinite range (infinite values) adds no bits: the cast of an
    // infinite logarithm would be undefined.
    if (adjustBitSize && m_Range > 0.0f && std::isfinite(m_Range))
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    // The adjustment can also be negative: a range of 8 adds 3 bits, a range of 0.25 takes 2 away.
    // The clamp keeps the width to what the writer and reader can handle.
    bitSize = std::clamp(bitSize, 0, 32);
    if (minimum == maximum)
        bitSize = 0;
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_Data.assign(PackedByteCount(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;

    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    // In single precision, 2^32 - 1 rounds up to 2^32: values at or above the
    // top step are stored as the top step.
    const float steps = static_cast<float>(PackedBitMask(m_BitSize));
    PackedBitWriter writer(m_Data);
    for (int c = 0; c < chunks; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(base + ptrdiff_t(c) * chunkStrideBytes);
        for (int k = 0; k < components; ++k)
        {
            const float t = std::clamp((chunk[k] - m_Start) * scale, 0.0f, 1.0f);
            // Adding a half makes the later cast round to nearest. With 8 bits, t = 0.5 gives
            // 127.5 + 0.5, so step 128.
            const float q = steps * t + 0.5f;
            // A value that gives no position (NaN, or infinities over an
            // infinite range) fails both comparisons and is stored as step 0.
            const uint32_t step = q >= steps  ? static_cast<uint32_t>(PackedBitMask(m_BitSize))
                                  : q >= 0.0f ? static_cast<uint32_t>(q)
                                              : 0u;
            writer.Write(step, m_BitSize);
        }
    }
}

bool PackedFloatVector::UnpackFloats(float* dest, int componentsPerChunk, int chunkStrideBytes, int startItem,
                                     int chunkCount) const
{
    if (!IsWellFormed() || componentsPerChunk <= 0 || startItem < 0)
        return false;
    // The division drops an incomplete last chunk: 10 items in chunks of 3 give 3 chunks.
    const uint64_t chunks = chunkCount == -1 ? m_NumItems / static_cast<uint32_t>(componentsPerChunk)
                                             : static_cast<uint64_t>(std::max(chunkCount, 0));
    // Computed in 64 bits, so large arguments cannot wrap around and pass.
    if (uint64_t(startItem) + chunks * uint64_t(componentsPerChunk) > m_NumItems)
        return false;
    // Step 0 gives m_Start and the top step m_Start + m_Range. Width 0 would divide by zero; with
    // scale 0 every item becomes m_Start.
    const double scale = m_BitSize != 0 ? double(m_Range) / double(PackedBitMask(m_BitSize)) : 0.0;
    PackedBitReader reader(m_Data, uint64_t(startItem) * m_BitSize);
    uint8_t* out = reinterpret_cast<uint8_t*>(dest);
    // The stride is in bytes, so whatever lies between the chunks of an interleaved destination is
    // left untouched.
    for (uint64_t c = 0; c < chunks; ++c, out += chunkStrideBytes)
    {
        float* chunk = reinterpret_cast<float*>(out);
        for (int k = 0; k < componentsPerChunk; ++k)
            chunk[k] = static_cast<float>(scale * reader.Read(m_BitSize) + double(m_Start));
    }
    return true;
}

bool PackedFloatVector::IsWellFormed() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedFloatVector::Clear()
{
    *this = PackedFloatVector();
}

template <class TransferFunction> void PackedIntVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Data);
    transfer.Align();
    TRANSFER(m_BitSize);
    transfer.Align();
}

void PackedIntVector::PackInts(const uint32_t* values, int count)
{
    PackIntegers(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, int count)
{
    PackIntegers(*this, values, count);
}

bool PackedIntVector::UnpackInts(uint32_t* dest) const
{
    return UnpackIntegers(*this, dest);
}

bool PackedIntVector::UnpackInts(uint16_t* dest) const
{
    return UnpackIntegers(*this, dest);
}

bool PackedIntVector::IsWellFormed() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedIntVector::Clear()
{
    *this = PackedIntVector();
}

template <class TransferFunction> void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NumItems);
    TRANSFER(m_Data);
    transfer.Align();
}

void PackedQuatVector::PackQuats(const float* quaternions, int count)
{
    m_NumItems = count > 0 ? static_cast<uint32_t>(count) : 0u;
    m_Data.assign(size_t(m_NumItems) * 4, 0);
    PackedBitWriter writer(m_Data);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const float* q = quaternions + size_t(i) * 4;
        // The comparison is strict, so among equal magnitudes the lowest component wins.
        int largest = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(q[k]) > std::fabs(q[largest]))
                largest = k;
        // -0 counts as positive.
        writer.Write(static_cast<uint32_t>(largest) + (q[largest] < 0.0f ? 4u : 0u), kQuatHeaderBits);
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t bits = QuatComponentBits(k, largest);
            // Maps -1..1 to 0..1; the cast below then truncates. With 10 bits, 0 becomes 511.5 and
            // is stored as 511, which reads back as about -0.001.
            const float t = std::clamp((q[k] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(static_cast<uint32_t>(static_cast<float>(PackedBitMask(bits)) * t), bits);
        }
    }
}

bool PackedQuatVector::UnpackQuats(float* dest) const
{
    if (!IsWellFormed())
        return false;
    PackedBitReader reader(m_Data, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        float* q = dest + size_t(i) * 4;
        // The header has to be read first, since it decides which component was left out and how
        // wide the others are.
        const uint32_t header = reader.Read(kQuatHeaderBits);
        const int largest = static_cast<int>(header & 3);
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const uint32_t bits = QuatComponentBits(k, largest);
            const double half = double(PackedBitMask(bits)) * 0.5;
            q[k] = static_cast<float>(reader.Read(bits) / half - 1.0);
            sum += double(q[k]) * double(q[k]);
        }
        // Stored items never exceed unit length; damaged ones give 0, not NaN.
        const float omitted = static_cast<float>(std::sqrt(std::max(0.0, 1.0 - sum)));
        // The omitted component follows from unit length, so only its sign had to be stored.
        // Header 6 means component 2, negative.
        q[largest] = (header & 4) != 0 ? -omitted : omitted;
    }
    return true;
}

bool PackedQuatVector::IsWellFormed() const
{
    return m_Data.size() >= uint64_t(m_NumItems) * 4;
}

void PackedQuatVector::Clear()
{
    *this = PackedQuatVector();
}

KAVEL_INSTANTIATE_TRANSFER(PackedFloatVector)
KAVEL_INSTANTIATE_TRANSFER(PackedIntVector)
KAVEL_INSTANTIATE_TRANSFER(PackedQuatVector)
