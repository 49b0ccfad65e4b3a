#pragma once

#include <cstdint>

// The native record behind KavelEngine.RectOffset: four insets in pixels.
// GUI styles embed four of them, which scripts borrow through the same type.
struct RectOffsetRecord
{
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;

    int32_t Horizontal() const { return left + right; }
    int32_t Vertical() const { return top + bottom; }
};
