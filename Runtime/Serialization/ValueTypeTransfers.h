/*
 * Describes the fields of small math types to a generic transfer object, so that one Transfer
 * function per type covers reading, writing and building a type tree. The traits constants say
 * whether a type may be copied as one block, and most types here take them from a shared base.
 * Because of that block copy, the order of the Transfer calls and the order of the members in
 * memory have to agree. The matrix opts out and is moved element by element. Steps that depend on
 * the direction of the transfer are chosen at compile time through constexpr queries on the
 * transfer type.
 */
#pragma once

// The transfers of the math value types. Their memory is their stream layout
// (except the matrix, stored row by row), so arrays of them are copied whole.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Serialization/SerializeTraits.h"

// Base for types whose members, taken in order and without padding, are exactly the bytes of the
// stream. A type with padding, a pointer or a member that is not transferred must not derive from
// it.
template <class T> struct ValueTypeSerializeTraits
{
    static constexpr bool kIsBasicType = false;
    // Permits copying a run of values as raw memory instead of calling Transfer per element, so
    // both ways must give the same bytes.
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    // Correct only while T has no padding: a Vector2f of two 4-byte floats takes 8 bytes in memory
    // and 8 in the stream.
    static constexpr size_t kMinimumSerializedSize = sizeof(T);
};

