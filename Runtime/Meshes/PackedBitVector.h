#pragma once

// Bit-packed arrays of floats, integers and unit quaternions, stored as one
// little-endian bit stream each: item k of a vector with bit size b occupies
// stream bits k·b to k·b + b − 1, stream bit n being bit n mod 8 of byte n / 8.
// All three are stored under the type name "PackedBitVector".

#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <vector>

// Floats quantised over [m_Start, m_Start + m_Range] to m_BitSize bits.
struct PackedFloatVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Packs chunkCount chunks of componentsPerChunk consecutive floats lying
    // chunkStrideBytes apart. With adjustBitSize, ceil(log2(range)) is added
    // to bitSize, so wide ranges keep their absolute precision.
    void PackFloats(const float* values, int componentsPerChunk, int chunkStrideBytes, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Writes chunkCount chunks (-1: m_NumItems / componentsPerChunk) starting
    // with packed item startItem. Writes nothing and returns false when the
    // vector is malformed or the items asked for are not all stored.
    bool UnpackFloats(float* dest, int componentsPerChunk, int chunkStrideBytes, int startItem, int chunkCount) const;

    // The bit size is at most 32 and m_Data holds every item.
    bool IsWellFormed() const;
    bool IsEmpty() const { return m_NumItems == 0; }
    void Clear();

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

// Unsigned integers with as many bits as the largest needs.
struct PackedIntVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void PackInts(const uint32_t* values, int count);
    void PackInts(const uint16_t* values, int count);
    // Writes m_NumItems values (the 16-bit form keeps the low 16 bits of
    // each). Writes nothing and returns false when the vector is malformed.
    bool UnpackInts(uint32_t* dest) const;
    bool UnpackInts(uint16_t* dest) const;

    bool IsWellFormed() const;
    bool IsEmpty() const { return m_NumItems == 0; }
    void Clear();

    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

// Unit quaternions (x, y, z, w) in 32 bits each: a 3-bit header naming the
// largest component and its sign, then the other three with 9, 10 and 10 bits.
struct PackedQuatVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // quaternions holds 4 floats per item.
    void PackQuats(const float* quaternions, int count);
    // Writes 4 floats per item; nothing (and false) when m_Data is short.
    bool UnpackQuats(float* dest) const;

    bool IsWellFormed() const;
    void Clear();

    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
};
