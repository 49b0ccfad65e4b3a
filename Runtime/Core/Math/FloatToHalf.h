#pragma once

#include <cstdint>
#include <cstring>

// Table-driven float to half conversion, indexed by the float's biased
// exponent. It truncates: the mantissa bits that do not fit are dropped.
struct FloatToHalfConverter
{
    uint16_t m_ExponentTable[256];
    uint8_t m_MantissaShift[256];
    uint8_t m_Initialized;

    // Fills both tables and sets m_Initialized to 1.
    FloatToHalfConverter();

    uint16_t Convert(float value) const
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        const uint32_t exponent = (bits >> 23) & 0xFF;
        const uint32_t mantissa = bits & 0x7FFFFF;
        return static_cast<uint16_t>(m_ExponentTable[exponent] | ((bits >> 16) & 0x8000) |
                                     (mantissa >> m_MantissaShift[exponent]));
    }
};
