#pragma once

#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

// A rectangle in whole pixels: the corner (x, y) and the size.
struct RectInt
{
    int32_t x, y, width, height;
};

// Rounds the rectangle's edges to the nearest whole pixel (halves up), so that
// rectangles that share an edge still share it after rounding.
RectInt RoundToRectInt(const Rectf& rect);
