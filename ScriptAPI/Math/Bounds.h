/*
 * Provides the box and the ray of the script-side math types, each a plain record of two vectors.
 * The box's size, min and max are worked out from center and extents on each call, so there is no
 * second copy to keep in step.
 */
#pragma once

#include "ScriptAPI/Math/Vector3.h"

namespace KavelEngine
{
// Axis-aligned box as centre and half size. `==` compares approximately,
// Equals exactly; nothing orders min and max.
struct Bounds
{
    KV_CLASS(Bounds);
    Vector3 center;
    Vector3 extents;

    void ctor(Vector3 center_, Vector3 size);
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    Vector3 get_center() const { return center; }
    void set_center(Vector3 value) { center = value; }
    Vector3 get_size() const { return extents * 2.0f; }
    // A size of 4 along an axis is stored as an extent of 2, and get_size doubles it back.
    void set_size(Vector3 value) { extents = value * 0.5f; }
    Vector3 get_extents() const { return extents; }
    void set_extents(Vector3 value) { extents = value; }
    // With center 5 and extent 2 on an axis, min is 3 and max is 7; a negative extent swaps them.
    Vector3 get_min() const { return center - extents; }
    Vector3 get_max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);
    static bool Internal_Contains(Bounds m, Vector3 point);
    bool Contains(Vector3 point) const { return Internal_Contains(*this, point); }
    static Vector3 Internal_GetClosestPoint(Bounds m, Vector3 point);
    Vector3 ClosestPoint(Vector3 point) const { return Internal_GetClosestPoint(*this, point); }
    srt::String* ToString() const;
    static bool op_Equality(Bounds lhs, Bounds rhs);
    static bool op_Inequality(Bounds lhs, Bounds rhs) { return !op_Equality(lhs, rhs); }
};
// Two vectors of three floats without padding, as the engine reads the box by address.
static_assert(sizeof(Bounds) == 24);

inline bool operator==(Bounds lhs, Bounds rhs)
{
    return Bounds::op_Equality(lhs, rhs);
}
inline bool operator!=(Bounds lhs, Bounds rhs)
{
    return Bounds::op_Inequality(lhs, rhs);
}

// A ray; the constructor normalises the direction.
struct Ray
{
    KV_CLASS(Ray);
    Vector3 origin;
    Vector3 direction;

    void ctor(Vector3 origin_, Vector3 direction_);
    Vector3 get_origin() const { return origin; }
    Vector3 get_direction() const { return direction; }
    // A negative distance gives a point behind the origin.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
    srt::String* ToString() const;
};
static_assert(sizeof(Ray) == 24);

bool operator==(Ray, Ray) = delete;
bool operator!=(Ray, Ray) = delete;
} // namespace KavelEngine
