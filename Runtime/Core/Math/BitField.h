#pragma once

#include <cstdint>
#include <type_traits>

// A 32-bit set, as layer masks store it: bit i stands for layer i.
struct BitField
{
    uint32_t m_Bits;

    BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}
};
static_assert(sizeof(BitField) == 4 && std::is_standard_layout_v<BitField> && std::is_trivial_v<BitField>);
