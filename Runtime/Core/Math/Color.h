#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

// Float colour, channels nominally in [0, 1].
struct ColorRGBA
{
    float r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    float& operator[](int i) { return (&r)[i]; }
    float operator[](int i) const { return (&r)[i]; }
};
static_assert(sizeof(ColorRGBA) == 16 && std::is_standard_layout_v<ColorRGBA> && std::is_trivial_v<ColorRGBA>);

inline bool operator==(const ColorRGBA& a, const ColorRGBA& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline bool operator!=(const ColorRGBA& a, const ColorRGBA& b)
{
    return !(a == b);
}

// Four bytes r, g, b, a in memory order: read as a little-endian word, r is
// the lowest byte.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}

    // Each channel clamped to [0, 1], then the integer part of c·255 + 0.5.
    static ColorRGBA32 FromColorRGBA(const ColorRGBA& c);
    // Each byte divided by 255.
    ColorRGBA ToColorRGBA() const;
};
static_assert(sizeof(ColorRGBA32) == 4 && std::is_standard_layout_v<ColorRGBA32> && std::is_trivial_v<ColorRGBA32>);

inline bool operator==(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline bool operator!=(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return !(a == b);
}

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of the known colour names
// (ASCII case-insensitive). out is set to opaque white first and keeps it when
// the text is not understood (false).
bool ParseHtmlColor(std::string_view text, ColorRGBA32& out);

// The sRGB transfer curves on one channel: exact at 0 and 1, and values above 1
// (HDR colours) follow the plain 2.2 power.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
