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

// The overlap of two rectangles; no overlap gives a size of 0, never a
// negative one.
inline Rectf IntersectRects(const Rectf& a, const Rectf& b)
{
    const float x = a.x > b.x ? a.x : b.x;
    const float y = a.y > b.y ? a.y : b.y;
    const float right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const float top = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    return Rectf(x, y, right > x ? right - x : 0, top > y ? top - y : 0);
}
