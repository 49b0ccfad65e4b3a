#pragma once

#include <cmath>
#include <cstdint>

// Truncation toward zero that saturates instead of overflowing: a float from
// data or a script may be beyond the 32-bit range, and one that is not a
// number converts to 0.
inline int32_t SaturatingTruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