template <> struct SerializeTraits<Vector2f> : ValueTypeSerializeTraits<Vector2f>
{
    static const char* GetTypeString() { return CommonString::Vector2f; }
    template <class TransferFunction> static void Transfer(Vector2f& v, TransferFunction& transfer)
    {
        // Stream order follows call order. Swapping these two calls would make single values
        // disagree with arrays copied as a block.
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};

template <> struct SerializeTraits<Vector3f> : ValueTypeSerializeTraits<Vector3f>
{
    static const char* GetTypeString() { return CommonString::Vector3f; }
    template <class TransferFunction> static void Transfer(Vector3f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

template <> struct SerializeTraits<Vector4f> : ValueTypeSerializeTraits<Vector4f>
{
    static const char* GetTypeString() { return CommonString::Vector4f; }
    template <class TransferFunction> static void Transfer(Vector4f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

// Same four fields as Vector4f, but under its own type string. The values are taken as they come;
// nothing is normalised after a read.
template <> struct SerializeTraits<Quaternionf> : ValueTypeSerializeTraits<Quaternionf>
{
    static const char* GetTypeString() { return CommonString::Quaternionf; }
    template <class TransferFunction> static void Transfer(Quaternionf& q, TransferFunction& transfer)
    {
        transfer.Transfer(q.x, "x");
        transfer.Transfer(q.y, "y");
        transfer.Transfer(q.z, "z");
        transfer.Transfer(q.w, "w");
    }
};

// A float colour: its node carries 0x200000, its channels 0x1.
template <> struct SerializeTraits<ColorRGBA> : ValueTypeSerializeTraits<ColorRGBA>
{
    static const char* GetTypeString() { return CommonString::ColorRGBA; }
    template <class TransferFunction> static void Transfer(ColorRGBA& c, TransferFunction& transfer)
    {
        // The flag concerns the type tree only. As the branch is discarded at compile time
        // otherwise, other transfer types need not offer AddMetaFlagsToCurrentNode at all.
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlagsToCurrentNode(kMetaValueTypeVector);
        transfer.Transfer(c.r, "r", kMetaHideInEditor);
        transfer.Transfer(c.g, "g", kMetaHideInEditor);
        transfer.Transfer(c.b, "b", kMetaHideInEditor);
        transfer.Transfer(c.a, "a", kMetaHideInEditor);
    }
};

// A byte colour is one unsigned 32-bit "rgba" (r in the low byte), version 2;
// big-endian files reverse the word.
template <> struct SerializeTraits<ColorRGBA32> : ValueTypeSerializeTraits<ColorRGBA32>
{
    // The same type string as the float colour, so the string alone does not tell the two apart;
    // the field names and the version do.
    static const char* GetTypeString() { return CommonString::ColorRGBA; }
    template <class TransferFunction> static void Transfer(ColorRGBA32& c, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Packs with shifts, so the value does not depend on the byte order of the machine: r
        // 0x11, g 0x22, b 0x33, a 0x44 gives 0x44332211. The casts come first because a byte of
        // 128 or more shifted left by 24 would overflow a signed int.
        uint32_t rgba = static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
                        (static_cast<uint32_t>(c.b) << 16) | (static_cast<uint32_t>(c.a) << 24);
        transfer.Transfer(rgba, "rgba", kMetaHideInEditor);
        // The transfer filled the local word, not the colour, so a read has to unpack it. When
        // writing, the colour stays untouched.
        if constexpr (TransferFunction::IsReading())
        {
            // Each cast keeps the low 8 bits: 0x44332211 >> 8 is 0x443322, which leaves 0x22 for
            // g.
            c.r = static_cast<uint8_t>(rgba);
            c.g = static_cast<uint8_t>(rgba >> 8);
            c.b = static_cast<uint8_t>(rgba >> 16);
            c.a = static_cast<uint8_t>(rgba >> 24);
        }
    }
};

// "e00" to "e33" row by row; the matrix itself is column-major.
template <> struct SerializeTraits<Matrix4x4f>
{
    static constexpr bool kIsBasicType = false;
    // Must stay false: memory runs down the columns and the stream along the rows, so a block copy
    // would store the transpose. This is why the type does not use the shared base.
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = sizeof(Matrix4x4f);
    static const char* GetTypeString() { return CommonString::Matrix4x4f; }
    template <class TransferFunction> static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {{"e00", "e01", "e02", "e03"},
                                                 {"e10", "e11", "e12", "e13"},
                                                 {"e20", "e21", "e22", "e23"},
                                                 {"e30", "e31", "e32", "e33"}};
        // The row is the outer loop, which makes "e01" the second value in the stream although it
        // is the fifth in column-major memory.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m.Get(row, column), kNames[row][column]);
    }
};

// A rectangle: corner and size, version 2.
template <> struct SerializeTraits<Rectf> : ValueTypeSerializeTraits<Rectf>
{
    static const char* GetTypeString() { return CommonString::Rectf; }
    template <class TransferFunction> static void Transfer(Rectf& r, TransferFunction& transfer)
    {
        // Marks the layout as version 2. The four fields below are transferred the same way
        // whatever version the data has.
        transfer.SetVersion(2);
        transfer.Transfer(r.x, "x");
        transfer.Transfer(r.y, "y");
        transfer.Transfer(r.width, "width");
        transfer.Transfer(r.height, "height");
    }
};

// A box: its node carries 0x200000, which its two vectors inherit.
template <> struct SerializeTraits<AABB> : ValueTypeSerializeTraits<AABB>
{
    static const char* GetTypeString() { return CommonString::AABB; }
    template <class TransferFunction> static void Transfer(AABB& box, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.AddMetaFlagsToCurrentNode(kMetaValueTypeVector);
        // Center before extent, matching memory, since boxes may also be copied as a block.
        transfer.Transfer(box.m_Center, "m_Center");
        transfer.Transfer(box.m_Extent, "m_Extent");
    }
};

// A layer mask: one unsigned 32-bit "m_Bits", version 2.
template <> struct SerializeTraits<BitField> : ValueTypeSerializeTraits<BitField>
{
    static const char* GetTypeString() { return CommonString::BitField; }
    template <class TransferFunction> static void Transfer(BitField& bits, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The two flags are combined for this one field; they describe the node and do not alter
        // the stored bits.
        transfer.Transfer(bits.m_Bits, "m_Bits", kMetaLayerMaskBits | kMetaHideInEditor);
    }
};
