/*
 * Defines the float colour and the byte colour, with conversions between them and from the float
 * colour to Vector4. Comparison of float colours goes through that Vector4 conversion, while byte
 * colours cannot be compared directly.
 */
#pragma once

#include "ScriptAPI/Math/Vector4.h"

namespace KavelEngine
{
// Named early because Color declares a conversion to it while Color32 in turn needs the complete
// Color.
struct Color32;

// Float colour, crossing to the engine as the bare record; channels are not
// clamped. `==` is approximate as Vector4's; Equals is exact.
struct Color
{
    KV_CLASS(Color);
    float r;
    float g;
    float b;
    float a;

    void ctor(float r_, float g_, float b_, float a_);
    void ctor(float r_, float g_, float b_);
    srt::String* ToString() const;
    int32_t GetHashCode() const;
    bool Equals(srt::Object* other) const;
    static Color Lerp(Color a, Color b, float t);
    static Color get_red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static Color get_green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static Color get_white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static Color get_yellow();
    static Color get_cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static Color get_gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static Color get_clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Color HSVToRGB(float H, float S, float V, bool hdr);
    // Alpha is scaled with the other channels: gray times 2 gives 1, 1, 1 and an alpha of 2.
    static Color op_Multiply(Color c, float d) { return {c.r * d, c.g * d, c.b * d, c.a * d}; }
    static Color op_Multiply(float d, Color c) { return op_Multiply(c, d); }
    // Both arguments turn into Vector4 through the implicit operator below.
    static bool op_Equality(Color lhs, Color rhs) { return Vector4::op_Equality(lhs, rhs); }
    static bool op_Inequality(Color lhs, Color rhs) { return !op_Equality(lhs, rhs); }
    static Vector4 op_Implicit(Color c) { return {c.r, c.g, c.b, c.a}; }

    operator Vector4() const { return op_Implicit(*this); }
    // Only declared here, as returning a Color32 needs the complete type; the body follows that
    // struct.
    operator Color32() const;
};
static_assert(sizeof(Color) == 16);

inline Color operator*(Color c, float d)
{
    return Color::op_Multiply(c, d);
}
inline Color operator*(float d, Color c)
{
    return Color::op_Multiply(d, c);
}
inline bool operator==(Color lhs, Color rhs)
{
    return Color::op_Equality(lhs, rhs);
}
inline bool operator!=(Color lhs, Color rhs)
{
    return Color::op_Inequality(lhs, rhs);
}

// Byte colour; as one little-endian 32-bit word r is the lowest byte.
struct Color32
{
    KV_CLASS(Color32);
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    void ctor(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_);
    srt::String* ToString() const;
    static Color32 op_Implicit(Color c);
    static Color op_Implicit(Color32 c);

    operator Color() const { return op_Implicit(*this); }
};
static_assert(sizeof(Color32) == 4);

// Without these deletions two byte colours would convert silently to Color and be compared
// approximately.
bool operator==(Color32, Color32) = delete;
bool operator!=(Color32, Color32) = delete;

inline Color::operator Color32() const
{
    return Color32::op_Implicit(*this);
}
} // namespace KavelEngine
