/*
 * Supplies float infinity and quiet NaN constants for tests that include it.
 */
#pragma once

#include <limits>

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
