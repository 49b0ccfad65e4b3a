#pragma once

#include <type_traits>

// An axis-aligned rectangle: the corner (x, y) and the size.
struct Rectf
{
    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
};
static_assert(sizeof(Rectf) == 16 && std::is_standard_layout_v<Rectf> && std::is_trivial_v<Rectf>);
