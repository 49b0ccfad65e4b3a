#pragma once

// The plain field types: stored as a run of equal components straight from
// memory (the matrix by rows). Included only by the per-kind sources.

#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

struct PlainMemberLayout
{
    int32_t componentSize;
    int32_t componentCount;
};

// Zero size for the members that are not plain.
constexpr PlainMemberLayout GetPlainMemberLayout(FieldTypeMember member)
{
    switch (member)
    {
    case kMemberSInt8:
    case kMemberUInt8:
        return {1, 1};
    case kMemberSInt16:
    case kMemberUInt16:
        return {2, 1};
    // A byte colour is one stored word whose bytes keep memory order (r, g,
    // b, a) in either byte order: it travels as four single bytes.
    case kMemberColor32:
        return {1, 4};
    case kMemberSInt32:
    case kMemberUInt32:
    case kMemberFloat:
    case kMemberLayerMask:
        return {4, 1};
    case kMemberSInt64:
    case kMemberUInt64:
    case kMemberDouble:
        return {8, 1};
    case kMemberVector2:
        return {4, 2};
    case kMemberVector3:
        return {4, 3};
    case kMemberVector4:
    case kMemberRect:
    case kMemberQuaternion:
    case kMemberColor:
        return {4, 4};
    case kMemberMatrix4x4:
        return {4, 16};
    case kMemberBounds:
        return {4, 6};
    default:
        return {0, 0};
    }
}

constexpr size_t PlainMemberSize(FieldTypeMember member)
{
    const PlainMemberLayout layout = GetPlainMemberLayout(member);
    return static_cast<size_t>(layout.componentSize) * static_cast<size_t>(layout.componentCount);
}

// 1- and 2-byte values, and arrays of them, are followed by alignment.
constexpr bool MemberAlignsAfter(FieldTypeMember member)
{
    const PlainMemberLayout layout = GetPlainMemberLayout(member);
    return layout.componentCount == 1 && layout.componentSize > 0 && layout.componentSize < 4;
}

// Calls f.template operator()<M>() for every plain member M.
template <class F> constexpr void ForEachPlainMember(F&& f)
{
    [&]<int32_t... I>(std::integer_sequence<int32_t, I...>)
    {
        (
            [&]
            {
                constexpr FieldTypeMember M = static_cast<FieldTypeMember>(I);
                if constexpr (GetPlainMemberLayout(M).componentSize != 0)
                    f.template operator()<M>();
            }(),
            ...);
    }(std::make_integer_sequence<int32_t, kMemberCount>{});
}

// Position in memory of stream component k: the matrix is column-major in
// memory and stored by rows.
constexpr size_t PlainComponentIndex(FieldTypeMember member, int32_t k)
{
    return member == kMemberMatrix4x4 ? static_cast<size_t>((k % 4) * 4 + k / 4) : static_cast<size_t>(k);
}

// One component through a local copy: fields such as a Color32 after a char
// need not be aligned to the width they are stored with.
template <class U, class Transfer> void TransferPlainComponent(Transfer& transfer, uint8_t* p)
{
    U value;
    std::memcpy(&value, p, sizeof(U));
    transfer.TransferBasicData(value);
    std::memcpy(p, &value, sizeof(U));
}

// Writes or reads one value component by component through the transfer's
// basic-data step (which swaps bytes where the transfer does). The member is
// a constant, so the components unroll into plain loads and stores.
template <FieldTypeMember M, class Transfer> inline void TransferPlainValue(Transfer& transfer, uint8_t* data)
{
    constexpr PlainMemberLayout kLayout = GetPlainMemberLayout(M);
    for (int32_t k = 0; k < kLayout.componentCount; ++k)
    {
        uint8_t* p = data + PlainComponentIndex(M, k) * static_cast<size_t>(kLayout.componentSize);
        if constexpr (kLayout.componentSize == 1)
            TransferPlainComponent<uint8_t>(transfer, p);
        else if constexpr (kLayout.componentSize == 2)
            TransferPlainComponent<uint16_t>(transfer, p);
        else if constexpr (kLayout.componentSize == 4)
            TransferPlainComponent<uint32_t>(transfer, p);
        else
            TransferPlainComponent<uint64_t>(transfer, p);
    }
}

// Plain members whose stored bytes are their memory, value after value, when
// no byte swap is needed: 4- and 8-byte components in memory order (no
// alignment follows them).
template <FieldTypeMember M>
inline constexpr bool kPlainMemberIsMemory = M != kMemberMatrix4x4 && (GetPlainMemberLayout(M).componentSize == 4 ||
                                                                      GetPlainMemberLayout(M).componentSize == 8);

// The commands from the running one on that transfer the same plain member at
// consecutive offsets (fields declared one after another): their bytes lie
// back to back in memory and in the stream. Answers the run's byte count; with
// take set the cursor moves past the run's other commands, which the caller
// then transfers with the running one.
template <FieldTypeMember M>
inline size_t PlainFieldRunBytes(const FieldCommandArgs& args, FieldCommandContext& context,
                                 FieldCommandFunction self, bool take)
{
    constexpr int32_t kSize = static_cast<int32_t>(PlainMemberSize(M));
    FieldCommandCursor& cursor = *context.cursor;
    const FieldCommand* next = cursor.next;
    int32_t expected = args.offset + kSize;
    while (next != cursor.end && next->execute == self && next->args.offset == expected)
    {
        expected += kSize;
        ++next;
    }
    if (take)
    {
        cursor.next = next;
        cursor.remaining = static_cast<int32_t>(cursor.end - next);
    }
    return static_cast<size_t>(expected - args.offset);
}
