/*
 * Declares a rectangle kept as one corner and a size, from which the far edges and the centre are
 * computed on request. Because only x, y, width and height are stored, a setter that changes one
 * of them also shifts whatever is derived from it.
 */
#pragma once

#include "ScriptAPI/Math/Vector2.h"

namespace KavelEngine
{
// 2D rectangle: x and y are the minimum edges. Width and height may be
// negative (an inverted rectangle). `==` and `!=` are exact.
struct Rect
{
    KV_CLASS(Rect);
    float x;
    float y;
    float width;
    float height;

    void ctor(float x_, float y_, float width_, float height_);
    float get_x() const { return x; }
    // Moves the rectangle without resizing it: with x = 2 and width = 3, setting 5 takes the right
    // edge from 5 to 8.
    void set_x(float value) { x = value; }
    float get_y() const { return y; }
    void set_y(float value) { y = value; }
    Vector2 get_position() const { return {x, y}; }
    Vector2 get_center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    void set_center(Vector2 c);
    Vector2 get_min() const { return {x, y}; }
    Vector2 get_max() const { return {width + x, height + y}; }
    float get_width() const { return width; }
    void set_width(float value) { width = value; }
    float get_height() const { return height; }
    void set_height(float value) { height = value; }
    Vector2 get_size() const { return {width, height}; }
    void set_size(Vector2 value);
    float get_xMin() const { return x; }
    void set_xMin(float value);
    float get_yMin() const { return y; }
    void set_yMin(float value);
    float get_xMax() const { return width + x; }
    // Keeps x and changes the width: with x = 2, setting 10 gives width 8, and setting 1 gives
    // width -1.
    void set_xMax(float value) { width = value - x; }
    float get_yMax() const { return height + y; }
    void set_yMax(float value) { height = value - y; }
    srt::String* ToString() const;
    bool Contains(Vector2 point) const;
    bool Contains(Vector3 point) const;
    static Rect OrderMinMax(Rect rect);
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    // Defined through op_Equality so that the two operators cannot drift apart.
    static bool op_Inequality(Rect lhs, Rect rhs) { return !op_Equality(lhs, rhs); }
    static bool op_Equality(Rect lhs, Rect rhs);
};
static_assert(sizeof(Rect) == 16);

inline bool operator==(Rect lhs, Rect rhs)
{
    return Rect::op_Equality(lhs, rhs);
}
inline bool operator!=(Rect lhs, Rect rhs)
{
    return Rect::op_Inequality(lhs, rhs);
}
} // namespace KavelEngine
