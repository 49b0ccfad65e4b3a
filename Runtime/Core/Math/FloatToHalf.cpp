#include "Runtime/Core/Math/FloatToHalf.h"

FloatToHalfConverter::FloatToHalfConverter()
{
    for (int e = 0; e < 256; ++e)
    {
        if (e < 103)
        {
            // Below the smallest half subnormal: zero.
            m_ExponentTable[e] = 0;
            m_MantissaShift[e] = 24;
        }
        else if (e < 113)
        {
            // Half subnormals: the implicit one shifted into the mantissa.
            m_ExponentTable[e] = static_cast<uint16_t>(0x0400 >> (113 - e));
            m_MantissaShift[e] = static_cast<uint8_t>(126 - e);
        }
        else if (e <= 142)
        {
            m_ExponentTable[e] = static_cast<uint16_t>((e - 112) << 10);
            m_MantissaShift[e] = 13;
        }
        else if (e <= 254)
        {
            // Too large: infinity.
            m_ExponentTable[e] = 0x7C00;
            m_MantissaShift[e] = 24;
        }
        else
        {
            // Infinity stays infinity; a NaN keeps its upper mantissa bits.
            m_ExponentTable[e] = 0x7C00;
            m_MantissaShift[e] = 13;
        }
    }
    m_Initialized = 1;
}
